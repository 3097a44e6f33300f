// Branch mnemonics: 22 entries, the short forms bra..bhs (0-10) and the long
// forms (11-21) in the same order. The long forms are the optimiser's
// pseudo forms (jbr, jblt ...) or, without the optimiser, the real ones.
#pragma once
#include <string_view>

constexpr int kBranchEntries = 22;

// Chooses the long forms: real ones under "-no"; "lbra" for entry 11 under "cr".
void set_branch_forms(bool no_optimizer, bool pic);
std::string_view branch_mnemonic(int entry);
// The unconditional jump written outside the table: jbr, jmp or lbra.
std::string_view long_jump_mnemonic();

// One row of the branch table, indexed like the mnemonics.
struct BranchRow {
    int kind;            // code item kind
    int inverse_long;    // kind of the negated long form (0 for bra/jbr)
    int inverse_short;   // kind of the negated short form (0 for bra/jbr)
    int attributes;      // low 3 bits: size in bytes; bits 3-5: flags tested
};
const BranchRow& branch_row(int entry);
// The entry of a branch kind, or -1 when the kind is not a branch.
int branch_entry_of_kind(int kind);
inline bool is_branch_kind(int kind) { return branch_entry_of_kind(kind) >= 0; }
inline bool is_long_branch_entry(int entry) { return entry >= 11; }
