/*
 * Turns typed values into the text the debugger prints. print_one does the central work: it picks
 * a pattern from the format letter or, without one, from the type and the default radix, and sends
 * structures and arrays either to a window or into the output. putresult adds array slices around
 * it, PrintNamedValue the name, ValueText returns the text as a string, and PrintVariable builds
 * the value from a symbol entry. The monitorCapture flag in the frame windows decides whether
 * aggregates print inline, so functions that need text set it and put it back. Reading a variable
 * also depends on the selected frame and its ready flag.
 */
#include "debugger/kernel/value_display.h"


#include <cstdlib>
#include <cstring>

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/frames.h"
#include "debugger/kernel/global_addresses.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/services.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/kernel/type_table.h"
#include "debugger/kernel/typed_values.h"
#include "debugger/kernel/value_block.h"
#include "debugger/target/calling_convention.h"

namespace {

// Holds the codes 0, 1, 2 and 4 that SetDefaultRadix stores. These are not column numbers;
// radix_column turns 4 into column 3.
int radix = 0;

// Default patterns of the first nine positions by radix: decimal, octal,
// hexadecimal, binary.
const char* const integer_patterns[9][4] = {
    {"%c", "0%oc", "0x%hc", "0b%zc"},   {"%c", "0%oc", "0x%hc", "0b%zc"},   {"%s", "0%os", "0x%hs", "0b%zs"},
    {"%s", "0%os", "0x%hs", "0b%zs"},   {"%l", "0%ol", "0x%hl", "0b%zl"},   {"%uc", "0%oc", "0x%hc", "0b%zc"},
    {"%us", "0%os", "0x%hs", "0b%zs"},  {"%us", "0%os", "0x%hs", "0b%zs"},  {"%ul", "0%ol", "0x%hl", "0b%zl"},
};
// The other positions (decimal table only), from position 9 on.
const char* const other_patterns[] = {
    "%s",            // 9 _Bool
    "%d", "%d", "%d",  // float, double, long double
    "0x%hl",         // pointer
    "", "", "",      // struct, union, array
    "%s", "%c", "%s", "%s", "%l",  // enumerations
    "%c", "%s", "%s", "%l",        // bit-fields
    "%1.5f", "%1.9f",              // _Fract
};

int radix_column()
{
    switch (radix) {
    case 1: return 1;
    case 2: return 2;
    case 4: return 3;
    default: return 0;
    }
}

bool is_enum(uint32_t type) { return type >= TYPE_ENUM && type <= TYPE_LONG_ENUM; }

uint32_t pointer_word(const ValueBlock& v) { return v.levelWord(); }

void print_pattern(const char* pattern, int32_t value) { WriteFormattedOutput(pattern, {value}); }

// The letter patterns of "x", "h" and "b" by type.
const char* sized_letter_pattern(char letter, uint32_t type)
{
    // The whole type word is compared, so a type with a derivation level, such as pointer to char
    // (0x40000009), matches none of the ranges and takes the unpadded pattern 4. An int shares the
    // 32-bit pattern with long.
    const int size = (type >= 8 && type <= 11) ? 0 : (type >= 16 && type <= 18) ? 1
                     : ((type >= 24 && type <= 26) || (type >= 32 && type <= 34)) ? 2
                     : (type == 48 || type == 49) ? 3 : 4;
    static const char* const x[] = {"0x%+02h", "0x%+04h", "0x%+08hl", "0x%+016hL", "0x%hl"};
    static const char* const h[] = {"%+02h", "%+04h", "%+08hl", "%+016hL", "%hl"};
    static const char* const b[] = {"0b%+08z", "0b%+016z", "0b%+032z", "0b%+064z", "0b%z"};
    return letter == 'x' ? x[size] : letter == 'h' ? h[size] : b[size];
}

// The member values of a structure inline: {name=value, ...}.
void print_one(ValueBlock& v, int letter);

// Builds a value block for each member and prints it with print_one, which comes back here for
// nested structures. A structure without a tag prints as {}.
void print_members(ValueBlock& v, int letter)
{
    PrintText({"{"});
    StructTypeRecord* s = v.descriptor.tag;
    // The loop stays within both the recorded member count and the members present in the list.
    for (uint32_t i = 0; s != nullptr && i < s->memberCount && i < s->members.size(); ++i) {
        const VariableRecord& m = s->members[i];
        ValueBlock member;
        // The value of a member's record is its offset: 4 in a structure at 0x2000 gives 0x2004.
        member.address = v.address + m.value;
        member.type = m.type;
        member.descriptor = m.descriptor;
        member.pointerInfo = m.pointerInfo;
        member.link = &m;
        member.storageClass = SC_FIX;
        const uint32_t outer = DerivationLevel(member.type, 0);
        // An array or structure has no single value to read, so its slot carries its address; the
        // string letters of print_one take the text from there. A pointer to a structure has a
        // level in its type word and is read normally.
        if (outer == LEVEL_ARRAY || member.type == TYPE_STRUCT || member.type == TYPE_UNION)
            member.value.integer = static_cast<int32_t>(member.address);
        else
            ReadTypedValue(member.value, member.address, member.descriptor, SC_FIX, AccessTypeOf(member.type),
                           member.levelWord());
        PrintText({i == 0 ? "" : ", ", m.name, "="});
        print_one(member, letter);
    }
    PrintText({"}"});
}

bool print_inline()
{
    const FrameWindows& w = Frame().windows;
    return w.monitorCapture || w.commandWindowCommand;
}

// The start node of a function at exactly the address.
const DebugNode* function_start_at(uint32_t address)
{
    // The early break relies on the list being in ascending address order. Other nodes at the same
    // address are passed over until a start node with a function turns up.
    for (DebugNode* n = Tables().mainList; n != nullptr; n = n->next) {
        if (n->address > address)
            break;
        if (n->address == address && n->kind == DK_START && n->function != nullptr)
            return n;
    }
    return nullptr;
}

// Works in stages: letters that finish on their own, then aggregates, then a pattern chosen by
// type, and last the trimming of the value to its width. A letter that sets a pattern skips the
// choice by type, but an aggregate still goes to its window or member list first.
void print_one(ValueBlock& v, int letter)
{
    const uint32_t type = v.type;
    const char* pattern = nullptr;
    // A floating value is truncated here, so the letter d shows 3.7 as 3.
    const int32_t integer = v.integerValue();
    switch (letter) {
    case 'C':
        WriteFormattedOutput("'%p'", {EscapedCharacter(integer & 0xFF).c_str()});
        return;
    case 'S':
    case 's':
        if (IsStringType(type)) {
            // A null pointer is named and not followed, so no text is read from address 0.
            if (integer == 0)
                PrintText({"NULL"});
            else
                PrintText({TargetStringText(static_cast<uint32_t>(integer), letter == 'S')});
            return;
        }
        // With s or S on something that is not a string, the pattern stays null and the default
        // format of the type is used.
        break;
    case 'c':
        WriteFormattedOutput("%ac", {integer});
        return;
    case 'd': pattern = "%l"; break;
    case 'o': pattern = "0%ol"; break;
    case 'u': pattern = "%ul"; break;
    case 'x':
    case 'h':
    case 'b':
        pattern = sized_letter_pattern(static_cast<char>(letter), type);
        break;
    default:
        break;
    }
    const uint32_t outer = DerivationLevel(type, 0);
    if (type == TYPE_STRUCT || type == TYPE_UNION || outer == LEVEL_ARRAY) {
        if (!print_inline()) {
            Views().ShowAggregateWindow(v, v.text, letter);
            return;
        }
        // An inline array goes on to the pattern code, where it shows as its address unless a
        // letter chose another pattern.
        if (outer != LEVEL_ARRAY) {
            print_members(v, letter);
            return;
        }
    }
    if (pattern == nullptr) {
        // The function's name is shown when one starts at exactly this address; a pointer into the
        // middle of a function falls through to the hexadecimal form.
        if (outer == LEVEL_POINTER && DerivationLevel(type, 1) == LEVEL_FUNCTION && integer != 0) {
            if (const DebugNode* n = function_start_at(static_cast<uint32_t>(integer))) {
                PrintText({"(", n->function->name, ")"});
                return;
            }
        }
        if (outer == LEVEL_POINTER || outer == LEVEL_FUNCTION) {
            if (integer == 0) {
                PrintText({"NULL"});
                return;
            }
            pattern = "0x%hl";
        } else if (outer == LEVEL_ARRAY) {
            print_pattern("@0x%hl", static_cast<int32_t>(v.address & ~GLOBAL_ADDRESS));
            return;
        } else if (type == 44) {
            pattern = "%1.5f";
        } else if (type == 45) {
            pattern = "%1.9f";
        } else if (v.floating()) {
            PrintText({FloatingText(v.value.real)});
            return;
        } else if (is_enum(type)) {
            // Enumerators are kept as members whose value is the constant. If two share a value,
            // the first in the list is printed.
            if (StructTypeRecord* s = v.descriptor.tag)
                for (uint32_t i = 0; i < s->memberCount && i < s->members.size(); ++i)
                    if (static_cast<int32_t>(s->members[i].value) == integer) {
                        PrintText({s->members[i].name});
                        return;
                    }
            print_pattern("%l (unknown enum value)", integer);
            return;
        } else if (v.storageClass == SC_PROCREG || v.storageClass == SC_TLABEL || v.storageClass == SC_TGLABEL) {
            pattern = "0x%hl";
        } else if (v.storageClass == SC_KIVREG) {
            pattern = "%ul";
        } else {
            // A type outside the sized order, such as void, has position -1 and an empty pattern,
            // so nothing is printed for it.
            int position = SizedTypePosition(BasicTypeOf(type));
            pattern = position >= 0 ? GetDefaultFormat(position, nullptr) : "";
        }
    }
    if (*pattern == '\0')
        return;
    int32_t value = integer;
    // Patterns beginning with 0 or %u show the bits as unsigned, so the sign extension made by
    // ReadTypedValue has to be removed first: a char of -1 becomes 255, not 0xFFFFFFFF.
    if (pattern[0] == '0' || pattern[1] == 'u') {
        if ((type >= 8 && type <= 11) || type == TYPE_CHAR_ENUM)
            value &= 0xFF;
        else if ((type >= 16 && type <= 18) || type == TYPE_SHORT_ENUM)
            value &= 0xFFFF;  // an int (24-26) is never cut: /x of -1 shows all 32 bits
        else if (outer == LEVEL_POINTER)  // a global address shows as the linker placed it
            value = static_cast<int32_t>(static_cast<uint32_t>(value) &
                                         (IsNearGlobalPointer(pointer_word(v)) ? 0xFFFFFFFF : GetPointerMask(pointer_word(v))) &
                                         ~GLOBAL_ADDRESS);
    }
    if (type == 44 || type == 45) {
        // The raw integer is scaled by 2^15 or 2^31: 0x4000 as short _Fract is 16384 / 32768 =
        // 0.5, and 0x40000000 as long _Fract is 0.5 too.
        double d = type == 44 ? static_cast<double>(static_cast<int16_t>(value)) / 32768.0
                              : static_cast<double>(value) / 2147483648.0;
        char buffer[20];
        size_t n = FormatIntoBuffer(buffer, sizeof buffer, pattern, {d});
        PrintText({std::string_view(buffer, n)});
        return;
    }
    print_pattern(pattern, value);
}

}  // namespace

