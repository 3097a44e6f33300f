// Stack rules, each alone on small blocks.
#include "tools/optim/tests/rule_case.h"

using namespace optim_test;

namespace {

// Pairs short assembly blocks with the listing expected once the single rule named in the row has
// run. A row holds a title, a rule id, the input and the expected text, and the table goes to
// check_cases as a whole. Rows where the rule fires sit beside near misses where a branch, a label
// or a stack read must keep the code. In the expected text nod is gone, jbeq and jbr appear as beq
// and bra, and a mnemonic without operand is followed by a tab. P2 rows add byte counts: psha
// pushes 1, so leas 3,s shrinks to leas 2,s.
const RuleCase kCases[] = {
    {"P0 a load from the top of the stack before the pull becomes the pull", "P0",
     "\tldx\t0,s\n\tstx\t_w\n\tpulx\n\tnod\n\trts\n",
     "\tpulx\t\n\tstx\t_w\n\trts\t\n"},
    {"P0 a read of the stack in between keeps the load", "P0",
     "\tldx\t0,s\n\tldab\t2,s\n\tpulx\n\tnod\n\trts\n",
     "\tldx\t0,s\n\tldab\t2,s\n\tpulx\t\n\trts\t\n"},
    {"P1 pshd directly followed by puld goes", "P1",
     "\tpshd\n\tpuld\n\tstd\t_w\n\tnod\n\trts\n",
     "\tstd\t_w\n\trts\t\n"},
    {"P1 pshx and leas 2,s go", "P1",
     "\tpshx\n\tstab\t_v\n\tleas\t2,s\n\tnod\n\trts\n",
     "\tstab\t_v\n\trts\t\n"},
    {"P1 a reload of the pushed word goes", "P1",
     "\tpshx\n\tldx\t0,s\n\tstx\t_w\n\tjsr\t_g\n\tpulx\n\tnod\n\trts\n",
     "\tpshx\t\n\tstx\t_w\n\tjsr\t_g\n\tpulx\t\n\trts\t\n"},
    {"P1 a pull before the push stays while the register is read", "P1",
     "\tpulx\n\tpshx\n\tstx\t_w\n\tnod\n\trts\n",
     "\tpulx\t\n\tpshx\t\n\tstx\t_w\n\trts\t\n"},
    {"P2 psha and leas 3,s become leas 2,s", "P2",
     "\tpsha\n\tleas\t3,s\n\tnod\n\trts\n",
     "\tleas\t2,s\n\trts\t\n"},
    {"P2 two stack releases add up", "P2",
     "\tleas\t2,s\n\tldab\t_v\n\tleas\t4,s\n\tnod\n\trts\n",
     "\tleas\t6,s\n\tldab\t_v\n\trts\t\n"},
    {"P2 a branch in between keeps both", "P2",
     "\tleas\t-2,s\n\ttstb\n\tjbeq\tL1\n\tleas\t2,s\nL1:\n\tnod\n\trts\n",
     "\tleas\t-2,s\n\ttstb\t\n\tbeq\tL1\n\tleas\t2,s\nL1:\n\trts\t\n"},
    {"P2 paths that part and join again between the two adjustments", "P2",
     "\tleas\t-4,s\n\ttstb\n\tjbeq\tL1\n\tincb\nL1:\n\tstab\t_w\n\tleas\t4,s\n\tnod\n\trts\n",
     "\ttstb\t\n\tbeq\tL1\n\tincb\t\nL1:\n\tstab\t_w\n\trts\t\n"},
    {"P2 a jump within the lines between", "P2",
     "\tleas\t-4,s\n\ttstb\n\tjbeq\tL1\n\tincb\n\tjbr\tL2\nL1:\n\tdecb\nL2:\n\tstab\t_w\n\tleas\t2,s\n\tnod\n\trts\n",
     "\tleas\t-2,s\n\ttstb\t\n\tbeq\tL1\n\tincb\t\n\tbra\tL2\nL1:\n\tdecb\t\nL2:\n\tstab\t_w\n\trts\t\n"},
    {"P2 a branch straight to the release keeps both", "P2",
     "\tleas\t-2,s\n\ttstb\n\tjbeq\tL1\n\tincb\n\tstab\t_w\nL1:\n\tleas\t2,s\n\tnod\n\trts\n",
     "\tleas\t-2,s\n\ttstb\t\n\tbeq\tL1\n\tincb\t\n\tstab\t_w\nL1:\n\tleas\t2,s\n\trts\t\n"},
    {"P2 a path from another stack change keeps both", "P2",
     "\ttstb\n\tjbeq\tL1\n\tleas\t-2,s\n\tjbr\tL2\nL1:\n\tleas\t-4,s\nL2:\n\tincb\n\tleas\t2,s\n\tnod\n\trts\n",
     "\ttstb\t\n\tbeq\tL1\n\tleas\t-2,s\n\tbra\tL2\nL1:\n\tleas\t-4,s\nL2:\n\tincb\t\n\tleas\t2,s\n\trts\t\n"},
    {"P2 pshcw pushes two bytes", "P2",
     "\tpshcw\n\tleas\t3,s\n\tpshcw\n\tleas\t1,s\n\tnod\n\trts\n",
     "\tleas\t1,s\n\tpshcw\t\n\tleas\t1,s\n\trts\t\n"},
    {"J0 a call through an address loaded PC-relative becomes lbsr", "J0",
     "\tleax\t_f,pcr\n\tjsr\t0,x\n\tnod\n\trts\n",
     "\tlbsr\t_f\n\trts\t\n"},
    {"J0 leay and jsr 0,y", "J0",
     "\tleay\t_g,pcr\n\tjsr\t0,y\n\tnod\n\trts\n",
     "\tlbsr\t_g\n\trts\t\n"},
    {"J0 a call through another register or offset stays", "J0",
     "\tleax\t_f,pcr\n\tjsr\t0,y\n\tleay\t_f,pcr\n\tjsr\t2,y\n\tnod\n\trts\n",
     "\tleax\t_f,pcr\n\tjsr\t0,y\n\tleay\t_f,pcr\n\tjsr\t2,y\n\trts\t\n"},
};

// All rows run inside one gtest case, so a test filter selects the whole table or none of it. A
// row added to kCases needs no new test, but its expected text must match the printed form, tabs
// included. For P2, work out the net adjustment first: -4 then 4 leaves no leas, while -4 then 2
// leaves leas -2,s at the earlier place.
TEST(StackRules, Examples) { check_cases(kCases); }

}  // namespace
