// Clicks, drags and keys in a source view: a line-number click sets or
// toggles a breakpoint or runs to the line, a click or a dragged rectangle
// on the text selects an expression (qualified by its function or file),
// single keys in the main pane step and run. Everything ends as a command
// text for the kernel (`docmd` with the user flag) or a popup.
#pragma once

#include <string>
#include <string_view>

struct EventRecord;
struct SourceView;

// How the click came: a dragged rectangle, a double-click, a right click.
enum class ClickKind { Drag, DoubleClick, RightClick };
// Keys held (as FrameUi::ModifierState): 1 Shift, 2 Ctrl.
constexpr int KEY_SHIFT = 1;
constexpr int KEY_CTRL = 2;

// A point in character cells of the view's client area.
struct CellPoint {
    int column = 0;  // x / average character width
    int row = 0;     // y / line height
};

struct SourceSelectionState {
    std::string selection;   // the qualified expression
    // The word without its qualifier: the text selected last in a source
    // view, as extensions read it, with the name of the view's file; both
    // empty once a click in a source view selected no text.
    std::string word;
    int selectedLine = 0;
    const EventRecord* selectedEvent = nullptr;
    std::string selectedFile;
};
SourceSelectionState& TheSourceSelection();
// Forgets the selection (a new set of views).
void ClearSourceSelection();

// What a click did (for the window and the tests).
enum class ClickResult { Nothing, LineNumber, Expression, Illegal };
struct ClickOutcome {
    ClickResult result = ClickResult::Nothing;
    int line = 0;
    std::string command;  // the command text run, if any
};

// `HandleSourceClick` for a source view or the events list.
ClickOutcome HandleSourceClick(SourceView& view, CellPoint start, CellPoint end, ClickKind kind, int keys);
// The row as painted (number, blank, address column, text with tabs
// expanded and no markers).
std::string PaintedRow(const SourceView& view, int line);
// The word under a column of a row: letters, digits, "_", "$", ".", "[",
// "]" and "->"; a "." or "->" right of the column ends it.
std::string WordAt(std::string_view row, int column);
// The selection as the popups use it: "f():n" for a local of the
// function around the line, "file:s" for a file static (not in the main
// pane), else the word.
std::string QualifySelection(const SourceView& view, int line, std::string_view word);
// `SetBreakpointAtLine`: "go file:n" with Ctrl, "watch file:n" while W is
// held, else "break file:n"; the text is run and returned.
std::string SetBreakpointAtLine(SourceView& view, int line, int keys);
// The commands of the view's menus and popups (121 print, 801-804, 808,
// 820, 10014); true when the command was the view's.
bool SourceViewCommand(SourceView& view, int id);
// `BreakpointPopupCommand` on the selected event: 801 on/off, 802 delete,
// 803 edit, 808 show; the command text run, if any.
std::string BreakpointPopupCommand(int id);
// `SourceViewKeyCommand`: a character typed in a view; the command run.
std::string SourceViewKeyCommand(SourceView& view, char c);
