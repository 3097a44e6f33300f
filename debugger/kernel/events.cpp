/*
 * Keeps the breakpoints and watchpoints in one list ordered by number and decides at a stop which
 * of them fires. The Add functions update an equal event where they look for one, or else build a
 * record through make(), fill in its location and pass it to created(). CheckDataAccess only
 * records the number of a hit in pending_access, and the next CheckEvents reports it ahead of the
 * events in the list. An event's command text can change the list while it runs, so events are
 * found again by number afterwards. SaveEventsAsText and RestoreEventsFromText carry user events
 * over a reload as texts, using the same Add functions with `silent` set.
 */
#include "debugger/kernel/events.h"

#include <algorithm>
#include <cstring>

#include "debugger/kernel/command_table.h"
#include "debugger/kernel/debug_searches.h"
#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/expression.h"
#include "debugger/kernel/frames.h"
#include "debugger/kernel/locations.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/number_text.h"
#include "debugger/kernel/program_lookups.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/services.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/kernel/text_fragments.h"

namespace {
// The stop is the one tested last (a queued line at the same address):
// the line ranges that matched there are not counted again.
bool same_position = false;
// Holds the numbers of the 't' events that matched. CheckEvents empties it before a test unless
// same_position is set.
std::vector<int> matched_here;
// The last check counted down an address event that did not fire yet.
bool counted_down = false;
}  // namespace

