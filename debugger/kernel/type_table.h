// The basic types of the debug type word: their codes, the names the
// debugger prints and their sizes in target bytes; the derivation levels of
// a type word and the size of a typed object.
//
// A type word (DebugTypeCode) holds the basic code in bits 0-7 and up to
// twelve derivation levels of two bits from bits 30-31 downwards: 01
// pointer to, 10 function returning, 11 array of, 00 no further level.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

struct VariableRecord;
struct TypeDescriptor;

// Basic type codes with a meaning of their own to the kernel.
enum BasicTypeCode : uint8_t {
    TYPE_BOOL = 1,
    TYPE_SCHAR = 8,
    TYPE_CHAR = 9,
    TYPE_UCHAR = 10,
    TYPE_CHAR_BITFIELD = 11,
    TYPE_SHORT = 16,
    TYPE_USHORT = 17,
    TYPE_SHORT_BITFIELD = 18,
    TYPE_INT = 24,
    TYPE_BITFIELD = 25,
    TYPE_UINT = 26,
    TYPE_LONG = 32,
    TYPE_ULONG = 33,
    TYPE_LONG_BITFIELD = 34,
    TYPE_FLOAT = 40,
    TYPE_DOUBLE = 41,
    TYPE_LONG_DOUBLE = 42,
    TYPE_POINTER = 64,
    TYPE_ARRAY = 65,
    TYPE_STRUCT = 72,
    TYPE_UNION = 73,
    TYPE_ENUM = 74,
    TYPE_CHAR_ENUM = 75,
    TYPE_SHORT_ENUM = 76,
    TYPE_INT_ENUM = 77,
    TYPE_LONG_ENUM = 78,
    TYPE_VOID = 80,
    TYPE_LABEL = 88,
};

// Derivation level codes.
constexpr uint32_t LEVEL_NONE = 0;
constexpr uint32_t LEVEL_POINTER = 1;
constexpr uint32_t LEVEL_FUNCTION = 2;
constexpr uint32_t LEVEL_ARRAY = 3;
constexpr int MAX_DERIVATION_LEVELS = 12;

// The far flag of a pointer level's descriptor word.
constexpr uint32_t POINTER_FAR_FLAG = 0x40;

// One row of the basic type table.
struct BasicTypeRow {
    uint8_t code;
    const char* name;  // as printed, trailing blanks included
    uint8_t size;      // target bytes; 0 for types sized by their descriptor or without size
};

// The table in code order (30 rows).
std::span<const BasicTypeRow> BasicTypeTable();
// The row of a basic code, or null for a code the table does not have.
const BasicTypeRow* FindBasicType(uint8_t code);

// The codes that have a size, in the order that selects their default
// display format (28 entries).
std::span<const uint8_t> SizedTypeOrder();

inline uint8_t BasicTypeOf(uint32_t type) { return static_cast<uint8_t>(type & 0xFF); }
// The number an integer value slot of the type holds, as a double: an
// unsigned long from its 32 bits unsigned, the other types as they stand
// (their slots hold the value, signed or not).
inline double IntegerSlotAsDouble(uint32_t type, int32_t slot)
{
    return type == TYPE_ULONG ? static_cast<double>(static_cast<uint32_t>(slot)) : static_cast<double>(slot);
}
// The level code at depth i (0: the outermost, bits 30-31).
inline uint32_t DerivationLevel(uint32_t type, int i) { return (type >> (30 - 2 * i)) & 3; }
// Non-zero levels from the top down to the first zero one.
int CountDerivationLevels(uint32_t type);
// Leading pointer levels: the 01 codes from the top down to the first other code.
int CountTypeDerivations(uint32_t type);
// True when the outermost level is a pointer or an array.
inline bool IsPointerLike(uint32_t type)
{
    uint32_t outer = DerivationLevel(type, 0);
    return outer == LEVEL_POINTER || outer == LEVEL_ARRAY;
}
// The type with a new outermost level (the others move inwards); a type
// that has twelve levels takes no further one.
inline uint32_t AddDerivationLevel(uint32_t type, uint32_t level)
{
    if (DerivationLevel(type, MAX_DERIVATION_LEVELS - 1) != LEVEL_NONE)
        return type;
    return (type & 0xFF) | ((type >> 2) & 0x3FFFFF00u) | level << 30;
}
// The type without its outermost level.
inline uint32_t RemoveOuterLevel(uint32_t type) { return (type & 0xFF) | ((type & 0xFFFFFF00u) << 2); }
// The floating types: float, double and long double without a level.
inline bool IsFloatingType(uint32_t type) { return type >= 40 && type <= 42; }
// True for the four bit-field codes.
bool IsBitFieldType(uint8_t code);
// True for structures, unions and the enumerations (72 to 78).
bool IsTaggedType(uint8_t code);

// Size in target bytes of an object of the type whose descriptor words are
// given (array levels multiply by their dimension, pointer and function
// levels are 2 bytes or 4 when far, structures take their record's size).
uint32_t GetTypeSize(uint32_t type, const TypeDescriptor& descriptor);
uint32_t GetTypeSize(const VariableRecord& variable);
