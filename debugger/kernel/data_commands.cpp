/*
 * Runs the commands that evaluate, watch, assign, print, dump and fill target data. Where a
 * command has options, WalkOptions moves the text past them first; then the expressions behind
 * them go through evaluate, which moves the same text pointer on, and the results reach the value
 * printer, the monitor list or the memory routines. What remains of the text is returned to the
 * caller, while many failures return EmptyText() and so drop the rest of the line. Eval, monit and
 * update finish their work with UpdateDataViews, fill and mm with UpdateAllMemoryWindows.
 */
#include "debugger/kernel/data_commands.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <string>

#include "debugger/kernel/command_table.h"
#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/descriptions.h"
#include "debugger/kernel/expression.h"
#include "debugger/kernel/listing.h"
#include "debugger/kernel/memory_dump.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/monitors.h"
#include "debugger/kernel/number_text.h"
#include "debugger/kernel/options.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/services.h"
#include "debugger/kernel/string_routines.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/kernel/text_fragments.h"
#include "debugger/kernel/type_table.h"
#include "debugger/kernel/typed_values.h"
#include "debugger/kernel/value_display.h"

namespace {

// Ties a block from xexpr to xfree, so that the early returns and continues in the handlers cannot
// leak it.
struct FreeValue {
    void operator()(ValueBlock* v) const { xfree(v); }
};
using Value = std::unique_ptr<ValueBlock, FreeValue>;

// Moves the text pointer past what xexpr consumed and sets error. Callers read the block's text
// and storage class even after an error, so they count on a block coming back in that case too.
Value evaluate(const char*& at, int& error, bool reading)
{
    return Value(xexpr(&at, &error, reading ? 1 : 0));
}

// The end of the expression that starts at the text: the comma that ends
// it in a list (outside brackets, parentheses and quotes), a ";", the end
// of the line.
const char* expression_end(const char* text)
{
    // Depth and quote decide whether a comma separates expressions: in "f(a,b),c" the first comma
    // is met at depth 1 and passed over, the second at depth 0 ends the expression.
    int depth = 0;
    char quote = 0;
    const char* at = text;
    for (; *at != '\0' && *at != '\n'; ++at) {
        if (quote != 0) {
            // A backslash takes the next character with it, so an escaped quote does not close the
            // literal. The check for NUL keeps the scan from stepping over the end of the text.
            if (*at == '\\' && at[1] != '\0')
                ++at;
            else if (*at == quote)
                quote = 0;
        } else if (*at == '"' || *at == '\'') {
            quote = *at;
        } else if (*at == '(' || *at == '[' || *at == '{') {
            // The kinds of bracket share one counter; whether an opening one matches its closing
            // one is not checked here.
            ++depth;
        } else if ((*at == ')' || *at == ']' || *at == '}') && depth > 0) {
            // A closing bracket without an opening one leaves the depth at 0, so a comma after it
            // still ends the expression.
            --depth;
        } else if (depth == 0 && (*at == ',' || *at == ';')) {
            break;
        }
    }
    return at;
}

std::string_view trimmed(std::string_view text)
{
    // Compared as unsigned, so that bytes from 0x80 up are kept and not taken for control
    // characters.
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return text;
}

// Error 53 of a variable held in a register is no error for eval and monit.
bool failed(int error, const ValueBlock& v) { return error != 0 && !(error == 53 && IsRegisterHeldClass(v.storageClass)); }

bool is_aggregate_or_array(uint32_t type)
{
    // Level 0 is the outermost derivation, so a pointer to an array does not count as an array
    // here.
    return type == TYPE_STRUCT || type == TYPE_UNION || DerivationLevel(type, 0) == LEVEL_ARRAY;
}

// An unsigned 32-bit value of an evaluation (doubles truncated).
uint32_t unsigned_value(const ValueBlock& v)
{
    return static_cast<uint32_t>(v.integerValue());
}

// A letter of the set in either case, stored in lower case.
bool format_letter(char upper, const char* set, char& letter)
{
    if (std::strchr(set, upper) == nullptr)
        return false;
    // The letter is written only on a match; otherwise the caller's earlier choice or default
    // stays.
    letter = static_cast<char>(std::tolower(static_cast<unsigned char>(upper)));
    return true;
}

}  // namespace

