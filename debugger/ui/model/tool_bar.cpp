/*
 * Keeps the tool bar's button states apart from their drawing. A constant table fixes the order of
 * the entries, and the state array runs parallel to it by index. Callers name a button by its
 * command; set_state finds the matching entries, and the window layer is then told that the bar
 * changed. Creating and destroying the bar also updates the frame's copy of its existence and
 * height.
 */
#include "debugger/ui/model/tool_bar.h"

#include "debugger/ui/model/frame_state.h"

namespace {

using P = ToolPicture;
using S = ToolStyle;
// An entry's position here is also its index in bar.states, so reordering the rows moves the
// states with them.
constexpr ToolEntry entries[TOOL_ENTRY_COUNT] = {
    {P::None, 100, S::Separator},   {P::OpenFile, 101, S::Button}, {P::None, 100, S::Separator},
    {P::CBreak, 805, S::Button},    {P::None, 100, S::Separator},  {P::IStep, 204, S::Button},
    {P::MStep, 211, S::Button},     {P::None, 100, S::Separator},  {P::CStep, 203, S::Button},
    {P::OStep, 205, S::Button},     {P::None, 100, S::Separator},  {P::Go, 201, S::Button},
    {P::Stop, 1, S::Button},        {P::None, 100, S::Separator},  {P::Project, 301, S::Check},
    {P::Command, 300, S::Check},    {P::None, 100, S::Separator},  {P::Disa, 320, S::Check},
    {P::Regs, 310, S::Check},       {P::Stack, 330, S::Check},     {P::None, 100, S::Separator},
    {P::Locs, 335, S::Check},       {P::Globs, 336, S::Check},     {P::Monit, 340, S::Check},
    {P::None, 100, S::Separator},   {P::Memory, 360, S::Button},   {P::None, 100, S::Separator},
    {P::None, 100, S::Separator},   {P::RtMon, 20104, S::Check},   {P::RtMem, 20103, S::Check},
};

struct Tip {
    int command;
    const char* text;
};
// Tips are looked up by command and not by entry, so commands without a button, such as 216, 806
// and 1200, can have one too.
constexpr Tip tips[] = {
    {1, "Stop Execution"},
    {101, "Load File"},
    {201, "Go"},
    {203, "C Step"},
    {204, "Assembler Step"},
    {205, "Step Over"},
    {211, "Assembler Step Interrupts Masked"},
    {216, "C Step Interrupts Masked"},
    {300, "Toggle Command Window"},
    {301, "Toggle Project Window"},
    {310, "Toggle Registers Window"},
    {320, "Toggle Disasembly Window"},
    {330, "Toggle Stack Window"},
    {335, "Toggle Locals Window"},
    {336, "Toggle Globals Window"},
    {340, "Toggle Monitor Window"},
    {360, "Memory Window"},
    {805, "Set Breakpoint"},
    {806, "Set Data Breakpoint"},
    {1200, "Toggle Terminal Window"},
    {20103, "Real Time Memory Window"},
    {20104, "Toggle Real Time Monitor Window"},
};

// The entries greyed while the target runs; Stop is the other way round.
constexpr int run_entries[] = {101, 805, 204, 203, 211, 205, 201};

ToolBar bar;

void set_state(int command, ToolState state)
{
    // Separators carry command 100 as a filler, so the style test keeps their states untouched. A
    // command with no entry changes nothing.
    for (size_t i = 0; i < TOOL_ENTRY_COUNT; ++i)
        if (entries[i].command == command && entries[i].style != ToolStyle::Separator)
            bar.states[i] = state;
}

}  // namespace

std::span<const ToolEntry> ToolEntries() { return entries; }

const char* ToolTipText(int command)
{
    for (const Tip& tip : tips)
        if (tip.command == command)
            return tip.text;
    return nullptr;
}

ToolBar& TheToolBar() { return bar; }

void CreateToolBar(int height)
{
    bar.exists = true;
    bar.height = height;
    // Checks and greying from an earlier bar are lost here, so they must be set again after
    // creation.
    bar.states.fill(ToolState::Enabled);
    TheFrame().toolBarExists = true;
    TheFrame().toolBarHeight = height;
    Ui().ShowToolBar(true);
    Ui().ArrangeFrame(true);
}

void DestroyToolBar()
{
    // The info text is not cleared and is still there if the bar is created again.
    bar.exists = false;
    bar.height = 0;
    TheFrame().toolBarExists = false;
    TheFrame().toolBarHeight = 0;
    Ui().ShowToolBar(false);
}

void SetToolbarInfo(std::string_view text)
{
    bar.info = text;
    Ui().ToolBarChanged();
}

void CheckToolbarButton(int command, bool pressed)
{
    set_state(command, pressed ? ToolState::Checked : ToolState::Enabled);
    Ui().ToolBarChanged();
}

void UpdateToolBarRunState(bool running)
{
    // These are all plain buttons, so the window toggles keep their checked state when the target
    // starts or stops.
    for (int command : run_entries)
        set_state(command, running ? ToolState::Indeterminate : ToolState::Enabled);
    set_state(1, running ? ToolState::Enabled : ToolState::Indeterminate);
    Ui().ToolBarChanged();
}

Rect ToolbarInfoFieldRect(int barWidth, const Rect& lastEntry)
{
    // The field starts 90 after the last entry and ends 10 before the bar's edge. With a bar of
    // 800 and a last entry ending at 600, x is 690 and the width 100, giving a right edge of 790.
    // An entry from 2 to 30 gives a height of 26 and a bottom of 28.
    int x = lastEntry.right + 90;
    int width = barWidth - lastEntry.right - 100;
    int height = lastEntry.bottom - 4;
    return {x, lastEntry.top, x + width, lastEntry.top + height};
}
