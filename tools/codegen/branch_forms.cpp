// The branch mnemonic table.
#include "tools/codegen/branch_forms.h"

namespace {
constexpr std::string_view kShort[11] = {"bra", "blt", "ble", "bgt", "bge", "beq",
                                         "bne", "blo", "bls", "bhi", "bhs"};
constexpr std::string_view kPseudo[11] = {"jbr",  "jblt", "jble", "jbgt", "jbge", "jbeq",
                                          "jbne", "jblo", "jbls", "jbhi", "jbhs"};
constexpr std::string_view kReal[11] = {"jmp",  "lblt", "lble", "lbgt", "lbge", "lbeq",
                                        "lbne", "lblo", "lbls", "lbhi", "lbhs"};
std::string_view table[kBranchEntries];

// Fills the table during static initialisation, so lookups before any explicit choice find the
// short and pseudo forms.
struct Init {
    Init() { set_branch_forms(false, false); }
} init;
}  // namespace

void set_branch_forms(bool no_optimizer, bool pic) {
    for (int i = 0; i < 11; ++i) {
        table[i] = kShort[i];
        // Entry i and entry 11 + i are the same condition: for i = 1, "blt" and "jblt" or "lblt".
        // Sizing subtracts 11 to shorten a branch.
        table[11 + i] = no_optimizer ? kReal[i] : kPseudo[i];
    }
    // Must follow the loop, which would overwrite it; it replaces "jbr" and "jmp" alike.
    if (pic) table[11] = "lbra";
}

std::string_view branch_mnemonic(int entry) {
    return entry >= 0 && entry < kBranchEntries ? table[entry] : std::string_view("bra");
}

std::string_view long_jump_mnemonic() { return table[11]; }

namespace {
// bra blt ble bgt bge beq bne blo bls bhi bhs, short then long.
constexpr BranchRow kRows[kBranchEntries] = {
    {158, 0, 0, 2},       {152, 135, 155, 18},  {153, 136, 154, 26},  {154, 142, 153, 26},
    {155, 141, 152, 18},  {156, 143, 157, 10},  {157, 138, 156, 10},  {172, 171, 175, 34},
    {173, 170, 174, 42},  {174, 169, 173, 42},  {175, 168, 172, 34},
    {139, 0, 0, 3},       {141, 135, 155, 20},  {142, 136, 154, 28},  {136, 142, 153, 28},
    {135, 141, 152, 20},  {138, 143, 157, 12},  {143, 138, 156, 12},  {168, 171, 175, 36},
    {169, 170, 174, 44},  {170, 169, 173, 44},  {171, 168, 172, 36},
};
}  // namespace

// No range check: a -1 from branch_entry_of_kind must be caught first. Entry 1 has attributes 18,
// which is size 2 plus flag bits 16, and its short inverse 155 is entry 4, "bge".
const BranchRow& branch_row(int entry) { return kRows[entry]; }

// Kinds are unique across the rows, so the first match is the only one: 141 gives 12. The 0 stored
// as the inverse of the unconditional forms matches no row.
int branch_entry_of_kind(int kind) {
    for (int i = 0; i < kBranchEntries; ++i)
        if (kRows[i].kind == kind) return i;
    return -1;
}