int DefaultRadix() { return radix; }

// Any other command leaves the radix as it was. The change affects the nine integer positions of
// GetDefaultFormat, not enumerations, bit-fields or pointers.
void SetDefaultRadix(int menuCommand)
{
    switch (menuCommand) {
    case 460: radix = 0; break;
    case 461: radix = 1; break;
    case 462: radix = 2; break;
    case 463: radix = 4; break;
    default: break;
    }
}

int SizedTypePosition(uint8_t basicType)
{
    std::span<const uint8_t> order = SizedTypeOrder();
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == basicType)
            return static_cast<int>(i);
    return -1;
}

// The position is an index from SizedTypePosition. The entry matters for pointers alone, where its
// level word and pointerInfo choose how wide the address is shown.
const char* GetDefaultFormat(int position, const VariableRecord* entry)
{
    if (position < 0 || position >= static_cast<int>(SizedTypeOrder().size()))
        return "";
    if (position < 9)
        return integer_patterns[position][radix_column()];
    if (position == 13 && entry != nullptr) {
        size_t i = LevelWordIndex(entry->type);
        uint32_t word = i < entry->descriptor.words.size() ? entry->descriptor.words[i] : 0;
        if (entry->pointerInfo != 0)
            return (word & POINTER_FAR_FLAG) != 0 || IsNearGlobalPointer(word) ? "0x%hl" : "0x%hs";
        switch (word & 0x3000) {
        case 0x1000: return "0x%hc";
        case 0x3000: return "0x%hl";
        default: return "0x%hs";
        }
    }
    if (position == 13)
        return "0x%hs";
    // The range check above keeps the index within 0 to 18, which fits as long as SizedTypeOrder
    // and the two pattern tables together keep the same number of entries.
    return other_patterns[position - 9];
}

