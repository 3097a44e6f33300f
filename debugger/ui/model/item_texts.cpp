/*
 * Builds the one-line texts that the variable and aggregate windows show for an item: its name or
 * description, its location and its value. VariableItemText and AggregateItemText store the
 * address in the item, then append the parts to an ItemTextBuffer, which grows as needed. The
 * value part reads the target under the item's storage class, sorts the type into a ValueCategory
 * and formats it by the item's own pattern or the type's default. Two settings are shared by the
 * whole file: the limit on a buffer's size, and whether the frame is set, which decides where
 * register arguments are looked for. The latter must be right before the texts of the variables
 * window are built.
 */
#include "debugger/ui/model/item_texts.h"

#include <cstring>
#include <new>

#include "debugger/kernel/debug_searches.h"
#include "debugger/kernel/descriptions.h"
#include "debugger/kernel/format.h"
#include "debugger/kernel/frames.h"
#include "debugger/kernel/global_addresses.h"
#include "debugger/kernel/kernel.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/number_text.h"
#include "debugger/kernel/type_table.h"
#include "debugger/kernel/typed_values.h"
#include "debugger/kernel/value_display.h"
#include "debugger/target/calling_convention.h"
#include "debugger/ui/model/variable_windows.h"

namespace {

// Largest block one buffer may have, in bytes, terminator included.
size_t text_limit = ITEM_TEXT_LIMIT;
// Tells whether the current function's frame has been set up. Only texts for the variables window
// depend on it; the aggregate window counts as set.
bool frame_set = true;

// The room a value text may take: "0b" and 32 binary digits of a long,
// with room to spare for the terminator.
constexpr size_t VALUE_TEXT = 40;

// The flag turns later appends to this buffer into no-ops, so the error is printed once per buffer
// and the text gathered so far stays as it is.
void out_of_memory(ItemTextBuffer& buffer)
{
    buffer.outOfMemory = true;
    PrintError({"Out of memory for Window Display"});
}

// A zero-filled block of `size` bytes, or null when it cannot be had.
std::unique_ptr<char[]> allocate(size_t size)
{
    if (size == 0 || size > text_limit)
        return nullptr;
    // The nothrow form gives null instead of an exception, so a failed request ends in the same
    // out-of-memory path as one over the limit.
    std::unique_ptr<char[]> block(new (std::nothrow) char[size]);
    if (block)
        std::memset(block.get(), 0, size);
    return block;
}

// True for a type with at least one derivation level, such as a pointer or an array; the basic
// type code alone then doesn't describe the object.
bool has_levels(uint32_t type) { return DerivationLevel(type, 0) != LEVEL_NONE; }

bool is_char_code(uint8_t code) { return code == TYPE_SCHAR || code == TYPE_CHAR || code == TYPE_UCHAR; }

// The descriptor word that belongs to the type's levels: the callers take it as a char array's
// length or as a pointer's flags. It is 0 when the descriptor has no such word.
uint32_t level_word(const VariableRecord& r)
{
    size_t i = LevelWordIndex(r.type);
    return i < r.descriptor.words.size() ? r.descriptor.words[i] : 0;
}

uint32_t first_word(const VariableRecord& r) { return r.descriptor.words.empty() ? 0 : r.descriptor.words[0]; }

// The classes whose objects lie in CPU registers, for the location text.
bool register_held(uint8_t c, ItemWindow window)
{
    // Classes 7 and 15 count as registers only before the frame is set, class 5 only after it.
    // This must agree with reading_class, or the location shown would not be the place the value
    // is read from.
    const bool set = window == ItemWindow::Aggregate || frame_set;
    if (set)
        return c == 4 || c == 5 || c == 20 || c == 23 || c == 24 || (c == 22 && window == ItemWindow::Variables);
    return c == 4 || c == 7 || c == 15 || c == 20 || c == 22 || c == 23 || c == 24;
}

// The class the value is read under: with the frame set, arguments that
// came in a register have been stored; before the entry, an argument
// passed in a register with a stack copy is still on the stack.
uint8_t reading_class(uint8_t c, ItemWindow window)
{
    const bool set = window == ItemWindow::Aggregate || frame_set;
    if (set && (c == 7 || c == 15))
        return 1;
    if (!set && c == 5)
        return 2;
    return c;
}

// Structures and unions show no value, and neither do arrays, except a char array whose own
// pattern is a string format. value_text relies on this test: its char array case quotes the text
// without looking at the pattern.
bool has_value_part(const VariableTreeItem& item)
{
    if (IsStructOrUnion(item.record))
        return false;
    if (IsArrayItem(item.record))
        return IsCharArrayItem(item.record) && !item.pattern.empty() && IsStringFormat(item.pattern.c_str());
    return true;
}

std::string format(const char* pattern, FormatArg arg)
{
    char text[VALUE_TEXT];
    size_t n = FormatIntoBuffer(text, sizeof text - 1, pattern, {arg});
    return std::string(text, n);
}

// The item's own pattern wins over the default of its type. For a pointer the default is looked up
// under the pointer code, since the basic type is that of the object pointed to.
const char* pattern_of(const VariableTreeItem& item, ValueCategory category)
{
    if (!item.pattern.empty())
        return item.pattern.c_str();
    uint8_t code = category == ValueCategory::Pointer ? static_cast<uint8_t>(TYPE_POINTER) : BasicTypeOf(item.record.type);
    return GetDefaultFormat(SizedTypePosition(code), &item.record);
}

// The value of the enumeration member whose value it is, if any.
const std::string* enumerator_name(const VariableRecord& r, int32_t value)
{
    const StructTypeRecord* tag = r.descriptor.tag;
    if (tag == nullptr)
        return nullptr;
    // Unnamed members are skipped, and of several members with the same value the first one gives
    // the name. The pointer returned points into the tag's member list.
    for (const VariableRecord& m : tag->members)
        if (!m.name.empty() && static_cast<int32_t>(m.value) == value)
            return &m.name;
    return nullptr;
}

std::string value_text(VariableTreeItem& item, uint32_t a, ItemWindow window)
{
    const VariableRecord& r = item.record;
    const ValueCategory category = ItemValueCategory(r);
    const uint8_t cls = reading_class(r.storageClass, window);
    const uint8_t code = BasicTypeOf(r.type);
    ValueSlot slot;
    // Pointers and char arrays are read in their own cases below, and a type without a category
    // has nothing to read here.
    if (category != ValueCategory::None && category != ValueCategory::Pointer && category != ValueCategory::CharArray)
        ReadTypedValue(slot, a, r.descriptor, cls, code);
    // An enumeration shows the member's name if one matches. Without a match, the plain
    // enumeration is formatted right here, while the sized ones go on to the switch and show as
    // numbers of their size.
    if (code >= TYPE_ENUM && code <= TYPE_LONG_ENUM && !has_levels(r.type)) {
        // The plain enumeration is read as an int enumeration, replacing whatever the slot held.
        if (code == TYPE_ENUM)
            ReadTypedValue(slot, a, r.descriptor, cls, TYPE_INT_ENUM);
        item.lastValue.integer = slot.integer;
        if (const std::string* name = enumerator_name(r, slot.integer))
            return *name;
        if (code == TYPE_ENUM) {
            const char* pattern = item.pattern.empty() ? "%l" : item.pattern.c_str();
            return format(pattern, slot.integer);
        }
    }
    const char* pattern = pattern_of(item, category);
    switch (category) {
    case ValueCategory::Bool:
        item.lastValue.integer = slot.integer;
        return format(pattern, slot.integer);
    case ValueCategory::Character: {
        uint32_t v = static_cast<uint32_t>(slot.integer) & 0xFF;
        // A plain or signed char with bit 7 set shows as its 16-bit extension.
        if ((code == TYPE_CHAR || code == TYPE_SCHAR || code == TYPE_CHAR_ENUM) && (v & 0x80) != 0)
            v |= 0xFF00;
        // The 16-bit form is stored, not the signed number: a plain char of 0xFF leaves 65535
        // here, an unsigned one 255.
        item.lastValue.integer = static_cast<int32_t>(v);
        return format(pattern, v);
    }
    case ValueCategory::Short: {
        uint32_t v = static_cast<uint32_t>(slot.integer) & 0xFFFF;
        item.lastValue.integer = static_cast<int32_t>(v);
        // Code 44 is shown as a fraction of 32768, so 0x4000 gives 0.5.
        if (code == 44)
            return format(pattern, static_cast<double>(v) / 32768.0);
        return format(pattern, v);
    }
    case ValueCategory::Int: {
        item.lastValue.integer = slot.integer;
        const BasicTypeRow* row = FindBasicType(TYPE_INT);
        uint32_t v = static_cast<uint32_t>(slot.integer);
        // Where int has two bytes, or its row is missing, the sign extension is cut off: -1 is
        // formatted as 0xFFFF, not 0xFFFFFFFF. lastValue keeps the full number.
        if (row == nullptr || row->size < 4)
            v &= 0xFFFF;
        return format(pattern, v);
    }
    case ValueCategory::Long: {
        uint32_t v = static_cast<uint32_t>(slot.integer);
        item.lastValue.integer = slot.integer;
        // With a string format the long is taken as the address of the text to quote.
        if (IsStringFormat(pattern))
            return QuoteTargetString(v);
        // Code 45 is shown as a fraction of 2 to the 31st, so 0x40000000 gives 0.5.
        if (code == 45)
            return format(pattern, static_cast<double>(v) / 2147483648.0);
        return format(pattern, v);
    }
    case ValueCategory::Float: {
        // Going through float brings the value to single precision before it is stored and shown.
        double d = static_cast<double>(static_cast<float>(slot.real));
        item.lastValue.real = d;
        return DoubleText(d, window);
    }
    case ValueCategory::Double:
        item.lastValue.real = slot.real;
        return DoubleText(slot.real, window);
    case ValueCategory::Pointer: {
        // The level word goes along because it carries the pointer's flags, among them whether it
        // is far.
        uint32_t v = ReadProgramPointer(cls, a, level_word(r));
        item.lastValue.integer = static_cast<int32_t>(v);
        // This test comes before the one for null, so a null pointer with a string format is also
        // handed to the quoting function.
        if (IsStringFormat(pattern))
            return QuoteTargetString(v);
        if (v == 0)
            return " NULL";
        // The global address mark is left out of the text only; lastValue still has it.
        return format(pattern, v & ~GLOBAL_ADDRESS);
    }
    case ValueCategory::CharArray:
        return QuoteTargetStringN(a, level_word(r));
    case ValueCategory::None:
        break;
    }
    // A type without a category shows its pattern as plain text.
    return *pattern != '\0' ? std::string(pattern) : std::string("(no format)");
}

}  // namespace