const char* HandleEvalCommand(const char* rest, int)
{
    char letter = ' ';
    int unit = 0;
    bool ok = WalkOptions(rest, [&](char c, const char*& at) {
        if (format_letter(c, "DBHUSOCXQ", letter)) {
            ++at;
            return true;
        }
        if (c == 'F') {
            // The form is F, a colon and a unit letter. at[2] is read only after the colon was
            // found, so the look ahead does not pass the end of the text.
            if (at[1] != ':') {
                PrintText({" Wrong option ", at});
                return false;
            }
            char u = static_cast<char>(std::toupper(static_cast<unsigned char>(at[2])));
            if (u != 'B' && u != 'W' && u != 'L') {
                PrintText({"Wrong Format for /F: ", at + 2});
                return false;
            }
            unit = u == 'B' ? 1 : u == 'W' ? 2 : 4;
            // Steps over all three characters of the option: "F:W" sets unit 2 and leaves the
            // pointer behind the W.
            at += 3;
            return true;
        }
        PrintUnknownOption("Unknown Option ", at);
        return false;
    });
    if (!ok)
        return EmptyText();
    // format_letter stored lower case, but eval hands these two to putresult as capitals, whereas
    // mess passes its c and s in lower case. The two spellings must not be merged without looking
    // at putresult.
    if (letter == 'c')
        letter = 'C';
    else if (letter == 's')
        letter = 'S';
    const char* at = rest;
    for (;;) {
        at = SkipWhiteSpace(at);
        // Kept because evaluate moves the pointer; the error branch needs the start to find the
        // expression's own end and to quote it.
        const char* start = at;
        int error = 0;
        Value v = evaluate(at, error, true);
        DebuggerSymbol* symbol = nullptr;
        if (failed(error, *v)) {
            // An expression that failed may still be the name of a debugger symbol. A hit turns
            // the failure into a symbol value, and only a miss is reported.
            symbol = rensym(v->text);
            if (symbol == nullptr) {
                // Said for that expression; the list goes on after it.
                const char* end = expression_end(start);
                PrintError({GetMessageText(error), ": ", trimmed(std::string_view(start, end - start)), "\n"});
                // Only a comma lets the list go on. At a semicolon the text from there is
                // returned, so the next statement remains for the caller; at the end of the line
                // nothing is left.
                if (*end != ',') {
                    UpdateDataViews();
                    return *end == ';' ? end : EmptyText();
                }
                at = end + 1;
                continue;
            }
        }
        // The expression has been evaluated by now, so the quiet option suppresses the printing
        // only.
        if (letter == 'q' || v->storageClass == 127) {
            // nothing printed
        } else if (symbol != nullptr) {
            const uint32_t address = symbol->value;
            // The block still carries the state of the failed evaluation. It is reset to a plain
            // number, and the cases below set the type and value to match.
            v->storageClass = 0;
            v->count = 0;
            v->descriptor = TypeDescriptor{};
            // With /F the symbol's value is an address to read from. With unit 0, the default, the
            // value itself is shown: a symbol of 0x1000 prints 0x1000, with /F:B the byte stored
            // there.
            switch (unit) {
            case 1:
                v->type = TYPE_UCHAR;
                v->value.integer = ReadTargetByte(address);
                PrintText({"    [", v->text, "].b = "});
                break;
            case 2:
                v->type = TYPE_USHORT;
                v->value.integer = ReadTargetWord(address);
                PrintText({"    [", v->text, "].w = "});
                break;
            case 4:
                v->type = TYPE_ULONG;
                v->value.integer = static_cast<int32_t>(ReadTargetLong(address));
                PrintText({"    [", v->text, "].l = "});
                break;
            default:
                v->type = TYPE_ULONG;
                v->value.integer = static_cast<int32_t>(address);
                PrintText({"    ", v->text, " = "});
                break;
            }
            putresult(*v, letter);
            PrintText({"\n"});
        } else {
            PrintNamedValue(*v, letter);
        }
        at = SkipWhiteSpace(at);
        if (*at != ',')
            break;
        ++at;
    }
    UpdateDataViews();
    return at;
}

