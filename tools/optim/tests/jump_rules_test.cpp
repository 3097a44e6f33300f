// Jump and loop-branch rules, each alone on small blocks.
#include "tools/optim/tests/rule_case.h"

using namespace optim_test;

namespace {

// Runs jump and count-and-branch rewrites one rule at a time and compares exact listings. B2 drops
// lines that cannot be reached, and a jump whose fall-through ends at the same place: bra L5 can
// go because the code after L9 jumps to L5 too. A3 and D2 fold a step and its branch into one
// instruction such as ibeq, dbne or tbeq. These write no flags, so the flags of the step must be
// dead: an adcb at the loop head reads the carry and keeps the addd.
const RuleCase kJumpRulesCases[] = {
    {"B2 unreachable lines after rts go one by one", "B2",
     "\tnod\n\trts\n\tldaa\t#1\n\tstaa\t_v\n",
     "\trts\t\n"},
    {"B2 bra L5, a label, jbr L5: the bra goes", "B2",
     "\ttsta\n\tjbeq\tL9\n\tbra\tL5\nL9:\n\tjbr\tL5\nL5:\n\tnod\n\trts\n",
     "\ttsta\t\n\tbeq\tL9\nL9:\n\tbra\tL5\nL5:\n\trts\t\n"},
    {"B2 rts, a label, rts: the first rts goes", "B2",
     "\ttsta\n\tjbeq\tL9\n\tnod\n\trts\nL9:\n\tnod\n\trts\n",
     "\ttsta\t\n\tbeq\tL9\nL9:\n\trts\t\n"},
    {"B2 rts, a label, bra: no change", "B2",
     "\ttsta\n\tjbeq\tL9\n\tnod\n\trts\nL9:\n\tbra\tL2\nL2:\n\tnod\n\trts\n",
     "\ttsta\t\n\tbeq\tL9\n\trts\t\nL9:\n\tbra\tL2\nL2:\n\trts\t\n"},
    {"B2 a jump table after jmp stays", "B2",
     "\tjmp\t[d,x]\nL1\n\tldaa\t#1\n\tnod\n\trts\n",
     "\tjmp\t[d,x]\nL1\n\tldaa\t#1\n\trts\t\n"},
    {"A3 addd #1 and beq become ibeq when every flag is dead", "A3",
     "L1:\n\taddd\t#1\n\tbeq\tL1\n\tnod\n\trts\n",
     "L1:\n\tibeq\td,L1\n\trts\t\n"},
    {"A3 a long branch stays", "A3",
     "L1:\n\taddd\t#1\n\tlbeq\tL1\n\tnod\n\trts\n",
     "L1:\n\taddd\t#1\n\tlbeq\tL1\n\trts\t\n"},
    {"A3 a carry read at the label keeps the add", "A3",
     "L1:\n\tadcb\t#0\n\taddd\t#-1\n\tbne\tL1\n\tnod\n\trts\n",
     "L1:\n\tadcb\t#0\n\taddd\t#-1\n\tbne\tL1\n\trts\t\n"},
    {"D2 deca and bne become dbne", "D2",
     "L2:\n\tdeca\n\tbne\tL2\n\tnod\n\trts\n",
     "L2:\n\tdbne\ta,L2\n\trts\t\n"},
    {"D2 tsta and beq become tbeq", "D2",
     "\ttsta\n\tbeq\tL7\n\tclrb\nL7:\n\tnod\n\trts\n",
     "\ttbeq\ta,L7\n\tclrb\t\nL7:\n\trts\t\n"},
    {"D2 subd #1 and bne become dbne d", "D2",
     "L1:\n\tsubd\t#1\n\tbne\tL1\n\tnod\n\trts\n",
     "L1:\n\tdbne\td,L1\n\trts\t\n"},
    {"D2 inca and bne become ibne", "D2",
     "L2:\n\tinca\n\tbne\tL2\n\tnod\n\trts\n",
     "L2:\n\tibne\ta,L2\n\trts\t\n"},
    {"D2 inca before jbne stays", "D2",
     "L2:\n\tinca\n\tjbne\tL2\n\tnod\n\trts\n",
     "L2:\n\tinca\t\n\tbne\tL2\n\trts\t\n"},
    {"T6 tbeq after a load of a non-zero value goes", "T6",
     "\tldaa\t#5\n\ttbeq\ta,L1\n\tclrb\nL1:\n\tnod\n\trts\n",
     "\tldaa\t#5\n\tclrb\t\n\trts\t\n"},
    {"T6 an 8-bit load of 256 is zero: the tbeq becomes beq", "T6",
     "\tldaa\t#256\n\ttbeq\ta,L1\n\tclrb\nL1:\n\tnod\n\trts\n",
     "\tldaa\t#256\n\tbeq\tL1\n\tclrb\t\nL1:\n\trts\t\n"},
    {"T6 tbeq after ldaa #0 becomes beq", "T6",
     "\tldaa\t#0\n\ttbeq\ta,L1\n\tclrb\nL1:\n\tnod\n\trts\n",
     "\tldaa\t#0\n\tbeq\tL1\n\tclrb\t\nL1:\n\trts\t\n"},
    {"T6 tbne after a load of the register becomes bne", "T6",
     "\tldaa\t2,x\n\ttbne\ta,L4\n\tclrb\nL4:\n\tnod\n\trts\n",
     "\tldaa\t2,x\n\tbne\tL4\n\tclrb\t\nL4:\n\trts\t\n"},
    {"T6 a test of another register stays", "T6",
     "\tldab\t2,x\n\ttbne\ta,L4\n\tclrb\nL4:\n\tnod\n\trts\n",
     "\tldab\t2,x\n\ttbne\ta,L4\n\tclrb\t\nL4:\n\trts\t\n"},
};

// T6 rows turn on what the load left in the register. #5 is not zero, so tbeq goes together with
// its label, which has lost its last user. ldaa #256 keeps the low byte, 256 - 256 = 0, so the
// test becomes a beq on the Z that the load has set. A load of B tells nothing about A, so tbne a
// stays.
TEST(JumpRules, Examples) { check_cases(kJumpRulesCases); }

}  // namespace
