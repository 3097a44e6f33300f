/*
 * Answers questions about debug type words from two constant tables and the two-bit levels in the
 * word. Names and fixed sizes come from a table searched by code; the size of a whole object comes
 * from a walk down the levels that takes one descriptor word per level. No state is changed, so
 * the calls need no order.
 */
#include "debugger/kernel/type_table.h"

#include <algorithm>

#include "debugger/kernel/debug_tables.h"

namespace {

// Rows must stay in ascending code order, since FindBasicType does a binary search on them.
constexpr BasicTypeRow rows[] = {
    {TYPE_BOOL, "_Bool", 1},
    {TYPE_SCHAR, "signed char", 1},
    {TYPE_CHAR, "char", 1},
    {TYPE_UCHAR, "unsigned char", 1},
    {TYPE_CHAR_BITFIELD, "char bit-field", 1},
    {TYPE_SHORT, "short", 2},
    {TYPE_USHORT, "unsigned short", 2},
    {TYPE_SHORT_BITFIELD, "short bit-field", 2},
    {TYPE_INT, "int", 2},
    {TYPE_BITFIELD, "bit-field", 2},
    {TYPE_UINT, "unsigned int", 2},
    {TYPE_LONG, "long", 4},
    {TYPE_ULONG, "unsigned long", 4},
    {TYPE_LONG_BITFIELD, "long bit-field", 4},
    {TYPE_FLOAT, "float", 4},
    {TYPE_DOUBLE, "double", 8},
    {TYPE_LONG_DOUBLE, "long double", 8},
    {44, "short _Fract", 2},
    {45, "long _Fract", 4},
    {TYPE_POINTER, "pointer to", 2},
    {TYPE_ARRAY, "array", 0},
    {TYPE_STRUCT, "struct", 0},
    {TYPE_UNION, "union", 0},
    {TYPE_ENUM, "enum", 2},
    {TYPE_CHAR_ENUM, "(char) enum ", 1},
    {TYPE_SHORT_ENUM, "(short) enum ", 2},
    {TYPE_INT_ENUM, "(int) enum", 2},
    {TYPE_LONG_ENUM, "(long) enum", 4},
    {TYPE_VOID, "void", 0},
    {TYPE_LABEL, "label ", 0},
};

// The index in this list is the position GetDefaultFormat takes: 0 to 8 pick a pattern by radix
// and 13 is the pointer. An entry that moves must take its pattern along.
constexpr uint8_t sized_order[] = {9,  8,  16, 24, 32, 10, 17, 26, 33, 1,  40, 41, 42, 64,
                                   72, 73, 65, 74, 75, 76, 77, 78, 11, 25, 18, 34, 44, 45};

// Level and word advance together: array of array of char with words 3 and 4 gives 3 * (4 * 1) =
// 12.
uint32_t level_size(uint32_t type, int level, const TypeDescriptor& d, size_t word)
{
    if (level >= MAX_DERIVATION_LEVELS || DerivationLevel(type, level) == LEVEL_NONE) {
        uint8_t code = BasicTypeOf(type);
        if (code == TYPE_STRUCT || code == TYPE_UNION)
            return d.tag != nullptr ? d.tag->size : 0;
        const BasicTypeRow* row = FindBasicType(code);
        return row != nullptr ? row->size : 0;
    }
    // A missing word counts as 0, which gives an array size 0 and a pointer 2 bytes.
    uint32_t w = word < d.words.size() ? d.words[word] : 0;
    if (DerivationLevel(type, level) == LEVEL_ARRAY)
        return w * level_size(type, level + 1, d, word + 1);
    return (w & POINTER_FAR_FLAG) != 0 ? 4 : 2;
}

}  // namespace

std::span<const BasicTypeRow> BasicTypeTable() { return rows; }

const BasicTypeRow* FindBasicType(uint8_t code)
{
    // For a code without a row, such as 43, the search stops at the next higher one, 44, so the
    // code is compared again.
    auto it = std::lower_bound(std::begin(rows), std::end(rows), code,
                               [](const BasicTypeRow& r, uint8_t c) { return r.code < c; });
    return it != std::end(rows) && it->code == code ? it : nullptr;
}

std::span<const uint8_t> SizedTypeOrder() { return sized_order; }

int CountDerivationLevels(uint32_t type)
{
    int n = 0;
    while (n < MAX_DERIVATION_LEVELS && DerivationLevel(type, n) != LEVEL_NONE)
        ++n;
    return n;
}

int CountTypeDerivations(uint32_t type)
{
    int n = 0;
    while (n < MAX_DERIVATION_LEVELS && DerivationLevel(type, n) == LEVEL_POINTER)
        ++n;
    return n;
}

bool IsBitFieldType(uint8_t code)
{
    return code == TYPE_CHAR_BITFIELD || code == TYPE_SHORT_BITFIELD || code == TYPE_BITFIELD ||
           code == TYPE_LONG_BITFIELD;
}

bool IsTaggedType(uint8_t code) { return code >= TYPE_STRUCT && code <= TYPE_LONG_ENUM; }

uint32_t GetTypeSize(uint32_t type, const TypeDescriptor& descriptor)
{
    return level_size(type, 0, descriptor, LevelWordIndex(type));
}

uint32_t GetTypeSize(const VariableRecord& variable) { return GetTypeSize(variable.type, variable.descriptor); }
