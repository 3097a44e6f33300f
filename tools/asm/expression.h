// Expression values and the evaluator of operands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct AsmSymbol;

// Class and relocation flags of an expression (one byte).
enum : uint8_t {
    kClassAbsolute = 0,
    kClassRelocatable = 1,
    kClassDirect = 2,
    kClassLong = 3,
    kClassMask = 0x0F,
    kExprPhysical = 0x10,
    kExprPcRelative = 0x20,
    kExprHigh = 0x40,
    kExprPage = 0x80,
};

struct AsmExpression {
    int32_t value = 0;
    AsmSymbol* symbol = nullptr;  // the symbol the value depends on
    int section = 0;              // section number, 0 for none
    uint8_t flags = 0;            // class and relocation flags

    bool is_absolute() const { return flags == 0; }
};

// What the last expression parsed read of label positions: the labels,
// symbols not yet defined and "*" it read (`count`), the symbol when it read
// one, and whether it read "*".
struct AsmPositionReads {
    int count = 0;
    AsmSymbol* symbol = nullptr;
    bool here = false;
};
const AsmPositionReads& asm_last_position_reads();
// Values that depend on label positions, parsed since the last clear: bit 0
// an absolute one (a distance, a label of an abs section), bit 1 a relocatable one.
enum : int { kPositionAbsolute = 1, kPositionRelocatable = 2 };
int asm_position_values();
void asm_clear_position_values();

// Parses a full expression; the first token that cannot continue it is pushed back.
// Returns false when a diagnostic was recorded (the value is then still usable).
void asm_parse_expression(AsmExpression& out);

// The most common operand values, read without the scanner: a decimal number
// (default radix 10) or a symbol name that stands alone before ",", "]", ")"
// or the end of `text`. Gives the same value, references and position reads
// as asm_parse_expression; `consumed` is the value's length. Returns false
// (nothing read, nothing defined) for any other text, and for a register
// name with `register_seen` set.
bool asm_parse_plain_value(std::string_view text, AsmExpression& out, size_t& consumed, bool& register_seen);

// An absolute value in -256..255, or a relocatable expression of class 2 or flagged high or page.
bool asm_fits_signed_byte(const AsmExpression& e);
// An absolute value in 0..255, or the same relocatable cases.
bool asm_fits_unsigned_byte(const AsmExpression& e);
