// The disassembly window as display-free records: one pane per core, each
// a list of consecutive instructions from a first address (address, up to
// six instruction bytes, mnemonic and operands as marked text), following
// the program counter after every stop, scrolling by one instruction, with
// the keys and mouse actions of a pane and the dump of the shown range.
// The colours come from the shared code-view colour table
// (`GetDisplayColor`).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/ui/model/memory_windows.h"

constexpr int DISASSEMBLY_DUMP = 122;       // the pane's menu: "Dump"
constexpr int DISASSEMBLY_LINE_BYTES = 5;   // read ahead per line shown
constexpr size_t DISASSEMBLY_TEXT_COLUMN = CODE_TEXT_COLUMN;

struct DisassemblyView {
    int core = 0;
    int lineCount = 0;
    uint32_t firstAddress = 0;
    uint32_t lastAddress = 0;
    uint32_t lineStart = 0, lineEnd = 0;  // the current C line, [start, end)
    std::vector<uint32_t> lineAddresses;
    std::vector<std::string> lines;       // marked line texts
    // The window layer's metrics (pixels).
    int clientWidth = 0, clientHeight = 0;
    int charWidth = 8, lineHeight = 16;
    void* window = nullptr;
};

// --- Lines -----------------------------------------------------------------
// The marked line of the instruction at the address; `length` receives its
// length in bytes (1 for an unknown opcode).
std::string DisassemblyLineText(uint32_t address, int* length = nullptr);
// The line without its colour marks.
std::string PlainDisassemblyLine(std::string_view marked);

// The number of lines a pane of the view's size holds (at least 1).
int DisassemblyLinesFor(const DisassemblyView& v);
// Builds the lines from the address (kept as the first with `keepFirst`,
// else moved to the start of the C line that holds it when the PC starts a
// line or lies outside every function). One read-ahead of the screenful,
// bounded by the kernel's read window.
void FillDisassemblyView(DisassemblyView& v, uint32_t address, bool keepFirst);
bool IsDisassemblyViewFull(const DisassemblyView& v);
bool IsAddressInDisassemblyView(const DisassemblyView& v, uint32_t address);
// Follows the PC of the view's core: only the C-line range changes when the
// PC is shown and the view full, else the lines start afresh at the PC.
void FollowDisassemblyPC(DisassemblyView& v);
// The pane's client area changed (pixels).
void DisassemblyViewResized(DisassemblyView& v, int width, int height);
// Line up / page up: one instruction back; down: one on. False (after a
// beep) while the target runs.
bool ScrollDisassemblyView(DisassemblyView& v, ScrollCode code);

// --- Keys and mouse -----------------------------------------------------
// The command a typed character runs: "tgo", "go", "istep"; "" for the
// keys accepted silently; null for a key that beeps.
const char* DisassemblyKeyText(char key);
void DisassemblyKeyCommand(char key);

enum class DisassemblyClick { Double, Right };
enum class DisassemblyOutcome { Nothing, Command, BreakpointPopup, EventCommand, Word };
struct DisassemblyClickResult {
    DisassemblyOutcome outcome = DisassemblyOutcome::Nothing;
    std::string text;      // the command, or the selected word
    int popupCommand = 0;  // EventCommand: 801, 802 or 803
    bool mnemonic = false; // Word: the instruction's mnemonic
};
// What a click at the pixel point does (modifiers MOD_SHIFT, MOD_CTRL;
// `wHeld`: the W key is down). The address column acts on the row's
// breakpoint or makes one; the text column selects a word.
DisassemblyClickResult DisassemblyClickAction(const DisassemblyView& v, int x, int y, DisassemblyClick click,
                                              int modifiers, bool wHeld);
// The word of assembly text that covers the column of a marked line
// (colour marks take no column); empty when none.
std::string DisassemblyWordAt(std::string_view marked, size_t column);
// Carries the click out: runs a command, or records the row's event and
// word in the popup selection (the window layer then shows the popup).
DisassemblyClickResult DisassemblyClickCommand(const DisassemblyView& v, int x, int y, DisassemblyClick click,
                                               int modifiers, bool wHeld);

// --- Dump ----------------------------------------------------------------
// Writes the instructions from `from` while not above `to` (both 24-bit)
// as text lines; false after "Can't write " and the name. Nothing while
// the target runs (true, no file).
bool DumpDisassembly(const std::string& path, uint32_t from, uint32_t to);

// The pane's menu bar: "Dump".
std::span<const MenuRow> DisassemblyMenuRows();

// --- The window -----------------------------------------------------------
class DisassemblyWindowUi {
public:
    virtual ~DisassemblyWindowUi() = default;
    // Shows the held lines of the view again.
    virtual void RepaintDisassemblyView(DisassemblyView&) {}
    // Only the address columns (an event changed).
    virtual void RepaintDisassemblyMarkers(DisassemblyView&) {}
    // The host window is minimised (no refresh then).
    virtual bool DisassemblyHostMinimised() { return false; }
    // The record goes: the window forgets it.
    virtual void DisassemblyViewGone(DisassemblyView&) {}
    // The panes' records were made anew (`CreateDisassemblyPanes`): the
    // window shows each record of `DisassemblyPane` and drops a pane whose
    // core has none.
    virtual void DisassemblyPanesCreated() {}
};
void SetDisassemblyWindowUi(DisassemblyWindowUi* ui);

// The panes: one for core 0, and one for core 1 in a two-core program
// (the window layer makes a widget for each).
int DisassemblyPaneCount();
DisassemblyView* CreateDisassemblyView(int core);
DisassemblyView* DisassemblyPane(int core);
void DestroyDisassemblyViews();
// The pane's window is gone: so is its record.
void DisassemblyPaneDestroyed(DisassemblyView& v);
// After a load (the program may be for one core or two): while the window
// is open, a record per core of the program, each starting at its core's
// PC in a two-core program; the window follows, then the PC is followed.
void CreateDisassemblyPanes();
// Follows the PC in each pane and repaints them.
void RefreshDisassemblyWindow();
// The held lines read again from their first address (target memory was
// edited).
void RebuildDisassemblyLines();
void RepaintDisassemblyMarkers();
