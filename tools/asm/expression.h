// Expression values and the evaluator of operands.
#pragma once

#include <cstdint>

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

// An absolute value in -256..255, or a relocatable expression of class 2 or flagged high or page.
bool asm_fits_signed_byte(const AsmExpression& e);
// An absolute value in 0..255, or the same relocatable cases.
bool asm_fits_unsigned_byte(const AsmExpression& e);