// Zero brings back the default limit. Blocks already allocated are not touched.
void SetItemTextLimit(size_t bytes) { text_limit = bytes != 0 ? bytes : ITEM_TEXT_LIMIT; }

// Appends the pieces in order and keeps the text terminated. An empty list starts a new text in
// the same storage, but doesn't clear the out-of-memory flag. The pieces must not point into this
// buffer's own storage, because growing releases it before they are copied.
void AppendItemText(ItemTextBuffer& buffer, std::initializer_list<std::string_view> pieces)
{
    if (buffer.outOfMemory)
        return;
    size_t needed = 0;
    for (std::string_view p : pieces)
        needed += p.size();
    // An empty list on a new buffer still reserves room: 116 + 13 gives 129 bytes, 128 of them
    // free for text.
    if (pieces.size() == 0)
        needed = 116;
    if (!buffer.storage) {
        // Room for the text, twelve to spare and the terminator.
        std::unique_ptr<char[]> block = allocate(needed + 13);
        if (!block) {
            out_of_memory(buffer);
            return;
        }
        buffer.storage = std::move(block);
        buffer.capacity = needed + 13;
        buffer.length = 0;
        buffer.free = buffer.capacity - 1;
    }
    if (pieces.size() == 0) {
        // A new text: the whole storage is free again.
        buffer.length = 0;
        buffer.free = buffer.capacity - 1;
        buffer.storage[0] = '\0';
        return;
    }
    if (buffer.free < needed) {
        size_t capacity = buffer.capacity;
        while (capacity - buffer.length - 1 < needed) {
            // Checking against half the limit before doubling keeps the capacity within the limit
            // and the multiplication from overflowing. On failure the old storage and text remain.
            if (capacity > text_limit / 2) {
                out_of_memory(buffer);
                return;
            }
            capacity *= 2;
        }
        std::unique_ptr<char[]> block = allocate(capacity);
        if (!block) {
            out_of_memory(buffer);
            return;
        }
        // Only the text is copied; the terminator is written again after the new pieces.
        std::memcpy(block.get(), buffer.storage.get(), buffer.length);
        buffer.storage = std::move(block);
        buffer.capacity = capacity;
        buffer.free = capacity - buffer.length - 1;
    }
    char* at = buffer.storage.get() + buffer.length;
    for (std::string_view p : pieces) {
        std::memcpy(at, p.data(), p.size());
        at += p.size();
    }
    buffer.length += needed;
    buffer.free -= needed;
    buffer.storage[buffer.length] = '\0';
}

