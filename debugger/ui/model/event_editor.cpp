/*
 * Turns the texts of the event dialogs into debugger command lines, runs them, and finds out from
 * the event list which event came of it. The two builders only check and compose;
 * ApplyEventEditorCommand runs the result and compares event numbers from before and after the
 * run. FieldsOfEvent goes the opposite way, from an existing event to control texts. The remaining
 * code renders events as list lines and strips a list view's lines back to plain text for the
 * breakpoint file and the printer.
 */
#include "debugger/ui/model/event_editor.h"

#include <cstdio>
#include <map>
#include <memory>
#include <tuple>

#include "debugger/kernel/command_files.h"
#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/events.h"
#include "debugger/kernel/format.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/program_lookups.h"
#include "debugger/ui/model/printing.h"
#include "debugger/ui/model/source_panes.h"
#include "debugger/ui/model/source_view.h"

namespace {

int whole_or_entry = EDIT_ON_ENTRY;

std::string hex(uint32_t value)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%x", value);
    return buf;
}

// The action block every editor command ends with.
std::string action_block(const EventEditorFields& f) { return " {" + f.action + "}"; }

// The count option ("/C:" and the text) when the field holds one.
std::string count_option(const EventEditorFields& f) { return f.count.empty() ? "" : "/C:" + f.count; }

// What tells an event's state apart before and after a command.
using EventState = std::tuple<int32_t, std::string, uint8_t, uint8_t>;

// Copies values under the event number instead of keeping pointers, so the picture still holds
// after a command has changed the list.
std::map<uint16_t, EventState> snapshot()
{
    std::map<uint16_t, EventState> s;
    for (const EventRecord& e : Events())
        s[e.number] = {e.count, e.command, e.nonStopping, e.enabled};
    return s;
}

const EventRecord* find_event(int number)
{
    for (const EventRecord& e : Events())
        if (e.number == number)
            return &e;
    return nullptr;
}

}  // namespace

int EventEditorHelpContext(int editor)
{
    switch (editor) {
    case CODE_EVENT_EDITOR: return 20;
    case DATA_EVENT_EDITOR: return 21;
    case TIME_EVENT_EDITOR: return 22;
    default: return 0;
    }
}

// A menu command takes precedence over the event's class; the class counts only with command 0,
// where a null event gives the code editor.
int EventEditorFor(int command, const EventRecord* event)
{
    if (command == CODE_EVENT_EDITOR || command == DATA_EVENT_EDITOR || command == TIME_EVENT_EDITOR)
        return command;
    if (command != 0)
        return 0;
    if (event != nullptr && event->eventClass == 'D')
        return DATA_EVENT_EDITOR;
    if (event != nullptr && event->eventClass == 'T')
        return TIME_EVENT_EDITOR;
    return CODE_EVENT_EDITOR;
}

int WholeOrEntryChoice() { return whole_or_entry; }

void SetWholeOrEntryChoice(int control)
{
    // Other control numbers are ignored, so the stored choice is always one of these two.
    if (control == EDIT_WHOLE || control == EDIT_ON_ENTRY)
        whole_or_entry = control;
}

// The checks run in a fixed order and the first failure supplies the message. File "main.c", start
// "10", end "12", count "3" and an empty action give "break /C:3 main.c:10:12 {}".
EventEditorCommand BuildCodeEventCommand(const EventEditorFields& f)
{
    const bool file = !f.file.empty(), function = !f.function.empty(), address = !f.address.empty();
    const bool start = !f.start.empty(), end = !f.end.empty();
    // A start line alone names what is missing: the file or function.
    if (!file && !function && !address)
        return {"", start ? "Missing File/Func Specification" : "Missing Specification"};
    if (address && (file || function))
        return {"", "Illegal Address AND File/Func Specification"};
    if (address && (start || end))
        return {"", "Illegal Address AND Start/End Specification"};
    if (end && !start)
        return {"", "Missing START specification"};
    if (start && !file && !function)
        return {"", "Missing File/Func Specification"};

    // The texts are taken whole: the command has no fixed-size buffer.
    std::string command = f.watch ? "watch " : "break ";
    command += count_option(f) + " ";
    if (function || file) {
        // A function wins over a file when both are filled. The colon is added even without a
        // start line, as in "main():".
        command += function ? f.function + "()" : f.file;
        command += ":";
        if (start)
            command += f.start;
        if (end)
            command += ":" + f.end;
    } else if (rensym(f.address) != nullptr) {
        command += " " + f.address;
    } else {
        uint32_t value = 0;
        // The parse must consume the whole text, so trailing characters are refused. The number
        // itself is not used: the command carries the text as typed, behind "@".
        if (ParseUnsignedNumber(f.address.c_str(), f.address.size(), value, 1) != f.address.size())
            return {"", "Incorrect Address Specification"};
        command += "@" + f.address;
    }
    return {command + action_block(f), ""};
}