const char* HandleMonitCommand(const char* rest, int)
{
    char letter = ' ';
    // Unlike eval, monit knows neither the quiet option nor /F.
    bool ok = WalkOptions(rest, [&](char c, const char*& at) {
        if (format_letter(c, "DBUXSOC", letter)) {
            ++at;
            return true;
        }
        PrintUnknownOption("Unknown Option ", at);
        return false;
    });
    if (!ok)
        return EmptyText();
    const char* at = rest;
    for (;;) {
        at = SkipWhiteSpace(at);
        int error = 0;
        // This is the one evaluation here that passes false for reading; the block goes to
        // AddMonitor instead of being printed.
        Value v = evaluate(at, error, false);
        if (failed(error, *v)) {
            // A failure ends the whole list, where eval would go on after the comma. Monitors
            // added before it stay, and the text from the end of the statement is returned.
            at = FindStatementEnd(at);
            PrintError({GetMessageText(error), ": ", v->text, "\n"});
            break;
        }
        AddMonitor(*v, letter);
        at = SkipWhiteSpace(at);
        if (*at != ',')
            break;
        ++at;
    }
    UpdateDataViews();
    return at;
}

namespace {

// Asks the user for a line (the kernel has no console: an empty line).
std::string ask(const char* left, const char* right)
{
    Frame().LeftStatus(left);
    Frame().RightStatus(right);
    char line[82];
    // One byte less than the buffer is offered, and the length is capped again below, so the
    // string is never built from beyond the buffer.
    size_t n = ReadInputLine(std::span<char>(line, 81));
    Frame().LeftStatus("");
    Frame().RightStatus("");
    std::string text(line, std::min(n, sizeof line - 1));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// The description of an update's target for its report line.
std::string target_description(const ValueBlock& target)
{
    if (target.storageClass == SC_KIVVAR)
        return target.text;
    // For a register the address field holds the register number, not a place in memory;
    // HandleUpdateCommand writes it by the same number.
    if (target.storageClass == SC_PROCREG)
        return "machine register " + std::string(GetRegisterName(static_cast<int>(target.address)));
    // The linked variable describes the target only when both have the same type. Otherwise the
    // text of the expression names it.
    if (target.link != nullptr && target.link->type == target.type)
        return DescribeVariable(*target.link);
    return target.text;
}

}  // namespace

const char* HandleUpdateCommand(const char* rest, int)
{
    const char* at = rest;
    int error = 0;
    // Makes the evaluation of the left side end in front of the "=", which is then skipped here.
    // It must be switched off again before the right side is evaluated.
    SetStopAtAssignment(true);
    Value target = evaluate(at, error, true);
    SetStopAtAssignment(false);
    at = SkipWhiteSpace(at);
    if (*at == '=')
        at = SkipWhiteSpace(at + 1);
    // Tested before the plain "?", because "?s" begins with the same character but asks for a
    // string and not for an expression.
    const bool ask_string = at[0] == '?' && (at[1] == 's' || at[1] == 'S');
    const bool string_form = ask_string || *at == '"';
    const bool ask_expression = !ask_string && *at == '?';
    // A string needs a target of string type. Any other value needs a target with a storage class,
    // so not a mere computed number, and one that is no structure, union or array.
    if (error == 0) {
        if (string_form && !IsStringType(target->type))
            error = 55;
        else if (!string_form && (target->storageClass == 0 || is_aggregate_or_array(target->type)))
            error = 61;
    }
    if (error != 0) {
        PrintError({GetMessageText(error), ": ", target->text, "\n"});
        return EmptyText();
    }
    if (string_form) {
        // An array is overwritten in place, a pointer at the place it points to: an array at
        // 0x1000 is written from 0x1000, a pointer at 0x1000 holding 0x2000 from 0x2000.
        uint32_t address = DerivationLevel(target->type, 0) == LEVEL_ARRAY ? target->address
                                                                            : static_cast<uint32_t>(target->value.integer);
        // Takes string parts until something else follows, each written behind the one before:
        // "ab","c" puts three bytes at offsets 0 to 2. No closing zero is added.
        for (;;) {
            std::string bytes;
            if (*at == '"') {
                const char* p = at + 1;
                for (; *p != '\0' && *p != '"'; ++p) {
                    // The loop still steps p on after this, so ParseEscape has to leave p on the
                    // last character of the escape.
                    if (*p == '\\')
                        bytes += static_cast<char>(ParseEscape(p));
                    else
                        bytes += *p;
                }
                // A missing closing quote is accepted; the pointer then stays on the NUL.
                at = *p == '"' ? p + 1 : p;
            } else if (at[0] == '?' && (at[1] == 's' || at[1] == 'S')) {
                bytes = ask("WAITING", "Enter String");
                at += 2;
            } else {
                break;
            }
            WriteTargetBlock(address, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
            address += static_cast<uint32_t>(bytes.size());
            at = SkipWhiteSpace(at);
            if (*at == ',')
                at = SkipWhiteSpace(at + 1);
        }
        UpdateDataViews();
        return at;
    }
    std::string asked;
    const char* source = at;
    if (ask_expression) {
        asked = ask("WAITING ", "Enter Expression");
        source = asked.c_str();
        // The answer is parsed from its own buffer, so the command text moves only past the "?".
        // Taking value_end as the position would return a pointer into the local string.
        at += 1;
    }
    const char* value_end = source;
    Value value = evaluate(value_end, error, true);
    if (!ask_expression)
        at = value_end;
    // The target is untouched at this point, because nothing is written before the right side has
    // evaluated without error.
    if (error != 0) {
        PrintError({GetMessageText(error), ": ", value->text, "\n"});
        UpdateDataViews();
        return at;
    }
    switch (target->storageClass) {
    case SC_PROCREG: {
        // Read before the write, because the refresh must be told whether the write moved the
        // program counter, page included.
        uint32_t pc = ReadPagedPC();
        SetRegisterChecked(static_cast<int>(target->address), unsigned_value(*value));
        RefreshAfterRegisterWrite(ReadPagedPC() != pc ? 1 : 0);
        break;
    }
    case SC_KIVREG:
        break;
    case SC_KIVVAR:
        // The symbol is looked up with a leading dot, which the target's text does not carry.
        if (DebuggerSymbol* s = rensym("." + target->text))
            s->value = unsigned_value(*value);
        break;
    default: {
        // Converts only when the two sides differ in kind: 3 for a floating target becomes 3.0,
        // and 3.7 for an integer target becomes 3.
        ValueSlot slot = value->value;
        const bool target_floating = DerivationLevel(target->type, 0) == LEVEL_NONE && target->type > 34 &&
                                     target->type <= TYPE_LONG_DOUBLE;
        if (target_floating && !value->floating())
            slot.real = static_cast<double>(value->value.integer);
        else if (!target_floating && value->floating())
            slot.integer = TruncatedInteger(value->value.real);
        // The count from before the write shows afterwards whether a failed write has already
        // printed its reason.
        const uint32_t errors = ErrorsReported();
        if (!WriteTypedValue(slot, target->address, target->type, target->storageClass, target->descriptor)) {
            // Not written: the target layer said why, else it is said here;
            // the line of a write is never shown for it.
            if (ErrorsReported() == errors)
                PrintError({"not written: ", target->text, "\n"});
            UpdateDataViews();
            return at;
        }
        value->value = slot;
        break;
    }
    }
    PrintText({"    ", target_description(*target), " = "});
    // The target was evaluated before the write, so its block still supplies the old value for the
    // left of the arrow.
    putresult(*target, 0);
    PrintText({" => "});
    // The new value as the target's type shows it.
    ValueBlock shown = *value;
    shown.type = target->type;
    shown.descriptor = target->descriptor;
    shown.pointerInfo = target->pointerInfo;
    shown.storageClass = target->storageClass;
    shown.address = target->address;
    shown.count = 0;
    const bool target_floating = shown.floating();
    if (target_floating && !value->floating())
        shown.value.real = static_cast<double>(value->value.integer);
    else if (!target_floating && value->floating())
        shown.value.integer = TruncatedInteger(value->value.real);
    // Passes the value through the target's access type, so that the line shows what the target
    // holds and not what was typed. Derived types such as pointers are left as they are.
    if (DerivationLevel(shown.type, 0) == LEVEL_NONE)
        shown.value = StoredTypedValue(shown.value, AccessTypeOf(shown.type));
    putresult(shown, 0);
    PrintText({"\n"});
    UpdateDataViews();
    return at;
}

const char* HandleMessCommand(const char* rest, int)
{
    const char* at = SkipWhiteSpace(rest);
    if (*at != '"') {
        PrintError({"Missing \" "});
        return EmptyText();
    }
    const char* format = at + 1;
    const char* end = format;
    // A quote behind a backslash belongs to the format. Without a closing quote the format runs to
    // the end of the text and no arguments are left.
    while (*end != '\0' && !(*end == '"' && end[-1] != '\\'))
        ++end;
    const char* args = *end == '"' ? end + 1 : end;
    std::string run;
    // Literal text is collected in run and must go out before a value is printed, or the output
    // would change its order.
    auto flush = [&] {
        if (!run.empty())
            FormattedOutputSink(nullptr, run.data(), run.size());
        run.clear();
    };
    for (const char* f = format; f < end; ++f) {
        if (*f == '\\') {
            char c = static_cast<char>(ParseEscape(f));
            run += c;
            flush();
            continue;
        }
        // A percent sign as the last character of the format has no conversion and is printed as
        // it stands.
        if (*f != '%' || f + 1 >= end) {
            run += *f;
            continue;
        }
        const char conversion = f[1];
        ++f;
        if (conversion == '%') {
            run += '%';
            continue;
        }
        // An unknown conversion loses its percent sign and takes no argument: "%z" prints "z".
        if (std::strchr("bcdhosux", conversion) == nullptr || conversion == '\0') {
            run += conversion;
            continue;
        }
        flush();
        int error = 0;
        args = SkipWhiteSpace(args);
        // Skips the comma between the format and the first argument. The comma behind each value
        // is taken after printing, so the returned text does not begin with it.
        if (*args == ',')
            args = SkipWhiteSpace(args + 1);
        Value v = evaluate(args, error, true);
        if (error != 0) {
            PrintError({"\n", GetMessageText(error), "\n"});
            // The rest of the format is not printed after a failed argument.
            break;
        }
        putresult(*v, conversion);
        args = SkipWhiteSpace(args);
        if (*args == ',')
            ++args;
    }
    flush();
    return args;
}

namespace {

// An option group letter of dump, fill and mm: the unit size.
bool unit_letter(char c, int& unit)
{
    // An unknown letter leaves the unit alone, so the callers' default of 1 holds.
    switch (c) {
    case 'B': unit = 1; return true;
    case 'W': unit = 2; return true;
    case 'L': unit = 4; return true;
    default: return false;
    }
}

// Reads one value of a memory command; false on an evaluation error.
bool memory_value(const char*& at, uint32_t& value)
{
    int error = 0;
    at = SkipWhiteSpace(at);
    Value v = evaluate(at, error, true);
    if (error != 0)
        return false;
    // The output is set only on success; callers must test the result before they use it.
    value = unsigned_value(*v);
    return true;
}

// The range of dump and fill: a start, then an end or "," and a count.
// 0 when both read, else 1 (the start failed) or 2 (the second value).
struct MemoryRange {
    // second holds an end address or a count, and countForm tells which.
    uint32_t start = 0, second = 0;
    bool countForm = false;
};
int memory_range(const char*& at, MemoryRange& range)
{
    if (!memory_value(at, range.start))
        return 1;
    at = SkipWhiteSpace(at);
    // The comma alone selects the count form: start 0x100 followed by 0x120 names an end, 0x100
    // followed by a comma and 0x20 names a count.
    range.countForm = *at == ',';
    if (range.countForm)
        ++at;
    return memory_value(at, range.second) ? 0 : 2;
}

}  // namespace

const char* HandleDumpCommand(const char* rest, int)
{
    int unit = 1, radix = DUMP_HEXADECIMAL;
    bool ascii = false;
    bool ok = WalkOptions(rest, [&](char c, const char*& at) {
        if (c == 'A') {
            // This option and the unit letters fall through to the common step at the end of the
            // lambda, while F takes its three characters itself.
            ascii = true;
        } else if (unit_letter(c, unit)) {
        } else if (c == 'F') {
            if (at[1] != ':') {
                PrintError({" Wrong option ", at});
                return false;
            }
            switch (std::toupper(static_cast<unsigned char>(at[2]))) {
            case 'B': radix = DUMP_BINARY; break;
            case 'O': radix = DUMP_OCTAL; break;
            case 'D': radix = DUMP_DECIMAL; break;
            case 'H': radix = DUMP_HEXADECIMAL; break;
            default:
                PrintError({" Wrong Option for /F "});
                return false;
            }
            at += 3;
            return true;
        } else {
            PrintError({" Unknown Option ", at});
            return false;
        }
        ++at;
        return true;
    });
    if (!ok)
        return EmptyText();
    const char* at = rest;
    MemoryRange range;
    if (int failed = memory_range(at, range); failed != 0) {
        PrintError({failed == 1 ? " Wrong Start Address for DUMP " : " Wrong Size or End Address for DUMP "});
        return EmptyText();
    }
    const uint32_t end = range.countForm ? range.start + range.second : range.second;
    // Refuses empty and reversed ranges, and counts that wrap: 0xFFFFFFF0 plus 0x20 gives 0x10,
    // which lies below the start.
    if (end <= range.start || !MemoryRangeFits(range.start, end)) {
        PrintError({" Wrong Range for DUMP "});
        return EmptyText();
    }
    PrintMemoryDump(range.start, end, unit, radix, ascii);
    return at;
}

const char* HandleFillCommand(const char* rest, int)
{
    int unit = 1;
    bool verify = false, random = false;
    bool ok = WalkOptions(rest, [&](char c, const char*& at) {
        if (c == 'R')
            random = true;
        else if (c == 'V')
            verify = true;
        else if (!unit_letter(c, unit)) {
            PrintError({" Unknown Option ", at});
            return false;
        }
        ++at;
        return true;
    });
    if (!ok)
        return EmptyText();
    const char* at = rest;
    MemoryRange range;
    uint32_t value = 0;
    if (int failed = memory_range(at, range); failed != 0) {
        PrintError({failed == 1 ? " Wrong Start Address for FILL " : " Wrong Size or End Address for FILL "});
        return EmptyText();
    }
    // Refused before the end is computed: with start 0 and count 0 the subtraction below would
    // give 0xFFFFFFFF, which passes the comparison with the start.
    if (range.countForm && range.second == 0) {
        PrintError({" Illegal count (zero) "});
        return EmptyText();
    }
    const uint32_t start = range.start;
    // The end is the last address filled, unlike in dump: start 0x100 with count 0x10 ends at
    // 0x10F, and a count of 1 makes end equal to start.
    const uint32_t end = range.countForm ? start + range.second - 1 : range.second;
    if (end < start || !MemoryRangeFits(start, end)) {
        PrintError({" Wrong Range for FILL "});
        return EmptyText();
    }
    at = SkipWhiteSpace(at);
    if (*at == ',')
        ++at;
    // With the random option no filler is read, so text behind the range is left for the caller.
    if (!random && !memory_value(at, value)) {
        PrintError({" Missing Filler Value "});
        return EmptyText();
    }
    FillMemoryRange(start, end, unit, verify, value, random);
    UpdateAllMemoryWindows(0);
    return at;
}

const char* HandleMmCommand(const char* rest, int)
{
    int unit = 1;
    bool ok = WalkOptions(rest, [&](char c, const char*& at) {
        if (!unit_letter(c, unit)) {
            PrintError({" Unknown Option ", at});
            return false;
        }
        ++at;
        return true;
    });
    if (!ok)
        return EmptyText();
    const char* at = rest;
    uint32_t address = 0, value = 0;
    if (!memory_value(at, address)) {
        PrintError({" Wrong Start Address for FILL "});
        return EmptyText();
    }
    if (!memory_value(at, value)) {
        PrintError({" Missing Value "});
        return EmptyText();
    }
    // Checks the whole unit and not just its first byte: a long at 0x1000 needs 0x1000 to 0x1003.
    if (!MemoryRangeFits(address, address + static_cast<uint32_t>(unit) - 1)) {
        PrintError({" Wrong Start Address for FILL "});
        return EmptyText();
    }
    // Start and end are the same address; the unit sets the width of the write. There is no verify
    // and no random data here.
    FillMemoryRange(address, address, unit, false, value, false);
    UpdateAllMemoryWindows(0);
    return at;
}
