// One instruction at a target address as a line of assembly text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "debugger/target/indexed.h"

constexpr int DISASM_TEXT = 1;      // produce the text (every caller passes it)
constexpr int DISASM_SIMULATE = 2;  // run the instruction instead (simulator)
constexpr size_t DISASM_TEXT_CAPACITY = 512;

// Decodes the instruction at the paged address through the current target
// services. Returns its length in bytes, or -1 for an unknown opcode (the
// text is then "???" and the opcode). With DISASM_SIMULATE the instruction is
// executed on the register cache and target memory instead.
int DisassembleInstruction(uint32_t address, int flags, std::string& text);

class TargetServices;

// What one instruction is, for code that follows the program's flow
// rather than printing it.
struct InstructionFacts {
    std::string_view name;  // the mnemonic
    int length = 0;
    uint8_t postbyte = 0;        // of a transfer, exchange or loop instruction
    bool registerForm = false;   // its operand is such a postbyte
    std::optional<uint32_t> branchTarget;  // a relative branch's paged target
    std::optional<uint16_t> extended;      // an extended operand's CPU address
    int indexedCount = 0;
    IndexedOperand indexed[2];  // indexed operands, in their order in the code
};

// Decodes the instruction at the paged address (the CPU12 and the CPU12X's
// own rows); its length, or -1 for an opcode the tables do not have.
int DecodeInstruction(TargetServices& services, uint32_t address, InstructionFacts& facts);

// The paged target of a relative branch, by the program-window rule.
uint32_t branch_target(uint32_t next, int offset, bool window_enabled);
