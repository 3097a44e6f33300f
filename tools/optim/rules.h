// Rules: the uniform rule signature, the rule index (every rule id with the
// group bits it tests and its function), the disable table and group gating.
//
// A rule is called with the engine's current-line variable and, for a
// per-mnemonic rule, the line's mnemonic row (nullptr for a label rule).
// It returns non-zero after changing the list and may leave the current-line
// variable on the line that now stands where the old one stood. The engine
// records the rule id and skips switched-off rules before calling; a rule
// asks need_group() for every group bit it (or one of its variants) needs.
//
// Adding a rule family: write its rules in a file of their own with this
// signature, declare them in the family's header, and name each function in
// its row of the rule index (rule_index.cpp). The mnemonic table already
// lists every rule id in the order the engine tries it; rows without a
// function are skipped, so any subset of rules may be present.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "tools/optim/asmline.h"
#include "tools/optim/mnemonics.h"

using RuleFn = int (*)(AsmLine*& line, const MnemonicInfo* info);

struct RuleEntry {
    char id[3];       // letter and digit 0-7
    uint32_t groups;  // group bits the rule tests (for one variant or all)
    RuleFn fn;        // nullptr: not built in yet; the engine treats it as "no change"
};

// Every rule id, sorted. Rule families fill in their functions in its rows.
std::span<const RuleEntry> rule_index();
const RuleEntry* find_rule(std::string_view id);
// Sets the function of rule `id` (a family installs its rules, a test its
// probes); returns the function it replaces.
RuleFn install_rule(std::string_view id, RuleFn fn);

// Label rules in the order they are tried.
std::span<const RuleEntry* const> label_rules();

// The disable table (-d): bit n of letter X's byte switches rule Xn off.
void parse_disable_option(std::string_view text);
void clear_disable_table();
bool rule_switched_off(char letter, int digit);

// Group gating: true when `group` is enabled; otherwise it becomes pending.
bool need_group(uint32_t group);
uint32_t enabled_groups();

// Label rules.
int rule_B4(AsmLine*& label, const MnemonicInfo* info);
int rule_F0(AsmLine*& label, const MnemonicInfo* info);
int rule_M4(AsmLine*& label, const MnemonicInfo* info);
int rule_M3(AsmLine*& label, const MnemonicInfo* info);
int rule_F2(AsmLine*& label, const MnemonicInfo* info);
int rule_S4(AsmLine*& label, const MnemonicInfo* info);
// Rule I0, tried by the engine first on every "[" operand once a group is
// enabled, untouchable lines included (indirect_rules.cpp).
int rule_I0(AsmLine*& line, const MnemonicInfo* info);
// Rule D4 changes nothing; the engine clears pending marks before it like any rule.
int rule_D4(AsmLine*& line, const MnemonicInfo* info);

// Helpers of the label rules that other rules use too.
// Deletes `line` and the instructions before it, one after the other, as
// long as what each writes is dead; it stops at `keep` (a rule's own line,
// which a chain round a loop may come back to).
void delete_dead_chain(AsmLine* line, const AsmLine* keep = nullptr);
bool has_memory_operand(const AsmLine* line);

// Load and clear rules (load_rules.cpp).
int rule_L0(AsmLine*& line, const MnemonicInfo* info);
int rule_C0(AsmLine*& line, const MnemonicInfo* info);
int rule_X0(AsmLine*& line, const MnemonicInfo* info);
int rule_W1(AsmLine*& line, const MnemonicInfo* info);
int rule_L1(AsmLine*& line, const MnemonicInfo* info);
int rule_L2(AsmLine*& line, const MnemonicInfo* info);

// Compare and test rules (compare_rules.cpp).
int rule_C1(AsmLine*& line, const MnemonicInfo* info);
int rule_C2(AsmLine*& line, const MnemonicInfo* info);
int rule_F1(AsmLine*& line, const MnemonicInfo* info);

// Logic and arithmetic rules (logic_rules.cpp).
int rule_A0(AsmLine*& line, const MnemonicInfo* info);
int rule_O0(AsmLine*& line, const MnemonicInfo* info);
int rule_E0(AsmLine*& line, const MnemonicInfo* info);
int rule_A1(AsmLine*& line, const MnemonicInfo* info);
int rule_A7(AsmLine*& line, const MnemonicInfo* info);
int rule_A2(AsmLine*& line, const MnemonicInfo* info);

// Shift and memory update rules (shift_rules.cpp).
int rule_S1(AsmLine*& line, const MnemonicInfo* info);
int rule_R2(AsmLine*& line, const MnemonicInfo* info);
int rule_D0(AsmLine*& line, const MnemonicInfo* info);
int rule_M0(AsmLine*& line, const MnemonicInfo* info);

// Arithmetic folding rules (arith_rules.cpp).
int rule_A5(AsmLine*& line, const MnemonicInfo* info);
int rule_N1(AsmLine*& line, const MnemonicInfo* info);
int rule_B3(AsmLine*& line, const MnemonicInfo* info);

