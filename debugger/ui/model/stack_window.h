// The call stack as the stack window shows it: per core a list of call
// frames, innermost first, each with the function's name and its
// arguments ("f(a,b)", "name()" without any), kept in step with the
// kernel's frame records; the window's rows are aligned to the bottom of
// the pane and scroll up toward the innermost frames.
#pragma once

#include <cstdint>
#include <list>
#include <span>
#include <string>
#include <vector>

#include "debugger/ui/model/menu_model.h"

struct FunctionFrame;

struct CallFrame {
    std::string functionName;
    std::string fileName;
    FunctionFrame* frameRecord = nullptr;
    uint32_t line = 0;
    std::string text;
};

// The text of a frame record: its arguments are read with it selected
// (the selected frame is restored afterwards).
std::string CallFrameText(FunctionFrame* frame);

std::list<CallFrame>& CallFrames(int core);
void PushCallFrame(int core);
void AppendCallFrame(int core, FunctionFrame* frame);
void PopCallFrame(int core);
void ClearCallFrameList();

struct StackWindowState {
    int offset = 0;     // rows scrolled up
    int maxOffset = 0;  // rows that do not fit above the top
    int clientHeight = 0;
    int lineHeight = 16;
    size_t displayStart = 0;  // the entry shown first (index in core 0's list)
    void* window = nullptr;
};
StackWindowState& TheStackWindow();

class StackWindowUi {
public:
    virtual ~StackWindowUi() = default;
    virtual void RepaintStackWindow() {}
};
void SetStackWindowUi(StackWindowUi* ui);
void ResetStackWindow();

// Re-reads the display start (the list head, or the selected frame's entry
// when reselect is 0); nothing while the target runs.
void RefreshStackWindow(int reselect);
// The entries shown, from the display start, without "." functions.
std::vector<const CallFrame*> ShownCallFrames();
// Lays the rows out for the client height: the maximum scroll offset.
void LayoutStackWindow(int clientHeight, int lineHeight);
// The top of a row's text (pixels), rows laid out from the bottom.
int StackRowTop(int row);
// Scrolling up (toward the innermost frames) by rows; negative: down.
void ScrollStackWindow(int rows);
// A double click at the pixel height: the frame under it, or null.
const CallFrame* StackFrameAt(int y);
// Opens the source at the frame's function, file and line.
void OpenStackFrameSource(const CallFrame& frame);

enum StackMenuCommand { STACK_SAVE = 118, STACK_PRINT = 121 };
std::span<const MenuRow> StackMenuRows();
// "\n\t\tStack Layout\n\n", then a tab, the text and a line feed per frame.
bool SaveStack(const std::string& file);