EventEditorCommand BuildDataEventCommand(const EventEditorFields& f)
{
    if (f.variable.empty())
        return {};
    std::string command = f.watch ? "dwatch " : "dbreak ";
    // Variable "total" with count "2" and an empty action gives "dbreak /T:A /C:2 total {}".
    command += "/T:A " + count_option(f) + " " + f.variable;
    return {command + action_block(f), ""};
}

std::optional<std::pair<uint32_t, uint32_t>> FunctionLinesFor(std::string_view function, int wholeOrEntry)
{
    if (function.empty())
        return std::nullopt;
    const FunctionRecord* record = FindFunctionByName(std::string(function), nullptr);
    if (record == nullptr)
        return std::nullopt;
    return std::pair{record->firstLine, wholeOrEntry == EDIT_WHOLE ? record->lastLine : record->firstLine};
}

EventEditorFields FieldsOfEvent(const EventRecord& e)
{
    EventEditorFields f;
    f.watch = e.nonStopping != 0;
    f.suspended = e.enabled == 0;
    // Always filled in, even for 0, so a command rebuilt from these fields unchanged carries a
    // "/C:" option.
    f.count = std::to_string(e.count);
    f.action = e.command;
    if (e.dataAccess()) {
        f.variable = e.value ? e.value->text : std::string();
        f.file = "*.*";
        return f;
    }
    switch (e.kind) {
    case 't':
        if (e.file != nullptr)
            f.file = e.file->name;
        if (e.function != nullptr) {
            // Replaces the file name set just above. BuildCodeEventCommand prefers the function,
            // so this pattern does not reach the command.
            f.file = "*.*";
            f.function = e.function->name;
        }
        if (e.firstLine != 0)
            f.start = std::to_string(e.firstLine);
        if (e.lastLine != 0)
            f.end = std::to_string(e.lastLine);
        break;
    case 'a': f.address = hex(e.key); break;
    case 's': f.address = e.symbolName; break;
    default: break;
    }
    return f;
}

// If event 4 is edited and the command creates event 7, event 4 is removed and 7 is returned; if
// the command changes event 4 in place, no new number appears and 4 is returned.
int ApplyEventEditorCommand(const std::string& command, int edited, bool suspended, bool data)
{
    // Must be taken before the command runs, because a new event is recognised only by its number
    // being absent here.
    const std::map<uint16_t, EventState> before = snapshot();
    docmd(command.c_str(), 1);
    int made = 0;
    // Internal events that the command may add are passed over; if several user events are new,
    // the last in list order counts.
    for (const EventRecord& e : Events())
        if (e.user != 0 && before.find(e.number) == before.end())
            made = e.number;
    if (made == 0) {
        // The command failed, or it changed an event of the same place (the
        // edited one among them) in place: nothing is removed.
        if (edited == 0 || find_event(edited) == nullptr)
            return 0;
        made = edited;
    } else if (edited != 0 && edited != made && find_event(edited) != nullptr) {
        // The replacement exists: only now does the edited event go.
        rmevent(edited, 0);
    }
    // Looked up by number only now, after the command and the removal, either of which may have
    // changed the list.
    const EventRecord* result = find_event(made);
    if (result == nullptr)
        return 0;
    if (edited != 0) {
        // An edited event is set to the dialog's status in either direction, whereas a new event
        // needs a further command only when it is to be suspended.
        const uint8_t active = suspended ? 0 : 1;
        if (result->enabled != active) {
            EnableEvents(active, made);
            RefreshEventViews(find_event(made));
        }
    } else if (suspended) {
        docmd(((data ? "dbreak /s " : "break /s ") + std::to_string(made)).c_str(), 0);
    }
    return made;
}

void ToggleEventActive(int number)
{
    const EventRecord* e = find_event(number);
    if (e == nullptr)
        return;
    EnableEvents(e->enabled != 0 ? 0 : 1, number);
    // The event is found again by number for the refresh instead of reusing the pointer from
    // before the change.
    RefreshEventViews(find_event(number));
}

