/*
 * Carries out the commands that set, list, switch and delete events, that delete monitors, and
 * that activate or deactivate functions. Each handler passes its arguments to a shared routine,
 * with a flag telling stopping from non-stopping events or activation from deactivation. The
 * routines read options first, then walk a comma-separated list, moving one text pointer past each
 * argument and returning it as the text still to be run. Arguments are parsed as a location where
 * that fits and otherwise as an expression, whose value block must be given back with xfree.
 */
#include "debugger/kernel/event_commands.h"

#include <cctype>
#include <cstring>
#include <string>

#include "debugger/kernel/command_table.h"
#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/events.h"
#include "debugger/kernel/expression.h"
#include "debugger/kernel/format.h"
#include "debugger/kernel/frames.h"
#include "debugger/kernel/locations.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/monitors.h"
#include "debugger/kernel/number_text.h"
#include "debugger/kernel/options.h"
#include "debugger/kernel/program_lookups.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/services.h"
#include "debugger/kernel/text_fragments.h"

namespace {

// What the options leave when none is given: an active event, count 0 and access type 'A'.
struct EventOptions {
    bool activate = false, suspend = false, firstLine = false, inactive = false;
    int count = 0;
    char type = 'A';
};

// The end of an option's letter group.
bool group_end(char c)
{
    return c == '\0' || static_cast<unsigned char>(c) <= ' ' || c == 0x7F || c == ':' || c == ';';
}

// The option groups of the event commands; false when one ended the command.
bool read_event_options(const char*& text, const char* known, EventOptions& o)
{
    const char* at = SkipWhiteSpace(text);
    // Text that StartsHostPath accepts is not read as options but left for the argument parser.
    while (*at == '/' && !StartsHostPath(at)) {
        ++at;
        while (!group_end(*at)) {
            const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(*at)));
            if (std::strchr(known, c) == nullptr) {
                PrintError({"Unknown Option ", at, "\n"});
                text = EmptyText();
                return false;
            }
            if (c == 'C' || c == 'T') {
                if (at[1] != ':') {
                    PrintError({"Wrong option ", at, "\n"});
                    text = EmptyText();
                    return false;
                }
                at += 2;
                if (c == 'C') {
                    int16_t n = 0;
                    at += ParseShortNumber(at, std::strlen(at), n, 10);
                    o.count = n;
                } else {
                    const char t = static_cast<char>(std::toupper(static_cast<unsigned char>(*at)));
                    // Another letter leaves the type unchanged and is not skipped, so the loop
                    // reads it as an option of its own: "/t:x" ends in "Unknown Option".
                    if (t == 'A' || t == 'R' || t == 'W') {
                        o.type = t;
                        ++at;
                    }
                }
                continue;
            }
            if (c == 'A')
                o.activate = true;
            else if (c == 'S')
                o.suspend = true;
            else if (c == 'E')
                o.firstLine = true;
            else if (c == 'I')
                o.inactive = true;
            ++at;
        }
        at = SkipWhiteSpace(at);
    }
    text = at;
    return true;
}

// "/A" and "/S": event numbers separated by ",", or "*".
const char* enable_listed(const char* at, bool activate)
{
    at = SkipWhiteSpace(at);
    if (*at == '*') {
        EnableEvents(activate ? 1 : 0, -1);
        return SkipWhiteSpace(at + 1);
    }
    for (;;) {
        at = SkipWhiteSpace(at);
        if (!std::isdigit(static_cast<unsigned char>(*at))) {
            PrintError({GetMessageText(32), "for: ", activate ? " Break/Watch activate " : " Break/Watch suspend", "\n"});
            return FindStatementEnd(at);
        }
        int32_t n = 0;
        at += ParseLongNumber(at, std::strlen(at), n, 10);
        EnableEvents(activate ? 1 : 0, n);
        at = SkipWhiteSpace(at);
        if (*at != ',')
            return at;
        ++at;
    }
}

bool at_end(const char* at)
{
    at = SkipWhiteSpace(at);
    return *at == '\0' || *at == ';' || *at == '\n' || *at == '\r';
}

// The next destination after a "," (true), or the end of the list.
bool next_destination(const char*& at)
{
    at = SkipWhiteSpace(at);
    if (*at != ',')
        return false;
    ++at;
    return true;
}