// Branch rules (branch_rules.cpp).
int rule_B1(AsmLine*& line, const MnemonicInfo* info);
int rule_B6(AsmLine*& line, const MnemonicInfo* info);
int rule_B0(AsmLine*& line, const MnemonicInfo* info);
int rule_C3(AsmLine*& line, const MnemonicInfo* info);
int rule_C4(AsmLine*& line, const MnemonicInfo* info);

// Store, move and transfer rules (store_rules.cpp).
int rule_S2(AsmLine*& line, const MnemonicInfo* info);
int rule_M5(AsmLine*& line, const MnemonicInfo* info);
int rule_M6(AsmLine*& line, const MnemonicInfo* info);
int rule_T1(AsmLine*& line, const MnemonicInfo* info);
int rule_T2(AsmLine*& line, const MnemonicInfo* info);
int rule_S0(AsmLine*& line, const MnemonicInfo* info);
int rule_E4(AsmLine*& line, const MnemonicInfo* info);
int rule_E5(AsmLine*& line, const MnemonicInfo* info);

// Jump and loop-branch rules (jump_rules.cpp).
int rule_B2(AsmLine*& line, const MnemonicInfo* info);
int rule_A3(AsmLine*& line, const MnemonicInfo* info);
int rule_D2(AsmLine*& line, const MnemonicInfo* info);
int rule_T6(AsmLine*& line, const MnemonicInfo* info);

// Indirect operand and index load rules (indirect_rules.cpp, with I0 above).
int rule_D1(AsmLine*& line, const MnemonicInfo* info);
int rule_R0(AsmLine*& line, const MnemonicInfo* info);
int rule_R1(AsmLine*& line, const MnemonicInfo* info);
int rule_L6(AsmLine*& line, const MnemonicInfo* info);

// Stack rules (stack_rules.cpp).
int rule_P0(AsmLine*& line, const MnemonicInfo* info);
int rule_P1(AsmLine*& line, const MnemonicInfo* info);
int rule_P2(AsmLine*& line, const MnemonicInfo* info);
int rule_J0(AsmLine*& line, const MnemonicInfo* info);

// More logic, shift and arithmetic rules (logic_rules.cpp, shift_rules.cpp, arith_rules.cpp).
int rule_B5(AsmLine*& line, const MnemonicInfo* info);
int rule_N0(AsmLine*& line, const MnemonicInfo* info);
int rule_S7(AsmLine*& line, const MnemonicInfo* info);
int rule_S6(AsmLine*& line, const MnemonicInfo* info);
int rule_T4(AsmLine*& line, const MnemonicInfo* info);
int rule_C7(AsmLine*& line, const MnemonicInfo* info);
int rule_C6(AsmLine*& line, const MnemonicInfo* info);
int rule_T3(AsmLine*& line, const MnemonicInfo* info);

// Transfer and exchange rules (transfer_rules.cpp).
int rule_T7(AsmLine*& line, const MnemonicInfo* info);
int rule_D6(AsmLine*& line, const MnemonicInfo* info);
int rule_D5(AsmLine*& line, const MnemonicInfo* info);
int rule_E1(AsmLine*& line, const MnemonicInfo* info);
int rule_E2(AsmLine*& line, const MnemonicInfo* info);
int rule_T5(AsmLine*& line, const MnemonicInfo* info);

// Accumulator load and memory clear rules (accumulator_rules.cpp).
int rule_L4(AsmLine*& line, const MnemonicInfo* info);
int rule_L7(AsmLine*& line, const MnemonicInfo* info);
int rule_S5(AsmLine*& line, const MnemonicInfo* info);
int rule_M2(AsmLine*& line, const MnemonicInfo* info);
// Register reassignment rules (reassign_rules.cpp).
int rule_L5(AsmLine*& line, const MnemonicInfo* info);
int rule_A6(AsmLine*& line, const MnemonicInfo* info);

// Index arithmetic rules (index_rules.cpp).
int rule_L3(AsmLine*& line, const MnemonicInfo* info);
int rule_P4(AsmLine*& line, const MnemonicInfo* info);
int rule_E3(AsmLine*& line, const MnemonicInfo* info);
int rule_P3(AsmLine*& line, const MnemonicInfo* info);
int rule_D3(AsmLine*& line, const MnemonicInfo* info);
int rule_P5(AsmLine*& line, const MnemonicInfo* info);
int rule_A4(AsmLine*& line, const MnemonicInfo* info);

// Factors exchanged before a multiply (logic_rules.cpp) and a minimum or
// maximum stored back (arith_rules.cpp).
int rule_U0(AsmLine*& line, const MnemonicInfo* info);
int rule_M1(AsmLine*& line, const MnemonicInfo* info);
// Operations on a just loaded or just stored operand, and doubling (arith_rules.cpp).
int rule_C5(AsmLine*& line, const MnemonicInfo* info);
int rule_P6(AsmLine*& line, const MnemonicInfo* info);
int rule_T0(AsmLine*& line, const MnemonicInfo* info);
int rule_W0(AsmLine*& line, const MnemonicInfo* info);
// Recomputation rule S3 and its variant Z0 (recompute_rules.cpp).
int rule_S3(AsmLine*& line, const MnemonicInfo* info);
