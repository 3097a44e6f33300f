// The one-line assembler: one HC12 instruction from its text, written into
// target memory. Operand expressions go through the kernel's evaluator.
//
// Operand forms: "#" expression (immediate); "<" expression (direct); a
// plain expression (extended, or a branch target); indexed "n,r", "n,+r",
// "n,-r", "n,r+", "n,r-", "a,r", "b,r", "d,r", "[n,r]", "[d,r]"; "r1,r2"
// for tfr, exg and sex; "r,target" for the loop primitives; bit operations
// add ",mask" (with or without "#") and, for brset and brclr, ",target";
// call adds ",page" unless its operand is indirect; movb and movw take a
// source and a destination. A leading "name:" is a label, defined as a
// debugger symbol at the address.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The numbered messages of the line assembler.
enum LineAssemblerMessage : int {
    ASM_SYNTAX_ERROR = 13,
    ASM_ILLEGAL_INSTRUCTION = 17,
    ASM_OFFSET_TOO_LARGE = 23,
    ASM_INCOMPATIBLE_REGISTERS = 24,
    ASM_VALUE_TOO_LARGE = 25,
    ASM_INCORRECT_INDEX_REGISTER = 26,
    ASM_INCORRECT_ADDRESSING_MODE = 27,
    ASM_UNCOMPATIBLE_ADDRESSING_MODE = 28,
};

struct AssembledInstruction {
    std::vector<uint8_t> bytes;
    int error = 0;          // 0, or the message number
    bool expression = false;  // the text was an expression, evaluated, not an instruction
    std::vector<std::string> labels;  // the names before ":"
};

// Assembles the text as the instruction at the paged address, writing nothing.
AssembledInstruction AssembleText(uint32_t address, std::string_view text);
// Assembles and writes the bytes at the address (nothing on an error, which
// is reported as its numbered message); the number of bytes written, 0
// after an error or for an expression.
int AssembleInstruction(uint32_t address, std::string_view text);