// Each destination is sorted into one of three kinds: a code location or bare number becomes a
// line event, an address an address event, and the rest an expression event. A failure ends the
// list, and events already set for earlier destinations are not taken back.
const char* break_or_watch(const char* text, int user, int nonStopping)
{
    EventOptions o;
    if (!read_event_options(text, "ASEIC", o))
        return EmptyText();
    // With these options the text holds event numbers, not destinations. Activation wins if both
    // are given.
    if (o.activate || o.suspend)
        return enable_listed(text, o.activate);
    if (at_end(text)) {
        SetNoRefresh();
        ListEvents(nonStopping);
        return text;
    }
    const int enabled = o.inactive ? 0 : 1;
    const int whole = o.firstLine ? 0 : 1;
    const char* at = text;
    do {
        at = SkipWhiteSpace(at);
        LocationSpec where;
        const char* rest = ParseLocationArgument(at, where);
        NameAsFunction(where, rest);
        if (IsCodeLocation(where) || IsBareNumber(where)) {
            at = AddLineEvent(rest, where, o.count, user, whole, nonStopping, enabled);
            if (LineEventError() != 0)
                return at;
        } else if (where.present && where.addressGiven) {
            at = AddAddressEvent(rest, where, o.count, user, nonStopping, enabled);
        } else if (!AddExpressionEvent(at, o.count, user, user, nonStopping, enabled)) {
            // An expression starts again from `at`, because `rest` is only where the location
            // parser stopped.
            return EmptyText();
        }
    } while (next_destination(at));
    return at;
}

// Like break_or_watch, but each argument is an expression that must name storage. The value block
// is needed until AddDataAccessEvent returns, and every way out of the loop body hands it to
// xfree.
const char* data_break_or_watch(const char* text, int nonStopping)
{
    EventOptions o;
    if (!read_event_options(text, "ASCT", o))
        return EmptyText();
    // Tested before the activate and suspend options, so "/a" without a number lists the events
    // here, while break_or_watch reports a missing number.
    if (at_end(text)) {
        SetNoRefresh();
        ListEvents(nonStopping);
        return text;
    }
    if (o.activate || o.suspend)
        return enable_listed(text, o.activate);
    const char* at = text;
    do {
        at = SkipWhiteSpace(at);
        int error = 0;
        ValueBlock* v = xexpr(&at, &error, 1);
        if (v == nullptr || error != 0) {
            PrintError({"Incorrect argument for Variable break\n"});
            xfree(v);
            return EmptyText();
        }
        // A variable on the stack has no address that holds once its function returns, so only
        // static storage can be watched.
        if (!HasStaticStorage(*v)) {
            PrintError({"Illegal argument for Variable break (dynamic allocation)\n"});
            xfree(v);
            return EmptyText();
        }
        at = AddDataAccessEvent(at, *v, o.count, 1, o.type, nonStopping, 1);
        xfree(v);
    } while (next_destination(at));
    return at;
}

// Compares record pointers, not names, so functions of the same name in different files are kept
// apart.
bool on_frame_stack(const FunctionRecord* f)
{
    for (FunctionFrame* frame = InnermostFrame(0); frame != nullptr; frame = frame->next)
        if (frame->function == f)
            return true;
    return false;
}

// A function with a frame on the stack cannot be deactivated: a message is printed and its record
// stays as it was. Activation has no such limit.
void set_active(FunctionRecord& f, uint8_t value)
{
    if (value == 0 && on_frame_stack(&f)) {
        PrintText({f.name, "(): ", GetMessageText(86), "\n"});
        return;
    }
    f.active = value;
    // The function's planted mark is cleared along with the forced replant, even when the value
    // was already the one asked for.
    f.linesPlanted = 0;
    ForceReplant();
}

// A name that is unknown or no function gets a message and the list goes on, unlike in
// break_or_watch, where a failed destination ends it.
const char* activate_functions(const char* text, uint8_t value)
{
    const char* at = SkipWhiteSpace(text);
    if (*at == '\0' || *at == ';') {
        PrintText({"Missing function for activate \n"});
        return at;
    }
    if (*at == '*') {
        for (SourceFileRecord* file = Tables().files; file != nullptr; file = file->next)
            for (FunctionRecord* f = file->functions; f != nullptr; f = f->next)
                if (!f->name.empty() && f->name[0] != '.')
                    set_active(*f, value);
        return SkipWhiteSpace(at + 1);
    }
    do {
        LocationSpec where;
        const char* rest = ParseLocationArgument(at, where);
        if (where.present && !where.functionName) {
            PrintText({GetMessageText(32), ": ", where.name.value_or(where.text), "\n"});
        } else if (where.present) {
            FunctionRecord* f = FindFunctionByName(*where.functionName, nullptr);
            if (f == nullptr)
                PrintText({*where.functionName, "(): ", GetMessageText(76), "\n"});
            else
                set_active(*f, value);
        }
        at = rest;
    } while (next_destination(at));
    return at;
}

