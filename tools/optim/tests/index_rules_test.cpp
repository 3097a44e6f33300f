// Index arithmetic rules, each alone on small blocks.
#include "tools/optim/tests/rule_case.h"

using namespace optim_test;

namespace {

// Feeds short assembly blocks to one index rule at a time and compares the printed result with
// exact text. Rows that must fire stand beside near misses that must stay. Even a "no change" row
// differs from its input, since nod and nof vanish and an instruction without operand is printed
// with a tab after it. Adjustments are summed: 2 and -2 give 0, so both leax go, while 2 and 3
// give leas 5,s. leax writes no flags and inx writes Z but not the carry, which is why bcc allows
// the change to inx and beq does not.
const RuleCase kCases[] = {
    // Successive constant adjustments.
    {"L3 leax 2,x and leax -2,x around a use of Y: both go", "L3",
     "\tleax\t2,x\n\tldaa\t0,y\n\tleax\t-2,x\n\tstx\t_w\n\tnod\n\trts\n",
     "\tldaa\t0,y\n\tstx\t_w\n\trts\t\n"},
    {"L3 leas 2,s and leas 3,s add up", "L3",
     "\tleas\t2,s\n\tldaa\t_v\n\tleas\t3,s\n\tnod\n\trts\n",
     "\tldaa\t_v\n\tleas\t5,s\n\trts\t\n"},
    {"L3 the first user of X is a load: no change", "L3",
     "\tleax\t2,x\n\tldaa\t0,x\n\tleax\t3,x\n\tstx\t_w\n\tnod\n\trts\n",
     "\tleax\t2,x\n\tldaa\t0,x\n\tleax\t3,x\n\tstx\t_w\n\trts\t\n"},
    {"L3 leax 1,x before a branch on the carry becomes inx", "L3",
     "\tleax\t1,x\n\tbcc\tL1\n\tstx\t_w\nL1:\n\tnof\n\trts\n",
     "\tinx\t\n\tbcc\tL1\n\tstx\t_w\nL1:\n\trts\t\n"},
    {"L3 leax 1,x with Z read after stays", "L3",
     "\tleax\t1,x\n\tbeq\tL1\n\tinc\t_w\nL1:\n\tnod\n\trts\n",
     "\tleax\t1,x\n\tbeq\tL1\n\tinc\t_w\nL1:\n\trts\t\n"},
    // Post-increment and post-decrement.
    {"P4 ldaa 0,x, inx becomes ldaa 1,x+", "P4",
     "\tldaa\t0,x\n\tinx\n\tstaa\t_w\n\tstx\t_u\n\tnod\n\trts\n",
     "\tldaa\t1,x+\n\tstaa\t_w\n\tstx\t_u\n\trts\t\n"},
    {"P4 staa 0,y, leay -3,y becomes staa 3,y-", "P4",
     "\tstaa\t0,y\n\tleay\t-3,y\n\tsty\t_u\n\tnod\n\trts\n",
     "\tstaa\t3,y-\n\tsty\t_u\n\trts\t\n"},
    {"P4 ldaa 1,x, inx: no change", "P4",
     "\tldaa\t1,x\n\tinx\n\tstx\t_u\n\tnod\n\trts\n",
     "\tldaa\t1,x\n\tinx\t\n\tstx\t_u\n\trts\t\n"},
    {"P4 leax 9,x is out of range", "P4",
     "\tldaa\t0,x\n\tleax\t9,x\n\tstx\t_u\n\tnod\n\trts\n",
     "\tldaa\t0,x\n\tleax\t9,x\n\tstx\t_u\n\trts\t\n"},
    {"P4 stx 0,x stores the register itself: no change", "P4",
     "\tstx\t0,x\n\tinx\n\tstx\t_u\n\tnod\n\trts\n",
     "\tstx\t0,x\n\tinx\t\n\tstx\t_u\n\trts\t\n"},
    {"P4 inx whose Z is read stays", "P4",
     "\tldaa\t0,x\n\tinx\n\tbeq\tL1\n\tstaa\t_w\nL1:\n\tnod\n\trts\n",
     "\tldaa\t0,x\n\tinx\t\n\tbeq\tL1\n\tstaa\t_w\nL1:\n\trts\t\n"},
    // A base copied from the other index register.
    {"E3 tfr y,x, leax 2,x becomes leax 2,y", "E3",
     "\ttfr\ty,x\n\tleax\t2,x\n\tstx\t_w\n\tnod\n\trts\n",
     "\tleax\t2,y\n\tstx\t_w\n\trts\t\n"},
    {"E3 a read of X in between: no change", "E3",
     "\ttfr\ty,x\n\tldaa\t0,x\n\tleax\t2,x\n\tstx\t_w\n\tnod\n\trts\n",
     "\ttfr\ty,x\n\tldaa\t0,x\n\tleax\t2,x\n\tstx\t_w\n\trts\t\n"},
    {"E3 the source written in between: no change", "E3",
     "\ttfr\ty,x\n\tldy\t_v\n\tleax\t2,x\n\tstx\t_w\n\tnod\n\trts\n",
     "\ttfr\ty,x\n\tldy\t_v\n\tleax\t2,x\n\tstx\t_w\n\trts\t\n"},
    {"E3 the copy still read later stays", "E3",
     "\ttfr\ty,x\n\tleay\t2,x\n\tsty\t_w\n\tstx\t_u\n\tnod\n\trts\n",
     "\ttfr\ty,x\n\tleay\t2,y\n\tsty\t_w\n\tstx\t_u\n\trts\t\n"},
    // Accumulator offsets.
    {"D3 clra, leax d,x becomes clra, leax b,x", "D3",
     "\tclra\n\tldab\t_v\n\tleax\td,x\n\tstx\t_w\n\tstaa\t_u\n\tnod\n\trts\n",
     "\tclra\t\n\tldab\t_v\n\tleax\tb,x\n\tstx\t_w\n\tstaa\t_u\n\trts\t\n"},
    {"D3 clra, ldab v, leax a,x: no change", "D3",
     "\tclra\n\tldab\t_v\n\tleax\ta,x\n\tstx\t_w\n\tstab\t_u\n\tnod\n\trts\n",
     "\tclra\t\n\tldab\t_v\n\tleax\ta,x\n\tstx\t_w\n\tstab\t_u\n\trts\t\n"},
    {"D3 leay d,y, ldaa 0,y with Y dead becomes ldaa d,y", "D3",
     "\tleay\td,y\n\tldaa\t0,y\n\tstaa\t_w\n\tnod\n\trts\n",
     "\tldaa\td,y\n\tstaa\t_w\n\trts\t\n"},
    {"D3 Y read later: no change", "D3",
     "\tleay\td,y\n\tldaa\t0,y\n\tsty\t_w\n\tnod\n\trts\n",
     "\tleay\td,y\n\tldaa\t0,y\n\tsty\t_w\n\trts\t\n"},
    {"D3 B written before the use: no change", "D3",
     "\tleax\tb,x\n\tldab\t_v\n\tstab\t0,x\n\tnod\n\trts\n",
     "\tleax\tb,x\n\tldab\t_v\n\tstab\t0,x\n\trts\t\n"},
    // Pushes after a release or a transfer.
    {"P3 leas 2,s, pshd becomes std 0,s", "P3",
     "\tleas\t2,s\n\tldd\t_v\n\tpshd\n\tnof\n\trts\n",
     "\tldd\t_v\n\tstd\t0,s\n\trts\t\n"},
    {"P3 a psha in between: no change", "P3",
     "\tleas\t2,s\n\tpsha\n\tpshd\n\tnof\n\trts\n",
     "\tleas\t2,s\n\tpsha\t\n\tpshd\t\n\trts\t\n"},
    {"P3 the flags of std would be read: no change", "P3",
     "\tleas\t2,s\n\tldd\t_v\n\tpshd\n\tbeq\tL1\n\tinc\t_w\nL1:\n\trts\n",
     "\tleas\t2,s\n\tldd\t_v\n\tpshd\t\n\tbeq\tL1\n\tinc\t_w\nL1:\n\trts\t\n"},
    {"P3 tfr x,d, pshd becomes pshx", "P3",
     "\ttfr\tx,d\n\tpshd\n\tnod\n\trts\n",
     "\tpshx\t\n\trts\t\n"},
    {"P3 D written in between: no change", "P3",
     "\ttfr\tx,d\n\tldd\t#5\n\tpshd\n\tnod\n\trts\n",
     "\ttfr\tx,d\n\tldd\t#5\n\tpshd\t\n\trts\t\n"},
};

// P4 needs offset 0 and a step of at most 8, so leax 9,x stays; the merged form leaves Z to the
// loaded byte, so a beq after inx blocks it. In D3, A is 0 after clra, so D equals B and leax b,x
// gives the same address; a new B before the use would change the sum. In P3, with S at 100, leas
// 2,s and pshd end at 100 with D stored there, just as std 0,s does, except that std writes flags.
// A psha in between takes one of the two freed bytes.
TEST(IndexRules, Examples) { check_cases(kCases); }

}  // namespace
