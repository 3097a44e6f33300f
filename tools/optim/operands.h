// Operand analysis: which registers an instruction's operands read and write.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "tools/optim/mnemonics.h"

struct RegisterName {
    const char* name;
    uint32_t mask;
};
constexpr size_t kRegisterNameCount = 31;
std::span<const RegisterName> register_name_table();

struct OperandUse {
    uint32_t reads = 0;
    uint32_t writes = 0;
    size_t stop = 0;  // where the scan stopped: a comment or the end
};

// Scans `operands` (register names in upper case are lowered in place).
OperandUse analyse_operands(std::string& operands, const MnemonicInfo& info);

// The first register name whose mask equals `mask`, or nullptr.
const char* register_name(uint32_t mask);
