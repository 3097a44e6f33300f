// The typed value of an expression: the evaluator's result, what the
// displays print and what assignments write. Its type word is a
// DebugTypeCode (type_table.h); its descriptor holds the words of the
// levels from the current outermost one inwards, and the tag.
#pragma once

#include <cstdint>
#include <string>

#include "debugger/kernel/debug_tables.h"

// The 8-byte value slot: integers, pointers and enumerations as a signed
// 32-bit number, the floating types (40, 41, 42) as a host double.
struct ValueSlot {
    int32_t integer = 0;
    double real = 0;
};

// A double as a 32-bit integer: truncated towards zero, values beyond the
// range (and NaN) held at its ends.
inline int32_t TruncatedInteger(double d)
{
    if (!(d > -2147483649.0))
        return d != d ? 0 : INT32_MIN;
    if (!(d < 2147483648.0))
        return INT32_MAX;
    return static_cast<int32_t>(d);
}

// A double converted to an unsigned long as C does: truncated towards
// zero; values beyond 0 .. 2^32-1 (and NaN) held at its ends. The slot
// holds the 32 bits.
inline int32_t TruncatedUnsignedLong(double d)
{
    if (!(d > 0))
        return 0;
    if (!(d < 4294967296.0))
        return -1;
    return static_cast<int32_t>(static_cast<uint32_t>(d));
}

struct ValueBlock {
    const VariableRecord* link = nullptr;  // the symbol entry the value came from
    uint8_t coreIndex = 0;
    uint16_t pointerInfo = 0;  // attribute bits; bit 15: mapped through the option table
    uint32_t size = 0;         // of the result's type when it is an object, else 0
    uint32_t type = 0;         // DebugTypeCode
    uint32_t address = 0;      // paged address, register code, or a debugger symbol's value
    std::string text;          // the expression's text
    TypeDescriptor descriptor;
    std::string symbolName;    // class 26: the debugger variable's symbol
    ValueSlot value;
    uint8_t storageClass = 0;  // 0: not an object
    uint32_t count = 0;        // elements of an array slice to display (0: one value)

    bool floating() const { return type >= 40 && type <= 42; }
    // The value as an integer (a floating value truncated).
    int32_t integerValue() const { return floating() ? TruncatedInteger(value.real) : value.integer; }
    // The value converted to the slot of an integer type as C converts it
    // (a floating value to an unsigned long keeps its 32 bits unsigned).
    int32_t integerValueFor(uint32_t integerType) const
    {
        return floating() && integerType == 33 ? TruncatedUnsignedLong(value.real) : integerValue();  // unsigned long
    }
    // The storage-class byte stored after the text: 9 for a value that is
    // not an object.
    uint8_t textClass() const { return storageClass != 0 ? storageClass : 9; }
    // The word of the outermost derivation level (0 when it has none).
    uint32_t levelWord() const
    {
        size_t i = LevelWordIndex(type);
        return i < descriptor.words.size() ? descriptor.words[i] : 0;
    }
    // Moves the descriptor on past the outermost level's word.
    void dropLevelWord()
    {
        size_t i = LevelWordIndex(type);
        if (i < descriptor.words.size())
            descriptor.words.erase(descriptor.words.begin() + static_cast<long>(i));
    }
};

// The storage classes whose objects are read through the CPU registers.
bool IsRegisterClass(uint8_t storageClass);
// Variables held in registers (4, 5, 7, 23): shown although they have no
// address, so error 53 counts as none for them in eval and monit.
inline bool IsRegisterHeldClass(uint8_t storageClass)
{
    return storageClass == 4 || storageClass == 5 || storageClass == 7 || storageClass == 23;
}