// Only the object itself counts: an array of structures or a pointer to one has levels and gives
// false.
bool IsStructOrUnion(const VariableRecord& r)
{
    uint8_t code = BasicTypeOf(r.type);
    return !has_levels(r.type) && (code == TYPE_STRUCT || code == TYPE_UNION);
}

bool IsArrayItem(const VariableRecord& r) { return DerivationLevel(r.type, 0) == LEVEL_ARRAY; }

// Exactly one array level over a char type; an array of char arrays or of char pointers doesn't
// count.
bool IsCharArrayItem(const VariableRecord& r)
{
    return IsArrayItem(r) && DerivationLevel(r.type, 1) == LEVEL_NONE && is_char_code(BasicTypeOf(r.type));
}

ValueCategory ItemValueCategory(const VariableRecord& r)
{
    // Char arrays are picked out first, and the basic type is looked at only when no levels are
    // left to consider. Otherwise a pointer to int would be shown as an int.
    if (IsCharArrayItem(r))
        return ValueCategory::CharArray;
    if (CountTypeDerivations(r.type) != 0)
        return ValueCategory::Pointer;
    if (has_levels(r.type))
        return ValueCategory::None;
    switch (BasicTypeOf(r.type)) {
    case 1: return ValueCategory::Bool;
    case 8: case 9: case 10: case 11: case 75: return ValueCategory::Character;
    case 16: case 17: case 18: case 44: case 76: return ValueCategory::Short;
    case 24: case 25: case 26: case 77: return ValueCategory::Int;
    case 32: case 33: case 34: case 45: case 78: return ValueCategory::Long;
    case 40: return ValueCategory::Float;
    case 41: case 42: return ValueCategory::Double;
    case 64: return ValueCategory::Pointer;
    default: return ValueCategory::None;
    }
}

