// Type and variable descriptions: the declaration texts of variables (the
// browsers, `vars`, `update`), the conversion of a cast's or sizeof's type
// words into an evaluator value, and the source listings of `print` and
// `frame`.
#pragma once

#include <cstdint>
#include <string>

struct LocationSpec;
struct ValueBlock;
struct VariableRecord;

// "register int  x": the class word, the type name, a blank, the tag, a
// blank and the name with its level texts; "machine register <name>" for
// a processor register, the special register's name for class 25.
std::string DescribeVariable(const VariableRecord& variable);
// As DescribeVariable with one blank after a missing tag, a bit-field's
// width after its name, and no class word for an external.
std::string DescribeVariableBrief(const VariableRecord& variable);
// The declaration of the variable's type without its name, structures and
// unions expanded member by member (a structure reached through a pointer
// is named, not expanded).
std::string DescribeTypeFully(const VariableRecord& variable, int indent);
// "timing register $time" for 1, "????? " otherwise.
std::string SpecialRegisterName(uint32_t value);

// The type words of a cast or sizeof, as bits.
enum CastFlags : uint32_t {
    CAST_CHAR = 0x01, CAST_SHORT = 0x02, CAST_INT = 0x04, CAST_LONG = 0x08, CAST_FLOAT = 0x10,
    CAST_DOUBLE = 0x20, CAST_SIGNED = 0x40, CAST_UNSIGNED = 0x80, CAST_CONST = 0x100, CAST_VOLATILE = 0x200,
    CAST_VOID = 0x400, CAST_STRUCT = 0x800, CAST_UNION = 0x1000, CAST_ENUM = 0x2000, CAST_LONG_LONG = 0x4000,
    CAST_TYPEDEF = 0x8000,
};
// The flags of a typedef's basic type; 0 for a type that cannot be cast to.
uint32_t TypedefCastFlags(uint8_t basicType);
// Converts the value to the cast's type: false when the cast is refused.
// `typeEntry` is the typedef's, or the tag's, entry (null when none).
bool ApplyCastType(uint32_t flags, ValueBlock& value, const VariableRecord* typeEntry, int pointerLevels);
// Makes the value the int result of sizeof of the type words.
void SetSizeofResult(ValueBlock& value, const VariableRecord* typeEntry, uint32_t flags, bool isPointer);

// The source lines of the selected frame of the main core:
// "| name():line|" (or "| file:line|" for a placeholder) and the text.
void PrintFunctionLines();
// `print`: the lines of a file, a function or a range, each as the number,
// two blanks and the text; with code the instructions of each line after it.
void PrintSourceRange(const LocationSpec& location, bool withCode);