namespace {

// A std::list keeps references to a record valid while others are inserted or erased, which make()
// and its callers rely on.
std::list<EventRecord> events;
// The number given out most recently, which need not be the highest, as freed numbers are used
// again. Updating or removing an event leaves it alone.
int last_number = 0;
// Reset at the start of resolve_lines, so adding an address, symbol, label or data event leaves
// the last line error standing.
int line_error = 0;
bool command_running = false;
bool cleanup_allowed = true;
// The data-access event a data-access check recorded (its number; 0: none).
int pending_access = 0;
// Set while a reload re-creates the kept events: nothing is printed and no
// existing event is looked for.
bool silent = false;
// The copy of an internal event returned after its removal at the hit.
EventRecord fired_copy;

// Holds names and plain values but no file or function pointers, so that the location can be
// looked up afresh in the new tables.
struct KeptEvent {
    char accessKind = 0;  // a data-access event's kind ('A', 'R', 'W'), else 0
    uint8_t enabled = 0;
    uint8_t nonStopping = 0;
    int32_t count = 0;
    std::string text;
};
std::vector<KeptEvent> kept;

std::string hex_alt(uint32_t v) { return FormatHexAlt(v); }
std::string hex_address(uint32_t v) { return FormatHexAddress(v); }

// A new event under the lowest free number, at its place in the list.
EventRecord& insert_new()
{
    // Walks while the numbers run on without a gap. With events 1, 2 and 4 it stops at 4 with
    // number 3 and inserts before it, which keeps the list ascending and the numbers unique.
    uint16_t number = 1;
    auto at = events.begin();
    while (at != events.end() && at->number == number) {
        ++at;
        ++number;
    }
    auto it = events.emplace(at);
    it->number = number;
    last_number = number;
    return *it;
}

// Null when the number is gone. Callers use it after command text has run, when an older pointer
// or reference may be dangling.
EventRecord* find_number(int number)
{
    for (EventRecord& e : events)
        if (e.number == number)
            return &e;
    return nullptr;
}

// The command block at the text, if the text starts with one; the cursor
// moves past it.
void take_command(const char*& text, EventRecord& event)
{
    // Works on a copy of the cursor: without a brace, both the caller's text and the event's
    // present command stay as they were. An update without a block therefore keeps the old
    // command.
    const char* at = SkipWhiteSpace(text);
    if (*at != '{')
        return;
    std::optional<std::string> block = CopyCommandBlock(at);
    event.command = block.value_or("");
    text = at;
}

bool line_range_matches(const EventRecord& e, uint32_t line, const SourceFileRecord* file,
                        const FunctionRecord* function)
{
    if (e.firstLine != 0 && line != 0 && (line < e.firstLine || line > e.lastLine))
        return false;
    if (e.file != nullptr && file != nullptr && e.file != file)
        return false;
    if (e.function != nullptr && function != nullptr && e.function != function)
        return false;
    return true;
}

// The line-range text of a 't' event: " file func():first[:last]".
std::string line_range_text(const EventRecord& e)
{
    std::string t = " " + (e.file != nullptr ? e.file->name : std::string());
    if (e.function != nullptr)
        t += " " + e.function->name + "()";
    if (e.firstLine == 0) {
        t += ":anyline";
    } else {
        t += ":" + std::to_string(e.firstLine);
        if (e.lastLine != e.firstLine)
            t += ":" + std::to_string(e.lastLine);
    }
    return t;
}

// The location part of an event as its command names it.
std::string location_text(const EventRecord& e)
{
    switch (e.kind) {
    case 't': {
        std::string t = e.function != nullptr ? e.function->name + "()" : (e.file != nullptr ? e.file->name : "");
        if (e.firstLine == 0) {
            t += ":";
        } else {
            t += ":" + std::to_string(e.firstLine);
            if (e.lastLine != e.firstLine)
                t += ":" + std::to_string(e.lastLine);
        }
        return t;
    }
    case 'a': return "@" + hex_alt(e.key);
    case 's': return e.symbolName;
    default: return e.value ? e.value->text : std::string();
    }
}

// The events changed: the active ones counted, the views told.
int events_changed()
{
    // The count also refreshes the target's display, through CountActiveEvents.
    const int active = CountActiveEvents();
    Frame().EventsChanged();
    return active;
}

// The caller must have filled in the location fields or the value, because DescribeEvent reads
// them. Internal events are planted without a printed line. Data and label events pass
// print_number as false and are described without their number even in quiet mode.
void created(EventRecord& e, bool print_number)
{
    // Comes before the `silent` test, so events made during a reload are planted too. Their notice
    // to the views is left to the end of RestoreEventsFromText.
    ForceReplant();
    if (silent)
        return;
    if (e.user != 0) {
        if (!print_number) {
            DescribeEvent(e);
        } else if (!Frame().settings.quiet) {
            PrintText({"(", std::to_string(e.number), ")  "});
            DescribeEvent(e);
        }
    }
    events_changed();
}

// The location stays the same, so no replant is asked for. The enabled, nonStopping and user flags
// also keep their old values.
void updated(EventRecord& e, int count, const char*& text)
{
    // A count of 0 means none was given: the old count and what is left of it go on.
    if (count != 0) {
        e.count = count;
        e.countLeft = static_cast<uint32_t>(count);
    }
    take_command(text, e);
    DescribeEvent(e);
    events_changed();
}

// Fills only what all kinds share; the caller adds the location or value before calling created().
EventRecord& make(char kind, int count, int user, int nonStopping, int enabled)
{
    EventRecord& e = insert_new();
    e.kind = kind;
    e.enabled = enabled != 0 ? 1 : 0;
    e.nonStopping = nonStopping != 0 ? 1 : 0;
    // A count of 0 becomes 1, so the event fires at its first match.
    e.count = count != 0 ? count : 1;
    e.countLeft = static_cast<uint32_t>(e.count);
    e.user = user;
    return e;
}

// Does not replant; rmevent does that after the call.
void remove_event(std::list<EventRecord>::iterator it)
{
    events.erase(it);
    events_changed();
}

// Resolves a line location: the file, function and line range, or an
// error printed (line_error set to its message, or left 0 when the file
// and function are missing).
struct LineTarget {
    SourceFileRecord* file = nullptr;
    FunctionRecord* function = nullptr;
    uint32_t first = 0, last = 0;
    // Turns true only at the end of resolve_lines. The line range is not filled in before that, so
    // callers must test this first.
    bool ok = false;
};

LineTarget resolve_lines(const LocationSpec& where, int wholeFunction, const char* missingWhat)
{
    LineTarget t;
    line_error = 0;
    // These are local until all checks have passed. A file name takes precedence: when one is
    // given, the function name is not looked at.
    uint32_t first = where.line, last = where.endLine;
    if (where.fileName) {
        t.file = FindSourceFile(*where.fileName);
        if (t.file == nullptr) {
            line_error = 75;
            if (!silent)
                PrintError({*where.fileName, ": ", GetMessageText(75), "\n"});
            return t;
        }
        // A file without a line stands for the file's whole line range.
        if (first == 0) {
            first = t.file->firstLine;
            last = t.file->lastLine;
        }
    } else if (where.functionName) {
        t.function = FindFunctionByName(*where.functionName, nullptr);
        if (t.function == nullptr) {
            line_error = 76;
            if (!silent)
                PrintError({*where.functionName, "(): ", GetMessageText(76), "\n"});
            return t;
        }
        if (first == 0) {
            first = t.function->firstLine;
            last = wholeFunction != 0 ? t.function->lastLine : t.function->firstLine;
        } else {
            // Both ends are checked; an end line of 0 was not given and is passed over.
            for (uint32_t l : {first, last}) {
                if (l != 0 && (l < t.function->firstLine || l > t.function->lastLine)) {
                    line_error = 77;
                    if (!silent)
                        PrintError({*where.functionName, "():", std::to_string(l), ": ", GetMessageText(77), "\n"});
                    return t;
                }
            }
        }
    }
    // A bare line number refers to the file of the selected frame's function. Without such a frame
    // there is no file, and the call fails with line_error still 0.
    if (t.file == nullptr) {
        if (t.function != nullptr)
            t.file = t.function->file;
        else if (FunctionFrame* f = SelectedFrame(0); f != nullptr && f->function != nullptr)
            t.file = f->function->file;
    }
    if (t.file == nullptr) {
        if (!silent)
            PrintError({"Missing File/function specification for ", missingWhat});
        return t;
    }
    // Applied to all forms of location, and the only range check for a bare line or a line in a
    // named file.
    for (uint32_t l : {first, last}) {
        if (l != 0 && (l < t.file->firstLine || l > t.file->lastLine)) {
            line_error = 77;
            if (!silent)
                PrintError({t.file->name, ":", std::to_string(l), ": ", GetMessageText(77), "\n"});
            return t;
        }
    }
    t.first = first;
    t.last = last != 0 ? last : first;
    t.ok = true;
    return t;
}

// A statement of the file at the first line (or within the range) from
// the function's first node on.
bool has_code(const LineTarget& t, bool rangeGiven)
{
    if (t.first == 0)
        return true;
    // Without a usable function start the search runs over the main list from its head. It is not
    // stopped at the function's end; the file name and line tests do the narrowing.
    DebugNode* n = t.function != nullptr && t.function->name != "." && t.function->startNode != nullptr
                       ? t.function->startNode
                       : Tables().mainList;
    for (; n != nullptr; n = n->next) {
        if ((n->kind != DK_QUIT && n->kind != DK_LINE && n->kind != DK_START) || n->text != t.file->name)
            continue;
        if (n->line == t.first || (rangeGiven && n->line > t.first && n->line <= t.last))
            return true;
    }
    return false;
}

void run_command_text(EventRecord& e)
{
    command_running = true;
    SetGoodCommandCount(0);
    // Keeps commands run by a non-stopping event from clearing the one-shot events, for callers
    // that ask OneShotCleanupAllowed.
    if (e.nonStopping != 0)
        cleanup_allowed = false;
    // The text is copied because a command in it may delete this event and its string with it.
    // From the call on, `e` is no longer touched.
    const std::string text = e.command;
    RunCommandLine(text.c_str(), e.user);
    cleanup_allowed = true;
    command_running = false;
}

// Brings the copy up to date while comparing, so one change is reported once. If bytes 01 02
// become 01 03 the result is true, and the next test without a further write gives false.
bool data_changed(EventRecord& e)
{
    if (!e.value)
        return false;
    bool changed = false;
    // The loop goes on after the first difference; stopping there would leave later bytes stale
    // and report the same change again.
    for (size_t i = 0; i < e.dataCopy.size(); ++i) {
        uint8_t b = ReadTargetByte(e.value->address + static_cast<uint32_t>(i));
        if (b != e.dataCopy[i]) {
            changed = true;
            e.dataCopy[i] = b;
        }
    }
    return changed;
}

void print_access(const EventRecord& e, bool heading, std::string_view where = {})
{
    if (heading)
        PrintText({e.nonStopping != 0 ? "***** watchpoint:" : "***** breakpoint:"});
    const char* what = e.kind == 'W' ? " (write) " : e.kind == 'R' ? " (read) " : " (access) ";
    PrintText({" ", e.value ? e.value->text : std::string(), what, where});
    if (heading)
        PrintText({"\n"});
}

}  // namespace