// One argument of `del` for events.
bool delete_event_argument(const char*& at)
{
    at = SkipWhiteSpace(at);
    if (at_end(at))
        return false;
    const char* start = at;
    LocationSpec where;
    const char* rest = ParseLocationArgument(at, where);
    NameAsFunction(where, rest);
    if (IsBareNumber(where)) {
        rmevent(static_cast<int>(where.line), 1);
        at = rest;
    } else if (IsCodeLocation(where)) {
        at = rest;
        if (!RemoveLineEvents(where))
            PrintText({"Unknown Code Event: ", std::string(start, static_cast<size_t>(rest - start)), "\n"});
    } else if (where.addressGiven) {
        at = rest;
        if (!RemoveAddressEvents(where.address))
            PrintText({"Unknown Absolute Event: ", std::string(start, static_cast<size_t>(rest - start)), "\n"});
    } else {
        int error = 0;
        ValueBlock* v = xexpr(&at, &error, 1);
        // Copied now, because the failure path moves `at` to the statement's end before returning.
        std::string expression(start, static_cast<size_t>(at - start));
        // Storage class 0 is refused along with real errors. If the evaluator gave no error
        // number, message 59 is used.
        if (v == nullptr || error != 0 || v->storageClass == 0) {
            PrintError({GetMessageText(error != 0 ? error : 59), ": ", expression, "\n"});
            xfree(v);
            at = FindStatementEnd(at);
            return false;
        }
        // The storage class picks the search key: symbols and data are found by their text, labels
        // by their address.
        if (v->storageClass == SC_SYMBOL) {
            if (!RemoveSymbolEvents(v->text))
                PrintText({"Unknown Symbol Event: ", expression, "\n"});
        } else if (v->storageClass == SC_TLABEL) {
            if (!RemoveLabelEvents(v->address))
                PrintText({"Unknown Label Event: ", expression, "\n"});
        } else if (!RemoveDataEvents(v->text)) {
            PrintText({"Unknown Data Event: ", expression, "\n"});
        }
        xfree(v);
    }
    return true;
}

// One argument of `del /m` or `del /r`.
bool delete_monitor_argument(const char*& at, bool realTime)
{
    at = SkipWhiteSpace(at);
    if (at_end(at))
        return false;
    const char* start = at;
    int error = 0;
    ValueBlock* v = xexpr(&at, &error, 1);
    std::string expression(start, static_cast<size_t>(at - start));
    // Error 53 is let through for a register-held variable, since a monitor is looked up by its
    // text and the value is not needed.
    if (v != nullptr && (error == 0 || (error == 53 && IsRegisterHeldClass(v->storageClass)))) {
        bool removed = realTime ? false : RemoveMonitorByText(v->text) != 0;
        if (!removed)
            PrintText({realTime ? " Unknown Real Time Monitor: " : " Unknown Monitor: ", expression, "\n"});
        xfree(v);
        return true;
    }
    xfree(v);
    at = FindStatementEnd(at);
    PrintError({GetMessageText(error), ": ", expression, "\n"});
    return false;
}

}  // namespace

const char* HandleActivCommand(const char* rest, int) { return activate_functions(rest, 1); }
const char* HandleDeactCommand(const char* rest, int) { return activate_functions(rest, 0); }
const char* HandleBreakCommand(const char* rest, int userFlag) { return break_or_watch(rest, userFlag, 0); }
const char* HandleWatchCommand(const char* rest, int userFlag) { return break_or_watch(rest, userFlag, 1); }
const char* HandleDbreakCommand(const char* rest, int) { return data_break_or_watch(rest, 0); }
const char* HandleDwatchCommand(const char* rest, int) { return data_break_or_watch(rest, 1); }

const char* HandleDeleteCommand(const char* rest, int)
{
    OptionSet options;
    if (!ReadOptions(rest, "EMR", options, "Unknown Option "))
        return EmptyText();
    // Events are the default when none of the three letters is given.
    const char what = options.last_of("EMR") == 0 ? 'E' : options.last_of("EMR");
    const char* at = SkipWhiteSpace(rest);
    // Asked for before the arguments are read, so a replant follows even if no event is removed.
    if (what == 'E')
        ForceReplant();
    // "*" passes -1, meaning all, to the removal routine of the chosen kind and ends the command
    // without reading a list.
    if (*at == '*') {
        if (what == 'E')
            rmevent(-1, 1);
        else if (what == 'M')
            RemoveMonitor(-1);
        else
            Views().FreeRealTimeMonitors(-1);
        return SkipWhiteSpace(at + 1);
    }
    do {
        bool more = what == 'E' ? delete_event_argument(at) : delete_monitor_argument(at, what == 'R');
        if (!more)
            break;
    } while (next_destination(at));
    // One update after the whole list instead of one for each monitor; it also runs when the list
    // broke off at a bad argument, as earlier monitors may be gone.
    if (what == 'M')
        UpdateDataViews();
    return at;
}