void SetItemFrameSet(bool set) { frame_set = set; }
bool ItemFrameSet() { return frame_set; }

std::string ItemLocationPart(const VariableTreeItem& item, ItemWindow window)
{
    const VariableRecord& r = item.record;
    // Enumeration members have no location. The blanks are as wide as the text below with a
    // five-character place: 8 + 5 + 1 = 14.
    if (r.storageClass == SC_ENUMMEM)
        return std::string(14, ' ');
    std::string where;
    // A pointer in a register is named by its own width, long if far and int if near, not by the
    // type it points to. Outside registers, a bit variable adds its bit number from the low three
    // bits of the first word: 11 gives bit 3.
    if (register_held(r.storageClass, window)) {
        uint32_t t = BasicTypeOf(r.type);
        if (CountTypeDerivations(r.type) != 0)
            t = (level_word(r) & POINTER_FAR_FLAG) != 0 ? TYPE_LONG : TYPE_INT;
        where = GetResultRegisterName(t);
    } else if (r.type == TYPE_BOOL) {
        where = FormatBitAddress(item.effectiveAddress & ~GLOBAL_ADDRESS, static_cast<int>(first_word(r) & 7));
    } else {
        where = FormatHexAlt(item.effectiveAddress & ~GLOBAL_ADDRESS);  // as the console shows it
    }
    return "     at " + where + " ";
}

void FormatItemValue(ItemTextBuffer& buffer, VariableTreeItem& item, uint32_t address, ItemWindow window)
{
    std::string text = value_text(item, address, window);
    AppendItemText(buffer, {text});
}

// Same text as FormatItemValue appends, and it updates item.lastValue in the same way.
std::string ItemValueText(VariableTreeItem& item, uint32_t address, ItemWindow window)
{
    return value_text(item, address, window);
}

