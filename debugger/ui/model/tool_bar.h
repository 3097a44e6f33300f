// The tool bar below the menu bar: 30 entries (buttons and separators), the
// tooltips, the run-state greying and the read-only information field to
// the right of the last entry.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "debugger/ui/model/frame_ui.h"

enum class ToolStyle : uint8_t { Separator, Button, Check };
// The pictures of the entries (drawn by the window layer).
enum class ToolPicture : uint8_t { None, OpenFile, CBreak, IStep, MStep, CStep, OStep, Go, Stop, Project, Command,
                                   Disa, Regs, Stack, Locs, Globs, Monit, Memory, RtMon, RtMem };
struct ToolEntry {
    ToolPicture picture;
    int command;  // 100 for separators
    ToolStyle style;
};
constexpr int TOOL_ENTRY_COUNT = 30;
std::span<const ToolEntry> ToolEntries();
// The tooltip of a command, or null when it has none.
const char* ToolTipText(int command);

enum class ToolState : uint8_t { Enabled, Checked, Indeterminate };
struct ToolBar {
    bool exists = false;
    int height = 0;
    std::array<ToolState, TOOL_ENTRY_COUNT> states{};
    std::string info;  // the information field's text
};
ToolBar& TheToolBar();

// Creates or destroys the bar (`CreateToolBar`); the entries start enabled.
void CreateToolBar(int height);
void DestroyToolBar();
void SetToolbarInfo(std::string_view text);
// The entry of the command shown pressed (checked) or enabled.
void CheckToolbarButton(int command, bool pressed);
// Greys the run entries while running (Stop the other way round).
void UpdateToolBarRunState(bool running);
// The information field's rectangle from the bar's width and the last
// entry's rectangle (bar coordinates).
Rect ToolbarInfoFieldRect(int barWidth, const Rect& lastEntry);
