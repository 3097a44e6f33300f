// Accumulator load and memory clear rules, each alone on small blocks.
#include "tools/optim/tests/rule_case.h"

using namespace optim_test;

namespace {

// Pins the text the rules leave where a byte and a word of memory overlap. A word has its high
// byte first, so ldd v puts v+1 in B, and a later ldab v+1 can go unless something like clr v+1
// wrote there. Where only its flags matter it becomes tstb, but tstb clears the carry, so a
// following adca blocks that. ldd takes Z from 16 bits, which is why a live Z blocks joining two
// byte loads. Narrowing splits constants: 4660 is 18*256+52, so A alone needs 18, and the low byte
// of -1 is 255.
const RuleCase kCases[] = {
    // A byte load that a 16-bit load or store left in B.
    {"L4 ldd v, ldab v+1: the ldab goes", "L4",
     "\tldd\t_v\n\tstd\t_w\n\tldab\t_v+1\n\tstab\t_u\n\tnod\n\trts\n",
     "\tldd\t_v\n\tstd\t_w\n\tstab\t_u\n\trts\t\n"},
    {"L4 a stab in between keeps the byte in B", "L4",
     "\tldd\t_v\n\tstab\t_w\n\tldab\t_v+1\n\tstab\t_u\n\tnod\n\trts\n",
     "\tldd\t_v\n\tstab\t_w\n\tstab\t_u\n\trts\t\n"},
    {"L4 clr v+1 in between keeps the load", "L4",
     "\tldd\t_v\n\tclr\t_v+1\n\tldab\t_v+1\n\tstab\t_u\n\tnod\n\trts\n",
     "\tldd\t_v\n\tclr\t_v+1\n\tldab\t_v+1\n\tstab\t_u\n\trts\t\n"},
    {"L4 std 2,x then ldab 3,x with its flags read: tstb", "L4",
     "\tstd\t2,x\n\tldab\t3,x\n\tbeq\tL1\n\tstab\t_u\nL1:\n\tnod\n\trts\n",
     "\tstd\t2,x\n\ttstb\t\n\tbeq\tL1\n\tstab\t_u\nL1:\n\trts\t\n"},
    {"L4 the flags and the carry read: no change", "L4",
     "\tstd\t2,x\n\tldab\t3,x\n\tbeq\tL1\n\tadca\t#0\nL1:\n\tnod\n\trts\n",
     "\tstd\t2,x\n\tldab\t3,x\n\tbeq\tL1\n\tadca\t#0\nL1:\n\trts\t\n"},
    {"L4 ldab 3,x, ldaa 2,x with Z dead becomes ldd 2,x", "L4",
     "\tldab\t3,x\n\tldaa\t2,x\n\tstd\t_w\n\tnod\n\trts\n",
     "\tldd\t2,x\n\tstd\t_w\n\trts\t\n"},
    {"L4 ldab 3,x, ldaa 2,x with Z live: no change", "L4",
     "\tldab\t3,x\n\tldaa\t2,x\n\tbne\tL1\n\tstd\t_w\nL1:\n\tnod\n\trts\n",
     "\tldab\t3,x\n\tldaa\t2,x\n\tbne\tL1\n\tstd\t_w\nL1:\n\trts\t\n"},
    // A 16-bit load of which one half is used.
    {"L7 ldd #4660 with only A used becomes ldaa #18", "L7",
     "\tldd\t#4660\n\tstaa\t_w\n\tnod\n\trts\n",
     "\tldaa\t#18\n\tstaa\t_w\n\trts\t\n"},
    {"L7 ldd v with only B used becomes ldab v+1", "L7",
     "\tldd\t_v\n\tstab\t_w\n\tnod\n\trts\n",
     "\tldab\t_v+1\n\tstab\t_w\n\trts\t\n"},
    {"L7 ldd -1 with only B used becomes ldab #255", "L7",
     "\tldd\t#-1\n\tstab\t_w\n\tnod\n\trts\n",
     "\tldab\t#255\n\tstab\t_w\n\trts\t\n"},
    {"L7 only N read: tst v", "L7",
     "\tldd\t_v\n\tbmi\tL1\n\tinc\t_w\nL1:\n\tnod\n\trts\n",
     "\ttst\t_v\n\tbmi\tL1\n\tinc\t_w\nL1:\n\trts\t\n"},
    {"L7 only N and the carry read: ldaa v", "L7",
     "\tldd\t_v\n\tbmi\tL1\n\tbcs\tL1\n\tinc\t_w\nL1:\n\tnod\n\trts\n",
     "\tldaa\t_v\n\tbmi\tL1\n\tbcs\tL1\n\tinc\t_w\nL1:\n\trts\t\n"},
    {"L7 both halves used: no change", "L7",
     "\tldd\t_v\n\tstd\t_w\n\tnod\n\trts\n",
     "\tldd\t_v\n\tstd\t_w\n\trts\t\n"},
    {"L7 an auto-increment stays", "L7",
     "\tldd\t2,x+\n\tstab\t_w\n\tstx\t_u\n\tnod\n\trts\n",
     "\tldd\t2,x+\n\tstab\t_w\n\tstx\t_u\n\trts\t\n"},
    // Two byte clears joined into one word store.
    {"S5 clr v+1, clr v becomes clra, clrb, std v", "S5",
     "\tclr\t_v+1\n\tclr\t_v\n\tnod\n\trts\n",
     "\tclra\t\n\tclrb\t\n\tstd\t_v\n\trts\t\n"},
    {"S5 clr 2,x, clr 3,x becomes std 2,x", "S5",
     "\tclr\t2,x\n\tclr\t3,x\n\tnod\n\trts\n",
     "\tclra\t\n\tclrb\t\n\tstd\t2,x\n\trts\t\n"},
    {"S5 A live after: no change", "S5",
     "\tclr\t_v\n\tclr\t_v+1\n\tstaa\t_w\n\tnod\n\trts\n",
     "\tclr\t_v\n\tclr\t_v+1\n\tstaa\t_w\n\trts\t\n"},
    {"S5 clears of bytes apart: no change", "S5",
     "\tclr\t_v\n\tclr\t_v+2\n\tnod\n\trts\n",
     "\tclr\t_v\n\tclr\t_v+2\n\trts\t\n"},
};

// Entries marked as no change still differ between input and output: the nod line goes and rts
// gains a trailing tab, so write expected text as the optimizer prints it. For S5 the guard to
// keep is that clra and clrb destroy D; with staa following, A is still wanted and both clears
// must stay. The auto-increment load stays whole because stx reads the X it stepped.
TEST(AccumulatorRules, Examples) { check_cases(kCases); }

}  // namespace
