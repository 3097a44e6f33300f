// One instruction at a target address as a line of assembly text.
#pragma once

#include <cstdint>
#include <string>

constexpr int DISASM_TEXT = 1;      // produce the text (every caller passes it)
constexpr int DISASM_SIMULATE = 2;  // run the instruction instead (simulator)
constexpr size_t DISASM_TEXT_CAPACITY = 512;

// Decodes the instruction at the paged address through the current target
// services. Returns its length in bytes, or -1 for an unknown opcode (the
// text is then "???" and the opcode). With DISASM_SIMULATE the instruction is
// executed on the register cache and target memory instead.
int DisassembleInstruction(uint32_t address, int flags, std::string& text);

// The paged target of a relative branch, by the program-window rule.
uint32_t branch_target(uint32_t next, int offset, bool window_enabled);
