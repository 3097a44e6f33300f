// Instruction sizes and branch reach: the most bytes the assembler can make
// of a line, and whether a branch of limited reach gets to its label.
//
// The branches that the assembler cannot lengthen (the loop primitives
// dbeq ... tbne with a 9-bit offset, brset and brclr with an 8-bit one) must
// reach their label; one that does not stops the assembly of the whole file.
// The other branches the assembler makes long when they need it, so they are
// counted at their longest here.
#pragma once

#include <cstdint>
#include <string_view>

#include "tools/optim/asmline.h"

// The most bytes of one line in the assembler's output; -1 when unknown
// (an instruction the encoder rejects, a directive that is not sized).
int line_size_bound(const AsmLine* line);
// The same for an instruction given as mnemonic and operand text.
int instruction_size_bound(std::string_view mnemonic, std::string_view operand);

// Offset ranges of the branch forms, from the end of the branch.
struct BranchRange {
    long low;
    long high;
};
constexpr BranchRange kShortReach{-128, 127};  // b<cc>, bra, brset, brclr
constexpr BranchRange kLoopReach{-256, 255};   // dbeq dbne ibeq ibne tbeq tbne

// Whether a branch of at most `size` bytes, standing right after the line
// `after` (the line it replaces, or the one it follows), reaches `label`
// within `range`, however long the lines between become. `after` and `label`
// are lines of the block.
bool branch_reaches(const AsmLine* after, int size, const AsmLine* label, BranchRange range);

// A branch the assembler cannot lengthen: its range, or none (low = high = 0).
BranchRange fixed_branch_range(const AsmLine* line);

// Rewrites every branch the assembler cannot lengthen that may not reach its
// label into the opposite branch over a jump to the label:
// "brset v,#1,L" becomes "brclr v,#1,L2; jbr L; L2:", "dbne d,L" becomes
// "dbeq d,L2; jbr L; L2:". Returns the number of branches rewritten.
int lengthen_far_branches();