std::string EventLineText(const EventRecord& e, bool text)
{
    std::string line;
    if (text)
        line += e.enabled != 0 ? '\x0F' : '\x0E';
    line += "(" + std::to_string(e.number) + ") ";
    line += e.nonStopping != 0 ? " W " : " B ";
    if (e.dataAccess()) {
        line += " " + (e.value ? e.value->text : std::string());
        line += e.kind == 'W' ? " (write) " : e.kind == 'R' ? " (read) " : " (access) ";
    } else if (e.kind == 't') {
        line += " " + (e.file != nullptr ? e.file->name : std::string());
        if (e.function != nullptr)
            line += " " + e.function->name + "()";
        if (e.firstLine == 0) {
            line += ":anyline";
        } else {
            line += ":" + std::to_string(e.firstLine);
            if (e.lastLine != e.firstLine)
                line += ":" + std::to_string(e.lastLine);
        }
    } else if (e.kind == 's') {
        line += "at: " + e.symbolName + " (" + hex(e.key) + ")";
    } else if (e.kind == 'a') {
        line += (text ? "at Absolute address: " : "At Absolute address: ") + hex(e.key);
    } else {
        line += (e.value ? e.value->text : std::string()) + " ";
    }
    line += "  {" + e.command + "} ";
    line += e.user != 0 ? "(user)" : "(internal)";
    line += " (count = " + std::to_string(e.count) + ", left = " + std::to_string(e.countLeft) + ") ";
    // Both texts are five characters wide, the blank after "(on)" making up the difference.
    line += e.enabled != 0 ? "(on) " : "(off)";
    if (text)
        line += "\n";
    return line;
}

std::vector<Cell> DrawEventLine(const EventRecord& e, uint32_t textColour, uint32_t activeBackground,
                                uint32_t suspendedBackground, int rightEdge)
{
    const Cell blank{' ', textColour, e.enabled != 0 ? activeBackground : suspendedBackground};
    std::vector<Cell> cells;
    for (char c : EventLineText(e, false)) {
        Cell cell = blank;
        cell.ch = c;
        cells.push_back(cell);
    }
    // Only pads: a text longer than rightEdge is not cut. The cast keeps the comparison signed, so
    // a negative edge adds nothing instead of turning into a huge count.
    while (static_cast<int>(cells.size()) < rightEdge)
        cells.push_back(blank);
    return cells;
}

std::string EventListLines()
{
    std::string text;
    for (const EventRecord& e : Events())
        if (e.user != 0)
            text += EventLineText(e, true);
    return text;
}

std::string WithoutColourCodes(std::string_view line)
{
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        // These two codes carry an argument byte, which is skipped with them: the bytes 1, 4, 'A'
        // leave "A". If the code is the last byte, the loop simply ends.
        if (c == 1 || c == 21)
            ++i;
        else if (c != 14 && c != 15 && c != 26)
            out += line[i];
    }
    return out;
}

std::string BreakpointFileText(const SourceView& view)
{
    std::string text = EVENT_LIST_HEADING;
    // Lines are numbered from 1. Empty lines in the middle are kept; only an empty last one is
    // dropped.
    for (int line = 1; line <= view.lineCount; ++line) {
        std::string_view bytes = LineBytes(view, line);
        if (line == view.lineCount && bytes.empty())
            break;  // the empty line after the last line feed
        text += WithoutColourCodes(bytes) + "\n";
    }
    return text;
}

bool SaveEventList(const SourceView& view, const std::string& path)
{
    return WriteUserFile(path, BreakpointFileText(view));
}

std::optional<std::string> EventListPrintLine(bool first, const SourceView& view)
{
    // The position is kept between calls and shared by all callers, so a printing must begin with
    // `first` set, and two printings cannot be interleaved.
    static int next = 1;
    if (first) {
        next = 1;
        return std::string(EVENT_LIST_HEADING);
    }
    if (next > view.lineCount)
        return std::nullopt;
    std::string_view bytes = LineBytes(view, next);
    // Returns without advancing, so further calls at the end keep giving none.
    if (next == view.lineCount && bytes.empty())
        return std::nullopt;
    ++next;
    return WithoutColourCodes(bytes);
}

int PrintEventList(const SourceView& view)
{
    // Holds the current line's text after the callback returns, since only a raw pointer is handed
    // out. That pointer is good until the next line replaces the text. The view is captured by
    // reference and must outlive the callback's use.
    auto line = std::make_shared<std::string>();
    return KivPrintFile("BREAKPOINTS", [&view, line](bool first) -> const char* {
        std::optional<std::string> next = EventListPrintLine(first, view);
        if (!next)
            return nullptr;
        *line = std::move(*next);
        return line->c_str();
    });
}

bool EventEditorDigitsOnly(int control)
{
    // The address field is not among them because it may hold a symbol name or a "0x" number.
    return control == EDIT_COUNT || control == EDIT_START || control == EDIT_END;
}
