/*
 * Turns clicks, popup choices and keys in the source views and events list into debugger commands.
 * HandleSourceClick works out what lies under the mouse and stores it in one shared selection
 * state; a popup choice then arrives through SourceViewCommand, which acts on that remembered
 * event or on the view's current line. Commands run at once through docmd, and the text handed
 * back only reports what was run. The selected event is a borrowed pointer into the kernel's
 * events, so it is cleared when a new click starts and after a delete.
 */
#include "debugger/ui/model/source_selection.h"
#include "debugger/ui/model/event_edit_hook.h"
#include "debugger/ui/model/text_search.h"

#include <cctype>
#include <iterator>

#include "debugger/kernel/debug_searches.h"
#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/events.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/program_lookups.h"
#include "debugger/kernel/services.h"
#include "debugger/ui/model/frame_command.h"
#include "debugger/ui/model/printing.h"
#include "debugger/ui/model/small_services.h"
#include "debugger/ui/model/source_panes.h"
#include "debugger/ui/model/source_view.h"

namespace {

SourceSelectionState selection_state;

// The cast matters: isalnum is undefined for negative values, which a plain char above 127 can
// have.
bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$'; }
bool expr_char(char c) { return word_char(c) || c == '.' || c == '[' || c == ']'; }

std::string run(const std::string& command)
{
    docmd(command.c_str(), 1);
    return command;
}

// The first user line event of the view's file that covers the line.
const EventRecord* function_event(const SourceView& view, int line)
{
    const SourceFileRecord* file = ViewFile(view);
    for (const EventRecord& e : Events()) {
        if (e.kind != 't' || e.user == 0 || e.file == nullptr)
            continue;
        // Either the same record or the same file name will do, so events tied to another record
        // of that name are found too.
        if (e.file != file && e.file->name != view.name)
            continue;
        if (covers(e, static_cast<uint32_t>(line)))
            return &e;
    }
    return nullptr;
}

bool function_has_local(const FunctionRecord& f, std::string_view name)
{
    // A record of class SC_TTYPE does not count even when its name matches, so such a name is not
    // qualified as a variable.
    for (const VariableRecord& v : f.variableSpan())
        if (v.name == name && v.storageClass != SC_TTYPE)
            return true;
    return false;
}

bool file_has_static(const SourceFileRecord& file, std::string_view name)
{
    const FunctionRecord* scope = FileScopeRecord(file);
    if (scope == nullptr)
        return false;
    for (const VariableRecord& v : scope->variableSpan())
        if (v.name == name && v.storageClass != SC_TTYPE)
            return true;
    return false;
}

std::string trim(std::string_view s)
{
    size_t a = s.find_first_not_of(' ');
    if (a == std::string_view::npos)
        return {};
    size_t b = s.find_last_not_of(' ');
    return std::string(s.substr(a, b - a + 1));
}

ClickOutcome line_number_click(SourceView& view, int line, ClickKind kind, int keys)
{
    ClickOutcome out{ClickResult::LineNumber, line, {}};
    SourceSelectionState& s = selection_state;
    // Line and event are remembered before the test for code, so the selection follows the click
    // even on a line where no command can be given.
    s.selectedLine = line;
    view.currentLine = line;
    s.selectedEvent = function_event(view, line);
    const SourceFileRecord* file = ViewFile(view);
    if (file == nullptr || !HasCodeAtLine(file, static_cast<uint32_t>(line)))
        return out;
    if (kind == ClickKind::DoubleClick) {
        // A double click on a line with an event switches that event on or off. Without one, Shift
        // shows the line's address, and otherwise a new breakpoint is set.
        if (s.selectedEvent != nullptr)
            out.command = BreakpointPopupCommand(801);
        else if ((keys & KEY_SHIFT) != 0)
            ShowLineAddress(static_cast<uint32_t>(line), file);
        else
            out.command = SetBreakpointAtLine(view, line, keys);
    } else if (kind == ClickKind::RightClick) {
        // Modifier keys stand in for the popup: Shift switches the event on or off, Ctrl deletes
        // it and both together edit it. The popup comes up only when neither is held.
        if (s.selectedEvent != nullptr) {
            ViewsUi().RepaintView(view);
            if ((keys & (KEY_SHIFT | KEY_CTRL)) == KEY_SHIFT)
                out.command = BreakpointPopupCommand(801);
            else if ((keys & (KEY_SHIFT | KEY_CTRL)) == KEY_CTRL)
                out.command = BreakpointPopupCommand(802);
            else if ((keys & (KEY_SHIFT | KEY_CTRL)) == (KEY_SHIFT | KEY_CTRL))
                out.command = BreakpointPopupCommand(803);
            else
                ViewsUi().ShowPopup(view, ViewPopup::LineNumbers, true);
        } else {
            ViewsUi().ShowPopup(view, ViewPopup::LineNumbers, false);
        }
    }
    return out;
}

}  // namespace

SourceSelectionState& TheSourceSelection() { return selection_state; }
void ClearSourceSelection() { selection_state = {}; }