const std::list<EventRecord>& Events() { return events; }

const DebugNode* FunctionEntryStop(const EventRecord& e)
{
    // The range must equal the function's own lines exactly; a breakpoint on part of the function
    // gives null and is matched by line range instead.
    if (e.kind != 't' || e.function == nullptr || e.file == nullptr || e.function->startNode == nullptr ||
        e.firstLine != e.function->firstLine || e.lastLine != e.function->lastLine)
        return nullptr;
    // Nodes from another file or outside the range are skipped, and the function's end node is not
    // examined.
    for (const DebugNode* n = e.function->startNode; n != nullptr && n != e.function->endNode; n = n->next)
        if ((n->kind == DK_LINE || n->kind == DK_START) && n->text == e.file->name && n->line >= e.firstLine &&
            n->line <= e.lastLine)
            return n;
    return nullptr;
}
bool EventCommandTextRunning() { return command_running; }
bool OneShotCleanupAllowed() { return cleanup_allowed; }
int LineEventError() { return line_error; }
int GetLastBkptNum() { return last_number; }

// Does not consult cleanup_allowed itself; the caller is expected to ask OneShotCleanupAllowed
// first.
void RemoveOneShotEvents()
{
    bool removed = false;
    for (auto it = events.begin(); it != events.end();) {
        if (it->user == 0) {
            it = events.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    // Replanting and telling the views happen once, and only if something was removed.
    if (removed) {
        ForceReplant();
        events_changed();
    }
}

const char* AddLineEvent(const char* text, const LocationSpec& where, int count, int user, int wholeFunction,
                         int nonStopping, int enabled)
{
    // Both error exits return this position, so the command block of a rejected event is skipped
    // with the rest of its statement.
    const char* end = FindStatementEnd(text);
    LineTarget t = resolve_lines(where, wholeFunction, nonStopping != 0 ? "WatchPoint\n" : "Breakpoint\n");
    if (!t.ok)
        return end;
    if (!silent) {
        // File, function and first line identify a line event; the last line is not compared. A
        // line given through its function and the same line given through its file make two
        // events.
        for (EventRecord& e : events)
            if (e.kind == 't' && e.file == t.file && e.function == t.function && e.firstLine == t.first) {
                updated(e, count, text);
                return text;
            }
    }
    if (!has_code(t, where.endLine != 0)) {
        line_error = 85;
        if (!silent)
            PrintError({t.file->name, ":", std::to_string(t.first), ": ", GetMessageText(85), "\n"});
        return end;
    }
    EventRecord& e = make('t', count, user, nonStopping, enabled);
    e.file = t.file;
    e.function = t.function;
    e.firstLine = t.first;
    e.lastLine = t.last;
    take_command(text, e);
    created(e, true);
    return text;
}

const char* AddAddressEvent(const char* text, const LocationSpec& where, int count, int user, int nonStopping,
                            int enabled)
{
    // The address alone identifies the event. A reload skips this search, as all the silent paths
    // do.
    if (!silent)
        for (EventRecord& e : events)
            if (e.kind == 'a' && e.key == where.address) {
                updated(e, count, text);
                return text;
            }
    EventRecord& e = make('a', count, user, nonStopping, enabled);
    e.key = where.address;
    take_command(text, e);
    created(e, true);
    return text;
}

const char* AddSymbolEvent(const char* text, const DebuggerSymbol& symbol, int count, int user, int nonStopping,
                           int enabled)
{
    text = SkipWhiteSpace(text);
    // Compared by name, so two symbols with equal values get an event each. The value kept in
    // `key` is what CheckEvents compares with the PC.
    if (!silent)
        for (EventRecord& e : events)
            if (e.kind == 's' && e.symbolName == symbol.name) {
                updated(e, count, text);
                return text;
            }
    EventRecord& e = make('s', count, user, nonStopping, enabled);
    e.key = symbol.value;
    e.symbolName = symbol.name;
    take_command(text, e);
    created(e, true);
    return text;
}

const char* AddDataEvent(const char* text, const ValueBlock& value, int count, int user, int nonStopping,
                         int enabled)
{
    // Compared by the text of the expression, so two spellings of one variable make two events.
    if (!silent)
        for (EventRecord& e : events)
            if (e.kind == 'd' && e.value && e.value->text == value.text) {
                updated(e, count, text);
                return text;
            }
    EventRecord& e = make('d', count, user, nonStopping, enabled);
    e.value = value;
    // Takes the present bytes as the baseline. With the zeros left in place, a variable that is
    // not zero would seem changed at the first test.
    e.dataCopy.assign(value.size, 0);
    if (!e.dataCopy.empty())
        ReadTargetBlock(e.dataCopy, value.address);
    take_command(text, e);
    created(e, false);
    return text;
}

const char* AddLabelEvent(const char* text, const ValueBlock& value, int count, int user, int nonStopping,
                          int enabled)
{
    // Compared by address, so two labels at one address share an event.
    if (!silent)
        for (EventRecord& e : events)
            if (e.kind == 'l' && e.value && e.value->address == value.address) {
                updated(e, count, text);
                return text;
            }
    EventRecord& e = make('l', count, user, nonStopping, enabled);
    e.value = value;
    take_command(text, e);
    created(e, false);
    return text;
}

bool HasStaticStorage(const ValueBlock& value)
{
    return value.storageClass == SC_FIX || value.storageClass == SC_FIXEXT;
}

const char* AddDataAccessEvent(const char* text, const ValueBlock& value, int count, int user, char accessKind,
                               int nonStopping, int enabled)
{
    // No equal event is looked for, so a second event on the same variable is possible;
    // CheckDataAccess then meets the one with the lower number first.
    EventRecord& e = make(accessKind, count, user, nonStopping, enabled);
    // Must be set before created(), because dataAccess() tests this field and decides how the
    // event is described and counted.
    e.eventClass = 'D';
    e.value = value;
    take_command(text, e);
    created(e, true);
    return text;
}

bool AddExpressionEvent(const char*& cursor, int count, int user, int symbolUser, int nonStopping, int enabled)
{
    const char* start = cursor;
    int error = 0;
    ValueBlock* v = xexpr(&cursor, &error, 1);
    // xexpr has moved the cursor past the expression, so this is the part it read. It is taken
    // before the command block moves the cursor further.
    const std::string expression(start, static_cast<size_t>(cursor - start));
    bool made = false;
    if (v == nullptr || error != 0 || v->storageClass == 0) {
        if (!silent)
            PrintError({GetMessageText(error != 0 ? error : 59), ": ", expression, "\n"});
    } else if (v->storageClass == SC_SYMBOL) {
        // The evaluated value carries only the symbol's name here, so the symbol itself is looked
        // up before its event is made.
        if (DebuggerSymbol* s = rensym(v->text)) {
            cursor = AddSymbolEvent(cursor, *s, count, symbolUser, nonStopping, enabled);
            made = true;
        } else if (!silent) {
            PrintError({GetMessageText(0), ": ", expression, "\n"});
        }
    } else {
        cursor = v->storageClass == SC_TLABEL ? AddLabelEvent(cursor, *v, count, user, nonStopping, enabled)
                                              : AddDataEvent(cursor, *v, count, user, nonStopping, enabled);
        made = true;
    }
    // Reached on every path. A label or data event holds its own copy of the value, so releasing
    // the block does not affect it.
    xfree(v);
    return made;
}

// The flag stays until it is set again; CheckEvents only reads it.
void SetEventTestAtSamePosition(bool same) { same_position = same; }

bool AddressEventCountedDown() { return counted_down; }

// Events are tested in number order and the first to fire ends the search. Later ones are neither
// tested nor counted down at this stop, and a change seen by a later data event waits for the next
// test. A returned pointer may refer to fired_copy, which the next hit overwrites.
EventRecord* CheckEvents(FunctionFrame* frame, DebugNode* node)
{
    counted_down = false;
    if (!same_position)
        matched_here.clear();
    // The hit stays pending after it is reported, until the next CheckDataAccess,
    // ClearDataAccessHit or a removal through rmevent or the Remove functions with a match.
    if (pending_access != 0) {
        // Reported where the access was made, in code without debug
        // information too.
        if (EventRecord* e = find_number(pending_access)) {
            // Away from the start of a line: the address after the access.
            print_access(*e, true, node == nullptr ? "at " + hex_alt(ReadCorePC(0)) : std::string());
            // Copied before the command text runs, so there is still a record to return if that
            // text removes the event.
            fired_copy = *e;
            const int number = e->number;
            run_command_text(*e);
            e = find_number(number);
            if (e == nullptr)
                return &fired_copy;
            return e;
        }
        // The event has gone since the access, so its number is forgotten and the stop is tested
        // normally.
        pending_access = 0;
    }
    EventRecord* fired = nullptr;
    for (EventRecord& e : events) {
        // Data-access events are matched by address in CheckDataAccess, not here.
        if (e.enabled == 0 || e.dataAccess())
            continue;
        bool match = false;
        switch (e.kind) {
        case 'l': match = e.value && ReadCorePC(0) == e.value->address; break;
        // Without a frame the copy is left untouched, so the change is found at the first stop
        // that has one.
        case 'd': match = frame != nullptr && data_changed(e); break;
        case 't':
            // A line range is hit at a statement or function start, once per
            // stop: not at the quit of a function (its line is none, which
            // would match every range), and not again when the run engine
            // takes the line queued at the same place without running.
            if (frame != nullptr && node != nullptr && node->kind != DK_QUIT &&
                !(same_position && std::find(matched_here.begin(), matched_here.end(), e.number) != matched_here.end())) {
                uint32_t line = node->kind == DK_ENTRY ? frame->line : node->line;
                // A breakpoint on a whole function compares addresses with its entry node, so a
                // step to another line inside the function does not match.
                const DebugNode* entry = FunctionEntryStop(e);
                match = entry != nullptr ? node->address == entry->address
                                         : line_range_matches(e, line, FindSourceFile(node->text), node->function);
                if (match)
                    matched_here.push_back(e.number);
                if (match) {
                    // Moves the frame to the statement that matched, even when the count below
                    // lets the run go on.
                    frame->line = node->line;
                    frame->column = node->column;
                    frame->endColumn = node->endColumn;
                }
            }
            break;
        default: match = ReadCorePC(0) == e.key; break;
        }
        if (!match)
            continue;
        // With a count of 3 the first two matches leave 2 and 1 and go on; the third leaves 0 and
        // fires. The test for 0 keeps the unsigned value from wrapping round.
        if (e.countLeft != 0 && --e.countLeft > 0) {
            counted_down = counted_down || e.kind == 'a' || e.kind == 's' || e.kind == 'l';
            continue;
        }
        fired = &e;
        break;
    }
    if (fired == nullptr)
        return nullptr;
    EventRecord& e = *fired;
    // In code without debug information the event is handed back as it is: no message, no command
    // text and no removal of an internal event.
    if (frame == nullptr && node == nullptr && (e.kind == 'a' || e.kind == 'l' || e.kind == 's'))
        return fired;
    // Only the outermost run prints the heading. A data change is reported for any such event, the
    // other kinds only for stopping user events.
    if (RunNesting() == 1) {
        if (e.kind == 'd') {
            std::string where = node != nullptr ? " " + node->functionName + "():" + std::to_string(node->line)
                                                : std::string("????");
            PrintText({e.value->text, GetMessageText(70), where, "\n"});
        } else if (e.user != 0 && e.nonStopping == 0) {
            std::string t = "***** breakpoint";
            if (e.kind == 'l')
                t += " " + e.value->text + " (" + hex_address(e.value->address) + ")";
            else if (e.kind == 't')
                t += line_range_text(e);
            else
                t += " at absolute address: " + hex_alt(e.key);
            PrintText({t, "\n"});
        }
    }
    const int number = e.number;
    // The command text may remove the event: what the run engine reads of
    // it afterwards is kept here.
    fired_copy = e;
    run_command_text(e);
    fired = find_number(number);
    if (fired == nullptr)
        return &fired_copy;
    // Hits are counted for non-stopping events only, and only if the event survived its command
    // text.
    if (fired->nonStopping != 0)
        ++fired->hits;
    // The full count starts again for the next round.
    fired->countLeft = static_cast<uint32_t>(fired->count);
    Ext().NotifyEventFunctions(number);
    if (fired->user == 0) {
        // Copied a second time so that the caller sees the restarted count, then the event is
        // removed. The copy is what outlives it.
        fired_copy = *fired;
        rmevent(number, 1);
        ForceReplant();
        return &fired_copy;
    }
    return fired;
}

// Called for an access, before the stop is tested: it only counts and records, while the message
// and the command text wait for CheckEvents.
const EventRecord* CheckDataAccess(uint32_t address, int access)
{
    pending_access = 0;
    for (EventRecord& e : events) {
        // A suspended event watches nothing: it must not take the access
        // from an active one on the same data.
        if (!e.dataAccess() || !e.value || e.enabled == 0)
            continue;
        // The end is exclusive: 4 bytes at 0x100 cover 0x100 to 0x103. A value of size 0 covers
        // nothing.
        if (address < e.value->address || address >= e.value->address + e.value->size)
            continue;
        // 'A' takes either access. An event of the wrong kind is passed over and the search goes
        // on to the next.
        if (e.kind == 'A' || (e.kind == 'W' && access == 2) || (e.kind == 'R' && access == 1)) {
            // With a count, the access that uses it up is the hit; the
            // count starts again from there.
            if (e.countLeft != 0 && --e.countLeft > 0)
                return nullptr;
            e.countLeft = static_cast<uint32_t>(e.count);
            if (e.nonStopping != 0)
                ++e.hits;
            // Recorded as a number and not a pointer, because the event may be removed before
            // CheckEvents reports it.
            pending_access = e.number;
            return &e;
        }
    }
    return nullptr;
}

void ClearDataAccessHit() { pending_access = 0; }

void DescribeEvent(const EventRecord& e)
{
    std::string t;
    if (e.dataAccess()) {
        t = " " + e.value->text + (e.kind == 'W' ? " (write) " : e.kind == 'R' ? " (read) " : " (access) ");
    } else {
        switch (e.kind) {
        case 't': t = line_range_text(e); break;
        case 'l': t = " " + e.value->text + " (" + hex_address(e.value->address) + ")"; break;
        case 'a': t = " at absolute address: " + hex_alt(e.key); break;
        case 's': t = " at: " + e.symbolName + " (" + hex_address(e.key) + ")"; break;
        default: t = e.value->text + " "; break;
        }
    }
    t += "  {" + e.command + "} " + (e.user != 0 ? "(user)" : "(internal)") + " (count = " + std::to_string(e.count) +
         ", left = " + std::to_string(e.countLeft) + ") " + (e.enabled != 0 ? "(on)" : "(off)");
    PrintText({t, "\n"});
}

void ListEvents(int nonStopping)
{
    // The message depends on the whole list: if there are only breakpoints, asking for watchpoints
    // prints nothing.
    if (events.empty()) {
        PrintError({GetMessageText(74), "\n"});
        return;
    }
    for (const EventRecord& e : events)
        if (e.nonStopping == (nonStopping != 0 ? 1 : 0)) {
            PrintText({"(", std::to_string(e.number), ")   "});
            DescribeEvent(e);
        }
}

// A write watchpoint on x with count 3 becomes "dwatch /C:3 /T:W x". The full count is written,
// not what is left of it, and internal events are left out.
void WriteEventsAsCommands(std::FILE* file)
{
    for (const EventRecord& e : events) {
        if (e.user == 0)
            continue;
        std::string line = std::string(e.dataAccess() ? "d" : "") + (e.nonStopping != 0 ? "watch" : "break");
        // A blank before the option: the command name must end before it.
        // The line makes the event again as it is: its count, the accesses
        // a data event takes (any is the default) and, for a line or
        // address event, its being suspended.
        if (e.count > 1)
            line += " /C:" + std::to_string(e.count);
        if (e.dataAccess() && (e.kind == 'R' || e.kind == 'W'))
            line += std::string(" /T:") + e.kind;
        if (!e.dataAccess() && e.enabled == 0)
            line += " /I";
        line += " " + location_text(e);
        if (!e.command.empty())
            line += " {" + e.command + "}";
        line += "\n";
        std::fputs(line.c_str(), file);
    }
}

void EnableEvents(int activate, int number)
{
    bool found = false;
    for (EventRecord& e : events) {
        // -1 covers user events only, while a given number can also reach an internal event.
        if (number == -1 ? e.user == 0 : e.number != number)
            continue;
        found = true;
        const uint8_t flag = activate != 0 ? 1 : 0;
        // Replanting is asked for only when the state really changes.
        if (e.enabled != flag) {
            e.enabled = flag;
            ForceReplant();
        }
    }
    if (!found && number != -1)
        PrintError({GetMessageText(73), "\n"});
    events_changed();
}

int CountActiveEvents()
{
    int code = 0, data = 0;
    for (const EventRecord& e : events) {
        if (e.enabled == 0)
            continue;
        // A data-change event belongs to no code address, so it is counted with the data-access
        // events.
        if (e.kind == 'd' || e.dataAccess())
            ++data;
        else
            ++code;
    }
    Target().ShowCodeEventCount(code, data);
    return code + data;
}

int rmevent(int number, int complain)
{
    // Dropped whichever event goes, because insert_new gives freed numbers out again and a stale
    // one could name a different event.
    pending_access = 0;
    if (number == -1) {
        if (events.empty() && complain != 0)
            PrintError({GetMessageText(74), "\n"});
        // Clears internal events as well, unlike -1 in EnableEvents.
        events.clear();
        ForceReplant();
        return events_changed();
    }
    for (auto it = events.begin(); it != events.end(); ++it)
        if (it->number == number) {
            remove_event(it);
            ForceReplant();
            return CountActiveEvents();
        }
    if (complain != 0)
        PrintError({GetMessageText(73), "\n"});
    return CountActiveEvents();
}

namespace {
// Shared by the Remove functions below: erases all matches in one pass, then replants and tells
// the views once. Without a match nothing is touched and the result is false.
template <typename Match>
bool remove_matching(Match match)
{
    bool removed = false;
    for (auto it = events.begin(); it != events.end();) {
        if (match(*it)) {
            it = events.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    if (removed) {
        pending_access = 0;
        ForceReplant();
        events_changed();
    }
    return removed;
}
}  // namespace

bool RemoveAddressEvents(uint32_t address)
{
    return remove_matching([&](const EventRecord& e) { return e.kind == 'a' && e.key == address; });
}

// The text must equal the one stored at creation, character for character.
bool RemoveDataEvents(const std::string& expression)
{
    return remove_matching([&](const EventRecord& e) { return e.kind == 'd' && e.value && e.value->text == expression; });
}

bool RemoveLabelEvents(uint32_t address)
{
    return remove_matching(
        [&](const EventRecord& e) { return e.kind == 'l' && e.value && e.value->address == address; });
}

bool RemoveSymbolEvents(const std::string& name)
{
    return remove_matching([&](const EventRecord& e) { return e.kind == 's' && e.symbolName == name; });
}

bool RemoveLineEvents(const LocationSpec& where)
{
    // Used to check the location and find its file and function; a location that fails has its
    // error printed and removes nothing.
    LineTarget t = resolve_lines(where, 1, "Event \n");
    if (!t.ok)
        return false;
    const uint32_t line = where.line;
    return remove_matching(
        [&](const EventRecord& e) { return e.kind == 't' && line_range_matches(e, line, t.file, t.function); });
}

// Does not replant or tell the views, unlike rmevent with -1.
void ResetEvents()
{
    events.clear();
    kept.clear();
    last_number = 0;
    line_error = 0;
    command_running = false;
    cleanup_allowed = true;
    pending_access = 0;
    silent = false;
}

// Must run while the old tables still exist, since location_text reads names through the events'
// file and function pointers. The list itself is left as it is.
void SaveEventsAsText()
{
    kept.clear();
    for (const EventRecord& e : events) {
        if (e.user == 0)
            continue;
        KeptEvent k;
        k.accessKind = e.dataAccess() ? e.kind : 0;
        k.enabled = e.enabled;
        k.nonStopping = e.nonStopping;
        // The full count is kept and not the rest of it, so a countdown starts afresh after the
        // reload.
        k.count = e.count;
        k.text = location_text(e);
        if (!e.command.empty())
            k.text += " {" + e.command + "}";
        k.text += ";";
        kept.push_back(std::move(k));
    }
}

void RestoreEventsFromText()
{
    // With `silent` set the Add functions skip their search for an equal event, so an event still
    // in the list would be doubled.
    silent = true;
    for (const KeptEvent& k : kept) {
        // Only the low 16 bits are used, read as a signed number; counts from 1 to 32767 come back
        // unchanged.
        const int count = static_cast<int16_t>(k.count & 0xFFFF);
        LocationSpec where;
        const char* rest = ParseLocation(k.text.c_str(), where);
        if (!where.present)
            continue;
        if (IsCodeLocation(where)) {
            // If the file, function or line no longer exists in the new program, the event is
            // dropped without a message.
            AddLineEvent(rest, where, count, 1, 1, k.nonStopping, k.enabled);
            continue;
        }
        if (where.addressGiven) {
            AddAddressEvent(rest, where, count, 1, k.nonStopping, k.enabled);
            continue;
        }
        // The expression is read again from the start of the text, not from where ParseLocation
        // stopped.
        const char* at = k.text.c_str();
        if (k.accessKind != 0) {
            // A data-access event comes back as one, of the same accesses,
            // while its variable is still a static one.
            int error = 0;
            ValueBlock* v = xexpr(&at, &error, 1);
            if (v != nullptr && error == 0 && HasStaticStorage(*v))
                AddDataAccessEvent(at, *v, count, 1, k.accessKind, k.nonStopping, k.enabled);
            xfree(v);
            continue;
        }
        // Both user flags are 1 because only user events were kept.
        AddExpressionEvent(at, count, 1, 1, k.nonStopping, k.enabled);
    }
    // Cleared before the single notice that makes up for those created() held back.
    silent = false;
    events_changed();
}