void AggregateItemText(ItemTextBuffer& buffer, VariableTreeItem& item, uint32_t address)
{
    // Must come first, as the location part reads the address from the item.
    item.effectiveAddress = address;
    // The views refer to temporary strings, which live until the call returns; AppendItemText has
    // copied them by then.
    AppendItemText(buffer, {ItemLocationPart(item, ItemWindow::Aggregate)});
    if (!item.record.name.empty())
        AppendItemText(buffer, {DescribeVariableBrief(item.record)});
    else
        AppendItemText(buffer, {FormatHexAlt(item.record.value), " "});
    if (has_value_part(item)) {
        AppendItemText(buffer, {" = "});
        FormatItemValue(buffer, item, address, ItemWindow::Aggregate);
    }
}

void VariableItemText(ItemTextBuffer& buffer, VariableTreeItem& item, uint32_t address, bool showLocations,
                      bool showValues)
{
    item.effectiveAddress = address;
    // An item without a name is labelled with its record's value in hex.
    if (!item.record.name.empty())
        AppendItemText(buffer, {item.record.name});
    else
        AppendItemText(buffer, {FormatHexAlt(item.record.value), " "});
    if (showValues && has_value_part(item)) {
        AppendItemText(buffer, {" = "});
        // Optimised code: where the variable's home is out of date, no value.
        if (!VariableAvailable(item.record, PositionFrame(item.record.core)))
            AppendItemText(buffer, {GetMessageText(48)});
        else
            FormatItemValue(buffer, item, address, ItemWindow::Variables);
    }
    if (showLocations)
        AppendItemText(buffer, {ItemLocationPart(item, ItemWindow::Variables)});
}

// Turns the engine's exponent form into a plain decimal for exponents from -4 to 6, and a
// shortened exponent form otherwise. The work is done on the digits, so nothing is rounded again:
// 1.2345600000e+02 becomes 123.456.
std::string DoubleText(double value, ItemWindow window)
{
    char text[VALUE_TEXT];
    size_t n = FormatIntoBuffer(text, sizeof text - 1, "%.10d", {value});
    std::string s(text, n);
    size_t e = s.find('e');
    if (e == std::string::npos || e + 2 > s.size())
        return s;  // not a number the engine writes in this form
    const bool negative = s[0] == '-';
    std::string mantissa = s.substr(negative ? 1 : 0, e - (negative ? 1 : 0));  // "d.dddddddddd"
    const char sign = s[e + 1];
    std::string exponent_digits = s.substr(e + 2);
    int exponent = 0;
    for (char c : exponent_digits)
        exponent = exponent * 10 + (c - '0');
    // The tenth decimal is dropped, then trailing zeros, one decimal kept.
    size_t point = mantissa.find('.');
    std::string first = mantissa.substr(0, point);
    std::string decimals = point == std::string::npos ? std::string() : mantissa.substr(point + 1);
    if (decimals.size() >= 10)
        decimals.resize(9);
    while (decimals.size() > 1 && decimals.back() == '0')
        decimals.pop_back();
    if (decimals.empty())
        decimals = "0";
    const std::string minus = negative ? "-" : "";
    if (sign == '-' && exponent >= 1 && exponent <= 4) {
        // A lone zero decimal is left out here: 1.0 with exponent -3 gives 0.001, not 0.0010. With
        // decimals, 1.25 and -3 give 0.00125.
        std::string digits = first + (decimals == "0" ? std::string() : decimals);
        return minus + "0." + std::string(static_cast<size_t>(exponent - 1), '0') + digits;
    }
    if (sign != '-' && exponent <= 6) {
        std::string whole = first;
        std::string rest = decimals;
        // Moves the point right one digit at a time, filling with zeros when the decimals run out:
        // 1.0 with exponent 6 gives 1000000.0.
        for (int i = 0; i < exponent; ++i) {
            whole += rest.empty() ? '0' : rest[0];
            if (!rest.empty())
                rest.erase(0, 1);
        }
        while (rest.size() > 1 && rest.back() == '0')
            rest.pop_back();
        if (rest.empty())
            rest = "0";
        return minus + whole + "." + rest;
    }
    // The aggregate window drops the leading zero of a two-digit exponent: 1.0e+7 there, 1.0e+07
    // in the variables window.
    if (window == ItemWindow::Aggregate && exponent_digits.size() == 2 && exponent_digits[0] == '0')
        exponent_digits.erase(0, 1);
    return minus + first + "." + decimals + "e" + sign + exponent_digits;
}

void DoubleText(ItemTextBuffer& buffer, double value, ItemWindow window)
{
    AppendItemText(buffer, {DoubleText(value, window)});
}