std::string PaintedRow(const SourceView& view, int line)
{
    std::string row;
    if (view.isSource()) {
        row = std::to_string(line) + " ";
        if (view.addressColumn != 0)
            row.append(ADDRESS_COLUMNS, ' ');
    }
    return row + PlainLine(view, line);
}

std::string WordAt(std::string_view row, int column)
{
    if (column < 0 || static_cast<size_t>(column) >= row.size())
        return {};
    auto is_arrow = [&](size_t i) { return i + 1 < row.size() && row[i] == '-' && row[i + 1] == '>'; };
    size_t at = static_cast<size_t>(column);
    // On the ">" of an arrow, on the arrow itself.
    if (row[at] == '>' && at > 0 && row[at - 1] == '-')
        --at;
    if (!expr_char(row[at]) && !is_arrow(at))
        return {};
    // Leftwards the word runs through whole member accesses, stepping over "->" as a pair, so a
    // member keeps the object it belongs to.
    size_t start = at;
    while (start > 0) {
        if (expr_char(row[start - 1]))
            --start;
        else if (start >= 2 && row[start - 1] == '>' && row[start - 2] == '-')
            start -= 2;
        else
            break;
    }
    // Rightwards it stops before the next "." or "->", so the click chooses how deep to go: in
    // "a.b.c" a click on b gives "a.b", and in "p->next->val" one on next gives "p->next". A click
    // on the "." or arrow itself takes in the member after it.
    size_t end = at;
    if (is_arrow(end))
        end += 2;
    else
        ++end;
    while (end < row.size() && expr_char(row[end]) && row[end] != '.' && !is_arrow(end))
        ++end;
    return std::string(row.substr(start, end - start));
}

std::string QualifySelection(const SourceView& view, int line, std::string_view word)
{
    const SourceFileRecord* file = ViewFile(view);
    if (file == nullptr)
        return std::string(word);
    // The bare name of the expression: up to its first member access.
    std::string_view base = word.substr(0, std::min(word.find_first_of(".[-"), word.size()));
    // Only the first named function whose lines include the click is considered; the loop ends
    // there whether or not the name is one of its locals.
    for (const FunctionRecord* f = file->functions; f != nullptr; f = f->next) {
        if (f->name.empty() || f->name[0] == '.')
            continue;
        if (static_cast<uint32_t>(line) < f->firstLine || static_cast<uint32_t>(line) > f->lastLine)
            continue;
        // A local is written with its function, so "p->next" in main becomes "main():p->next";
        // only the base name p is looked up. If a function is called the same as the base, this
        // prefix is not added.
        if (FindFunctionByName(std::string(base), nullptr) == nullptr && function_has_local(*f, base))
            return f->name + "():" + std::string(word);
        break;
    }
    // A file's static gets the file name in front, except in the first core's main pane, where the
    // word goes through as it is.
    if (file_has_static(*file, base) && &view != MainPane(0))
        return file->name + ":" + std::string(word);
    return std::string(word);
}

std::string SetBreakpointAtLine(SourceView& view, int line, int keys)
{
    const std::string where = view.name + ":" + std::to_string(line);
    // Ctrl is tested before the W key, so with both down the program runs to the line and no watch
    // is set. The target has the form "demo.c:12".
    if ((keys & KEY_CTRL) != 0)
        return run("go " + where);
    return run((ViewsUi().KeyHeld('W') ? "watch " : "break ") + where);
}

