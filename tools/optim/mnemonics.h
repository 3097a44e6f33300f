// The mnemonic table: per mnemonic its read and write sets and the ids of
// the rules tried on it, in order.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

struct MnemonicInfo {
    std::string_view name;  // lower case; the table is sorted by it
    uint32_t reads;
    uint32_t writes;
    const char* rules;  // rule ids in the order they are tried, blank separated
};

constexpr size_t kMnemonicCount = 310;

std::span<const MnemonicInfo> mnemonic_table();
// Index of `name` (compared without case), or -1.
int lookup_mnemonic(std::string_view name);
// The row of a line's kind word (its bits 0-9).
const MnemonicInfo& mnemonic_info(unsigned kind);

// Run-time routines called by name, with the registers they read and change.
struct RuntimeRoutine {
    const char* name;
    uint32_t reads;
    uint32_t changes;
};
constexpr size_t kRuntimeRoutineCount = 96;
std::span<const RuntimeRoutine> runtime_routine_table();
const RuntimeRoutine* find_runtime_routine(std::string_view name);
