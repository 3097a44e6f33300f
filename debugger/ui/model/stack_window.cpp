/*
 * Keeps one list of call frames per core, turns each frame record into its display text when the
 * entry is made, and works out which rows the stack window shows and where. Push and pop change
 * the front of a list and refresh the window; appending leaves the refresh to the caller. A
 * refresh picks the first entry, lays the rows out and asks the window layer to repaint. Display,
 * hit testing and saving read core 0's list.
 */
#include "debugger/ui/model/stack_window.h"

#include <algorithm>
#include <cstdio>

#include "debugger/kernel/command_files.h"
#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/frames.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/services.h"
#include "debugger/kernel/value_display.h"
#include "debugger/ui/model/output_routing.h"
#include "debugger/ui/model/source_panes.h"

namespace {

std::list<CallFrame> lists[2];
StackWindowState window;
StackWindowUi default_ui;
StackWindowUi* window_ui = &default_ui;

constexpr MenuRow menu[] = {{0, "Save", STACK_SAVE, 0}, {0, "Print", STACK_PRINT, 0}};

// An empty text does not count as hidden, so a caller that wants no blank rows tests for it
// itself.
bool hidden(const CallFrame& f) { return !f.text.empty() && f.text[0] == '.'; }

CallFrame make_entry(FunctionFrame* frame)
{
    CallFrame e;
    e.frameRecord = frame;
    if (frame != nullptr) {
        e.line = frame->line;
        if (frame->function != nullptr) {
            e.functionName = frame->function->name;
            if (frame->function->file != nullptr)
                e.fileName = frame->function->file->name;
        }
    }
    e.text = CallFrameText(frame);
    return e;
}

std::list<CallFrame>& list_of(int core) { return lists[core == 1 ? 1 : 0]; }

}  // namespace

std::string CallFrameText(FunctionFrame* frame)
{
    if (frame == nullptr || frame->function == nullptr)
        return {};
    // The arguments are read through the selected frame and the ready flag, which are shared
    // state, so both are saved here and put back at the end. The return above comes before either
    // is changed.
    FunctionFrame* selected = SelectedFrame(0);
    const bool ready = FrameReadyFlag();
    SelectFrame(0, frame);
    SetFrameReadyFlag(frame->ready != 0);
    std::string text = frame->function->name + "(";
    bool first = true;
    for (const VariableRecord& v : frame->function->variableSpan()) {
        if (!IsArgumentClass(v.storageClass))
            continue;
        BeginStackCapture();
        PrintVariable(v);
        EndStackCapture();
        std::string argument(CaptureAreaStart(CaptureKind::Stack), CaptureAreaPosition(CaptureKind::Stack));
        // Trailing line feeds and blanks would break up the one-line row: a captured "x \n"
        // becomes "x".
        while (!argument.empty() && (argument.back() == '\n' || argument.back() == ' '))
            argument.pop_back();
        if (!first)
            text += ",";
        first = false;
        text += argument;
    }
    text += ")";
    SelectFrame(0, selected);
    SetFrameReadyFlag(ready);
    return text;
}

std::list<CallFrame>& CallFrames(int core) { return list_of(core); }

void PushCallFrame(int core)
{
    list_of(core).push_front(make_entry(InnermostFrame(core)));
    RefreshStackWindow(1);
}

void AppendCallFrame(int core, FunctionFrame* frame) { list_of(core).push_back(make_entry(frame)); }

void PopCallFrame(int core)
{
    if (!list_of(core).empty())
        list_of(core).pop_front();
    RefreshStackWindow(1);
}

void ClearCallFrameList()
{
    const bool any = !lists[0].empty() || !lists[1].empty();
    lists[0].clear();
    lists[1].clear();
    window.displayStart = 0;
    if (any)
        window_ui->RepaintStackWindow();
}

StackWindowState& TheStackWindow() { return window; }
void SetStackWindowUi(StackWindowUi* ui) { window_ui = ui != nullptr ? ui : &default_ui; }

void ResetStackWindow()
{
    lists[0].clear();
    lists[1].clear();
    void* w = window.window;
    // Everything goes back to its default except the window pointer, without which
    // RefreshStackWindow does nothing.
    window = StackWindowState{};
    window.window = w;
}

void RefreshStackWindow(int reselect)
{
    if (!Frame().windows.stackWindowShown || window.window == nullptr || Frame().windows.running)
        return;
    window.offset = 0;
    if (reselect != 0) {
        window.displayStart = 0;
    } else {
        // The index counts hidden entries too, to match the count in ShownCallFrames. When the
        // selected frame is not in the list, the earlier start stays.
        size_t i = 0;
        for (const CallFrame& f : lists[0]) {
            if (f.frameRecord == SelectedFrame(0)) {
                window.displayStart = i;
                break;
            }
            ++i;
        }
    }
    LayoutStackWindow(window.clientHeight, window.lineHeight);
    window_ui->RepaintStackWindow();
}

std::vector<const CallFrame*> ShownCallFrames()
{
    // The pointers lead to the list's own entries, so they hold until the entry is popped or the
    // list is cleared.
    std::vector<const CallFrame*> out;
    size_t i = 0;
    for (const CallFrame& f : lists[0])
        if (i++ >= window.displayStart && !hidden(f) && !f.text.empty())
            out.push_back(&f);
    return out;
}

void LayoutStackWindow(int clientHeight, int lineHeight)
{
    window.clientHeight = clientHeight;
    // At least 1, because the height is a divisor below.
    window.lineHeight = std::max(1, lineHeight);
    const int rows = static_cast<int>(ShownCallFrames().size());
    const int fit = window.clientHeight / window.lineHeight;
    // With a client height of 100, a line height of 16 and 10 rows, 6 rows fit and the offset can
    // reach 4.
    window.maxOffset = std::max(0, rows - fit);
    window.offset = std::clamp(window.offset, 0, window.maxOffset);
}

int StackRowTop(int row)
{
    const int rows = static_cast<int>(ShownCallFrames().size());
    // With the same figures and offset 0, row 9 starts at 84 and row 0 at -60, above the pane;
    // offset 4 brings row 0 down to 4.
    return window.clientHeight - rows * window.lineHeight + window.offset * window.lineHeight + row * window.lineHeight;
}

void ScrollStackWindow(int rows)
{
    window.offset = std::clamp(window.offset + rows, 0, window.maxOffset);
    window_ui->RepaintStackWindow();
}

const CallFrame* StackFrameAt(int y)
{
    const std::vector<const CallFrame*> shown = ShownCallFrames();
    // Tops grow with the row number, so the first row whose bottom lies below y decides; a y above
    // its top is in the free space over row 0.
    for (size_t row = 0; row < shown.size(); ++row)
        if (y < StackRowTop(static_cast<int>(row)) + window.lineHeight)
            return y >= StackRowTop(static_cast<int>(row)) ? shown[row] : nullptr;
    return nullptr;
}

void OpenStackFrameSource(const CallFrame& frame)
{
    OpenSourceBrowserAtFunction(frame.functionName, frame.fileName.empty() ? nullptr : &frame.fileName,
                                static_cast<int>(frame.line));
}

std::span<const MenuRow> StackMenuRows() { return menu; }

bool SaveStack(const std::string& file)
{
    std::string text = "\n\t\tStack Layout\n\n";
    for (const CallFrame& e : lists[0])
        if (!hidden(e))
            text += "\t" + e.text + "\n";
    return WriteUserFile(file, text);
}