ClickOutcome HandleSourceClick(SourceView& view, CellPoint start, CellPoint end, ClickKind kind, int keys)
{
    SourceSelectionState& s = selection_state;
    // Cleared before anything else, so a click that hits nothing cannot leave an old event for a
    // later popup command to act on.
    s.selectedEvent = nullptr;
    if (view.kind == VIEW_EVENTS) {
        if (kind == ClickKind::Drag)
            return {};
        int index = view.topLine + start.row;
        int n = 0;
        for (const EventRecord& e : Events()) {
            if (e.user == 0)
                continue;
            if (n++ == index) {
                s.selectedEvent = &e;
                break;
            }
        }
        if (s.selectedEvent == nullptr)
            return {};
        // The clicked row is drawn selected (`DrawEventLine`).
        view.selectedRow = index + 1;
        ViewsUi().RepaintView(view);
        ClickOutcome out{ClickResult::LineNumber, index + 1, {}};
        int k = keys & (KEY_SHIFT | KEY_CTRL);
        if (k == KEY_SHIFT)
            out.command = BreakpointPopupCommand(801);
        else if (k == KEY_CTRL)
            out.command = BreakpointPopupCommand(802);
        else if (k == (KEY_SHIFT | KEY_CTRL))
            out.command = BreakpointPopupCommand(803);
        else
            ViewsUi().ShowPopup(view, ViewPopup::EventList, true);
        return out;
    }
    if (!view.isSource() || view.fileKind == 4 || !view.text)
        return {};
    // Whatever the click selects replaces the text selected before.
    s.word.clear();
    s.selectedFile.clear();
    const int first = view.topLine + 1 + start.row;
    const int last = view.topLine + 1 + end.row;
    if (first > view.lineCount || first < 1)
        return {};
    const int digits = NumberColumns(view, first) - 1;
    const int column = view.leftColumn + start.column;
    // Clicks in the address column are ignored, but a drag may start there or cross it.
    if (kind != ClickKind::Drag && view.addressColumn != 0 && column > digits && column <= digits + ADDRESS_COLUMNS)
        return {};
    const int end_column = view.leftColumn + end.column;
    const bool starts_in_number = column < digits;
    // The last line is limited to the line count, because a drag can end below the text.
    const bool ends_in_number = end_column < NumberColumns(view, std::min(last, view.lineCount)) - 1;
    if (starts_in_number && (kind != ClickKind::Drag || ends_in_number)) {
        ClickOutcome out = line_number_click(view, first, kind, keys);
        if (kind == ClickKind::Drag)
            out.command.clear();
        return out;
    }
    // A selection must stay within one line and outside its number. A drag from the number into
    // the text is refused here, as only one that both starts and ends in the number counts as
    // picking the line.
    if (first != last || starts_in_number) {
        PrintError({"Illegal Selection"});
        return {ClickResult::Illegal, first, {}};
    }
    const std::string row = PaintedRow(view, first);
    std::string word;
    if (kind == ClickKind::Drag) {
        // A drag may run either way and includes both end cells: columns 9 to 5 take five
        // characters. A drag starting past the row's end leaves the word empty.
        int from = std::min(column, end_column), to = std::max(column, end_column);
        if (from < static_cast<int>(row.size()))
            word = trim(std::string_view(row).substr(static_cast<size_t>(from),
                                                     static_cast<size_t>(to - from + 1)));
    } else {
        word = WordAt(row, column);
    }
    if (word.empty())
        return {};
    // Both forms are kept: word as it stands in the text, selection with its scope in front. They
    // are set before the popup opens, so its commands find them.
    s.word = word;
    s.selection = QualifySelection(view, first, word);
    s.selectedLine = first;
    s.selectedFile = view.name;
    ViewsUi().ShowPopup(view, ViewPopup::Selection, false);
    return {ClickResult::Expression, first, s.selection};
}

std::string BreakpointPopupCommand(int id)
{
    const EventRecord* e = selection_state.selectedEvent;
    if (e == nullptr)
        return {};
    // The number is copied out of the record first, so the command text does not depend on the
    // event once it runs.
    const std::string number = std::to_string(e->number);
    switch (id) {
    case 801: return run((e->enabled != 0 ? "break /s " : "break /a ") + number);
    case 802: {
        std::string command = run("del /e " + number);
        // The deleted event's record must not be used again, so the pointer is dropped straight
        // after the command.
        selection_state.selectedEvent = nullptr;
        return command;
    }
    case 803: EditEvent(*e); return {};
    case 808:
        if (e->kind == 't' && e->file != nullptr) {
            OpenSourceBrowser(e->file->name, static_cast<int>(e->firstLine));
            RefreshEventViews(e);
        }
        return {};
    default: return {};
    }
}

// The result tells whether the id belongs to this view, not whether anything happened: the event
// commands return true even with no event selected.
bool SourceViewCommand(SourceView& view, int id)
{
    switch (id) {
    case 121:
        if (view.kind == VIEW_EVENTS)
            PrintEventList(view);
        else if (view.isSource())
            PrintSourceView(view);
        return true;
    case 801:
    case 802:
    case 803:
    case 808: BreakpointPopupCommand(id); return true;
    // currentLine is the line whose number was last clicked, stored by line_number_click before
    // the popup opened.
    case 804: run("break " + view.name + ":" + std::to_string(view.currentLine)); return true;
    case 820:
        ShowLineAddress(static_cast<uint32_t>(view.currentLine), ViewFile(view));
        if (selection_state.selectedEvent != nullptr)
            RefreshEventViews(selection_state.selectedEvent);
        return true;
    case 10014:
        SetAddressColumn(view, view.addressColumn == 0);
        ViewsUi().ViewChanged(view);
        return true;
    case 13005: return true;
    case 127:
    case 128:
    case 129: return SearchCommand(view, id);
    default: return false;
    }
}

std::string SourceViewKeyCommand(SourceView& view, char c)
{
    // Only the first core's main pane takes command keys; other views just beep.
    if (&view != MainPane(0)) {
        ErrorBeep();
        return {};
    }
    const bool running = Frame().windows.running;
    switch (std::tolower(static_cast<unsigned char>(c))) {
    case 's':
    case 'i':
    case 'o': {
        // Stepping needs a stopped program, so the key is refused with a beep while it runs.
        if (running) {
            ErrorBeep();
            return {};
        }
        const char* command = c == 's' || c == 'S' ? "step" : c == 'i' || c == 'I' ? "istep" : "ostep";
        return run(command);
    }
    case 'g': {
        std::string command = run("go");
        if (Frame().windows.running)
            ErrorBeep();
        return command;
    }
    // These letters are swallowed without a beep. W is also the key SetBreakpointAtLine checks for
    // being held down during a click.
    case 'a':
    case 'd':
    case 'r':
    case 'w': return {};
    default: ErrorBeep(); return {};
    }
}