// Takes exactly one pointer or array level: char* is a string, char** is not. The codes up to 10
// are _Bool and the three char types.
bool IsStringType(uint32_t type)
{
    const uint32_t outer = DerivationLevel(type, 0);
    return (outer == LEVEL_POINTER || outer == LEVEL_ARRAY) && DerivationLevel(type, 1) == LEVEL_NONE &&
           BasicTypeOf(type) <= 10;
}

bool IsUnsignedType(uint32_t type)
{
    uint8_t b = BasicTypeOf(type);
    return b == TYPE_UCHAR || b == TYPE_USHORT || b == TYPE_UINT || b == TYPE_ULONG;
}

bool IsStringFormat(const char* pattern)
{
    const char* p = std::strchr(pattern, '%');
    if (p == nullptr)
        return false;
    ++p;
    // Steps over the sign and the character after it, but not over the end of the text. In %-20p
    // this skips - and 2, the loop skips 0, and p is found.
    if ((*p == '+' || *p == '-') && p[1] != '\0')
        p += 2;
    while ((*p >= '0' && *p <= '9') || *p == '.')
        ++p;
    return *p == 'p';
}

// Formats with ten decimals and an exponent, then shifts the point by hand so that exponents from
// -4 to 6 read as plain decimals. The tenth decimal is cut off, not rounded in.
std::string FloatingText(double value)
{
    char buffer[24];
    size_t n = FormatIntoBuffer(buffer, 20, "%.10d", {value});
    std::string text(buffer, n);
    size_t e_at = text.find('e');
    if (e_at == std::string::npos)
        return text;  // inf, nan
    std::string sign;
    std::string mantissa = text.substr(0, e_at);
    // The sign is set aside so that the first digit is at index 0 and the point at index 1 in the
    // steps below.
    if (!mantissa.empty() && mantissa[0] == '-') {
        sign = "-";
        mantissa.erase(0, 1);
    }
    int exponent = std::atoi(text.c_str() + e_at + 1);
    // Decimals: trailing zeros go, one stays, the tenth never does.
    if (mantissa.size() > 2 + 9)
        mantissa.resize(2 + 9);
    while (mantissa.size() > 3 && mantissa.back() == '0')
        mantissa.pop_back();
    std::string digits = mantissa.substr(0, 1) + mantissa.substr(2);
    // Mantissa 1.25 with exponent -3 gives digits 125 and two leading zeros, so 0.00125.
    if (exponent >= -4 && exponent <= -1) {
        while (digits.size() > 1 && digits.back() == '0')
            digits.pop_back();
        return sign + "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    }
    if (exponent >= 0 && exponent <= 6) {
        // Mantissa 1.5 with exponent 2 gives digits 15; the whole part is padded to three digits,
        // 150, and the empty fraction becomes 0, so 150.0.
        std::string whole = digits.substr(0, std::min(digits.size(), static_cast<size_t>(exponent) + 1));
        std::string fraction = digits.size() > static_cast<size_t>(exponent) + 1 ? digits.substr(exponent + 1) : "";
        whole.append(static_cast<size_t>(exponent) + 1 - whole.size(), '0');
        while (fraction.size() > 1 && fraction.back() == '0')
            fraction.pop_back();
        if (fraction.empty())
            fraction = "0";
        return sign + whole + "." + fraction;
    }
    // Larger and smaller numbers keep the formatter's exponent text behind the shortened mantissa.
    return sign + mantissa + text.substr(e_at);
}

// Bytes above 127 pass through as they are, and so do quotes and backslashes; control characters
// without a letter form are written in octal.
std::string EscapedCharacter(int c)
{
    c &= 0xFF;
    if (c < 32 || c == 127) {
        switch (c) {
        case '\a': return "\\a";
        case '\b': return "\\b";
        case '\f': return "\\f";
        case '\n': return "\\n";
        case '\r': return "\\r";
        case '\t': return "\\t";
        case '\v': return "\\v";
        default: return FormatToString("\\%oc", {c});
        }
    }
    return std::string(1, static_cast<char>(c));
}

// Reads blocks of 20 bytes until a zero byte, the length limit or the end of the address range.
// The limit counts characters after escaping and without the quotes.
std::string TargetStringText(uint32_t address, bool quoted)
{
    constexpr size_t LIMIT = 1280;
    std::string text;
    bool ended = false;
    bool full = false;
    uint8_t block[20];
    for (uint32_t at = address; !ended && !full; at += sizeof block) {
        ReadTargetBlock(block, at);
        for (uint8_t b : block) {
            if (b == 0) {
                ended = true;
                break;
            }
            std::string piece = quoted ? EscapedCharacter(b) : std::string(1, static_cast<char>(b));
            // The test comes before the append, so the limit does not split an escape. A text of
            // exactly 1280 characters meets its zero byte first and counts as complete.
            if (text.size() + piece.size() > LIMIT) {
                full = true;
                break;
            }
            text += piece;
        }
        // Stops once a block's address without the global marker is past 24 bits, so memory
        // without a zero byte cannot keep the loop running on.
        if ((at & ~GLOBAL_ADDRESS) > 0xFFFFFF)
            break;
    }
    // Text that was cut short gives its last three characters to the dots, so its length stays
    // within the limit.
    if (!ended && text.size() > 3)
        text.replace(text.size() - 3, 3, "...");
    return quoted ? "\"" + text + "\"" : text;
}

// The caller must have filled the slot for the first element; the loop reads from the second one
// on. It moves the block's address and value along, so after a slice the block describes the last
// element reached.
void putresult(ValueBlock& value, int letter)
{
    letter &= 0xFF;
    if (value.count == 0) {
        print_one(value, letter);
        return;
    }
    const uint32_t size = GetTypeSize(value.type, value.descriptor);
    PrintText({"{"});
    for (uint32_t i = 0; i < value.count; ++i) {
        if (i != 0) {
            PrintText({", "});
            value.address += size;
            if (DerivationLevel(value.type, 0) == LEVEL_ARRAY || value.type == TYPE_STRUCT || value.type == TYPE_UNION)
                value.value.integer = static_cast<int32_t>(value.address);
            else
                ReadTypedValue(value.value, value.address, value.descriptor, value.storageClass,
                               AccessTypeOf(value.type), value.levelWord());
        }
        print_one(value, letter);
        // Leaving the loop here or on a stop request still prints the closing brace.
        if (i + 1 == MAX_DISPLAY_COUNT)
            break;
        // The stop request is polled after every 256 elements, so a long slice can be interrupted
        // without a poll for each one.
        if (i % 256 == 255) {
            Views().PollStopRequest();
            if (StopRequested())
                break;
        }
    }
    PrintText({"}"});
}

// Aggregates get no name or equals sign here, and their newline is written only for a command
// window command, where they print inline.
void PrintNamedValue(ValueBlock& value, int letter)
{
    const uint32_t outer = DerivationLevel(value.type, 0);
    if (value.type == TYPE_STRUCT || value.type == TYPE_UNION || outer == LEVEL_ARRAY) {
        putresult(value, letter);
        if (Frame().windows.commandWindowCommand)
            PrintText({"\n"});
        return;
    }
    PrintText({"    ", value.text, " = "});
    putresult(value, letter);
    PrintText({"\n"});
}

// The flag is set so that a structure or array lands in the captured text and opens no window. The
// earlier value is restored, not simply cleared, because the caller may already be printing
// inline.
std::string ValueText(ValueBlock& value, int letter)
{
    OutputCapture capture;
    const bool inline_before = Frame().windows.monitorCapture;
    Frame().windows.monitorCapture = true;
    putresult(value, letter);
    Frame().windows.monitorCapture = inline_before;
    return std::move(capture.text);
}

void PrintVariable(const VariableRecord& entry)
{
    FunctionFrame* frame = SelectedFrame(entry.core);
    PrintText({entry.name, "="});
    // Availability is settled before any address is computed or read; otherwise a message in angle
    // brackets takes the place of the value.
    if (!VariableAvailable(entry, frame)) {
        PrintText({"<", GetMessageText(48), ">"});
        return;
    }
    uint8_t cls = entry.storageClass;
    const bool ready = FrameReadyFlag();
    // Where an argument lies depends on the ready flag: once the frame is ready, first arguments
    // are read from memory instead of registers, while a SC_REGARG argument is read from memory
    // until then.
    if ((cls == SC_FIRSTARG || cls == SC_STATFARG) && ready)
        cls = SC_FIX;
    if (cls == SC_REGARG && !ready)
        cls = SC_FIX;
    ValueBlock v;
    v.type = entry.type;
    v.descriptor = entry.descriptor;
    v.pointerInfo = entry.pointerInfo;
    v.storageClass = cls;
    v.address = GetVariableAddress(entry, frame);
    // The type in this frame replaces the entry's own, and the checks and the read below must use
    // it.
    v.type = VariableTypeInFrame(entry, frame);
    v.link = &entry;
    const uint32_t outer = DerivationLevel(v.type, 0);
    if (outer == LEVEL_ARRAY || v.type == TYPE_STRUCT || v.type == TYPE_UNION) {
        v.value.integer = static_cast<int32_t>(v.address);
        // Forces the inline form, as ValueText does, so that an aggregate argument stays within
        // its line.
        const bool inline_before = Frame().windows.monitorCapture;
        Frame().windows.monitorCapture = true;
        print_one(v, 0);
        Frame().windows.monitorCapture = inline_before;
        return;
    }
    ReadTypedValue(v.value, v.address, v.descriptor, cls, AccessTypeOf(v.type), v.levelWord());
    const int position = SizedTypePosition(outer == LEVEL_POINTER ? static_cast<uint8_t>(TYPE_POINTER) : BasicTypeOf(v.type));
    const char* pattern = position >= 0 ? GetDefaultFormat(position, &entry) : "";
    if (outer == LEVEL_POINTER && IsStringType(v.type) && IsStringFormat(pattern)) {
        PrintText({TargetStringText(static_cast<uint32_t>(v.value.integer), true)});
        return;
    }
    print_one(v, 0);
}

// Prints one line per frame from the innermost outwards, as name(argument=value,...). Frames
// without a function, or whose function name begins with a dot, are left out.
void PrintCallStackText()
{
    FunctionFrame* selected = SelectedFrame(0);
    for (FunctionFrame* f = InnermostFrame(0); f != nullptr; f = f->next) {
        if (f->function == nullptr || (!f->function->name.empty() && f->function->name[0] == '.'))
            continue;
        // Arguments are read in their own frame.
        SelectFrame(0, f);
        // PrintVariable takes its frame from SelectedFrame and its argument locations from this
        // flag, so both must be set for the frame before its arguments are printed.
        SetFrameReadyFlag(f->ready != 0);
        PrintText({f->function->name, "("});
        bool first = true;
        for (const VariableRecord& v : f->function->variableSpan()) {
            if (!IsArgumentClass(v.storageClass))
                continue;
            if (!first)
                PrintText({","});
            first = false;
            PrintVariable(v);
        }
        PrintText({")\n"});
    }
    // The loop changed the selection, so the frame selected at the start is put back.
    SelectFrame(0, selected);
}
