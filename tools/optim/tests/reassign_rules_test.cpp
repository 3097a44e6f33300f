// Register reassignment rules, each alone on small blocks.
#include "tools/optim/tests/rule_case.h"

using namespace optim_test;

namespace {

// L5 moves a word from D to X or Y. Either the load itself changes register (ldd _v, std _w
// becomes ldx _v, stx _w because ldx _v follows), or the ldd goes because X already holds the
// word. Each use of D up to its death must have a form for the new register, as std, cpd, tbeq and
// dbeq have; addd or a call stops the rule. The new register must also be free meanwhile: sty _q
// later makes Y busy, so X is taken, and with stx _r as well nothing changes.
const RuleCase kWordCases[] = {
    {"L5 ldd v, std w, ldx v: loaded into X from the start", "L5",
     "\tldd\t_v\n\tstd\t_w\n\tldx\t_v\n\tstx\t_u\n\tnod\n\trts\n",
     "\tldx\t_v\n\tstx\t_w\n\tldx\t_v\n\tstx\t_u\n\trts\t\n"},
    {"L5 ldd v, cpd #0, ldy v: the compare moves to Y", "L5",
     "\tldd\t_v\n\tcpd\t#0\n\tbeq\tL1\n\tldy\t_v\n\tsty\t_w\nL1:\n\tnod\n\trts\n",
     "\tldy\t_v\n\tcpy\t#0\n\tbeq\tL1\n\tldy\t_v\n\tsty\t_w\nL1:\n\trts\t\n"},
    {"L5 a loop branch on D moves to X; the exact reload goes", "L5",
     "\tldd\t_v\n\ttbeq\td,L1\n\tldx\t_v\n\tstx\t_w\nL1:\n\tnod\n\trts\n",
     "\tldx\t_v\n\ttbeq\tx,L1\n\tstx\t_w\nL1:\n\trts\t\n"},
    {"L5 X held from an earlier load: the ldd goes, the store takes X", "L5",
     "\tldx\t_v\n\tldaa\t0,x\n\tstaa\t_p\n\tldd\t_v\n\tstd\t_w\n\tldd\t_u\n\tstd\t_q\n\tnod\n\trts\n",
     "\tldx\t_v\n\tldaa\t0,x\n\tstaa\t_p\n\tstx\t_w\n\tldd\t_u\n\tstd\t_q\n\trts\t\n"},
    {"L5 a pointer later used through memory goes to a free Y", "L5",
     "\tldd\t_p\n\tstd\t_w\n\tldaa\t[_p]\n\tstaa\t_u\n\tnod\n\trts\n",
     "\tldy\t_p\n\tsty\t_w\n\tldaa\t[_p]\n\tstaa\t_u\n\trts\t\n"},
    {"L5 a pointer used through the word it was stored to; Y busy, so X", "L5",
     "\tldd\t_p\n\tstd\t_w\n\tsty\t_q\n\tldab\t[_w]\n\tstab\t_u\n\tnod\n\trts\n",
     "\tldx\t_p\n\tstx\t_w\n\tsty\t_q\n\tldab\t[_w]\n\tstab\t_u\n\trts\t\n"},
    {"L5 an indirect use with X and Y both in use: no change", "L5",
     "\tldd\t_p\n\tstd\t_w\n\tsty\t_q\n\tstx\t_r\n\tldab\t[_w]\n\tstab\t_u\n\tnod\n\trts\n",
     "\tldd\t_p\n\tstd\t_w\n\tsty\t_q\n\tstx\t_r\n\tldab\t[_w]\n\tstab\t_u\n\trts\t\n"},
    {"L5 X held from an earlier load, counted by the loop branch and read later: no change", "L5",
     "\tldx\t_v\n\tldd\t_v\n\tdbeq\td,L1\n\tstx\t_w\nL1:\n\tnod\n\trts\n",
     "\tldx\t_v\n\tldd\t_v\n\tdbeq\td,L1\n\tstx\t_w\nL1:\n\trts\t\n"},
    {"L5 X held from an earlier load and counted when nothing reads it after", "L5",
     "\tldx\t_v\n\tstx\t_w\n\tldd\t_v\n\tdbeq\td,L1\n\tinc\t_u\nL1:\n\tnod\n\trts\n",
     "\tldx\t_v\n\tstx\t_w\n\tdbeq\tx,L1\n\tinc\t_u\nL1:\n\trts\t\n"},
    {"L5 a reload before a counting loop branch whose register is read after it: no change", "L5",
     "\tldd\t_v\n\tldx\t_v\n\tdbeq\td,L1\n\tstx\t_w\nL1:\n\tnod\n\trts\n",
     "\tldd\t_v\n\tldx\t_v\n\tdbeq\td,L1\n\tstx\t_w\nL1:\n\trts\t\n"},
    {"L5 without a reload or an earlier load: no change", "L5",
     "\tldd\t_v\n\tstd\t_w\n\tldd\t_u\n\tstd\t_q\n\tnod\n\trts\n",
     "\tldd\t_v\n\tstd\t_w\n\tldd\t_u\n\tstd\t_q\n\trts\t\n"},
    {"L5 a call reads D: no change", "L5",
     "\tldd\t_v\n\tjsr\t_f\n\tldx\t_v\n\tstx\t_u\n\tnod\n\trts\n",
     "\tldd\t_v\n\tjsr\t_f\n\tldx\t_v\n\tstx\t_u\n\trts\t\n"},
    {"L5 D read by another instruction: no change", "L5",
     "\tldd\t_v\n\tstd\t_w\n\taddd\t#1\n\tldx\t_v\n\tstx\t_u\n\tstd\t_q\n\tnod\n\trts\n",
     "\tldd\t_v\n\tstd\t_w\n\taddd\t#1\n\tldx\t_v\n\tstx\t_u\n\tstd\t_q\n\trts\t\n"},
    {"L5 X read before the reload: no change", "L5",
     "\tldd\t_v\n\tstd\t_w\n\tstx\t_p\n\tldx\t_v\n\tstx\t_u\n\tnod\n\trts\n",
     "\tldd\t_v\n\tstd\t_w\n\tstx\t_p\n\tldx\t_v\n\tstx\t_u\n\trts\t\n"},
    {"L5 X written while D is still used: no change", "L5",
     "\tldd\t_v\n\tldx\t#4\n\tstx\t_p\n\tstd\t_w\n\tldx\t_v\n\tstx\t_u\n\tnod\n\trts\n",
     "\tldd\t_v\n\tldx\t#4\n\tstx\t_p\n\tstd\t_w\n\tldx\t_v\n\tstx\t_u\n\trts\t\n"},
    {"L5 the store addressed through X: no change", "L5",
     "\tldd\t_v\n\tstd\t0,x\n\tldx\t_v\n\tstx\t_u\n\tnod\n\trts\n",
     "\tldd\t_v\n\tstd\t0,x\n\tldx\t_v\n\tstx\t_u\n\trts\t\n"},
    {"L5 a label with two ways in and D live there: no change", "L5",
     "\tldaa\t_p\n\tbne\tL1\n\tldd\t_v\n\tstd\t_w\nL1:\n\tstd\t_q\n\tldx\t_v\n\tstx\t_u\n\tnod\n\trts\n",
     "\tldaa\t_p\n\tbne\tL1\n\tldd\t_v\n\tstd\t_w\nL1:\n\tstd\t_q\n\tldx\t_v\n\tstx\t_u\n\trts\t\n"},
    {"L5 D live at a branch target: no change", "L5",
     "\tldd\t_v\n\tstd\t_w\n\ttst\t_p\n\tbne\tL1\n\tldx\t_v\n\tstx\t_u\n\tnod\n\trts\nL1:\n\tstd\t_q\n\tnod\n\trts\n",
     "\tldd\t_v\n\tstd\t_w\n\ttst\t_p\n\tbne\tL1\n\tldx\t_v\n\tstx\t_u\n\trts\t\nL1:\n\tstd\t_q\n\trts\t\n"},
    {"L5 the loaded word changed before the earlier-load form: no change", "L5",
     "\tldx\t_v\n\tinc\t_v\n\tldd\t_v\n\tstd\t_w\n\tstx\t_u\n\tnod\n\trts\n",
     "\tldx\t_v\n\tinc\t_v\n\tldd\t_v\n\tstd\t_w\n\tstx\t_u\n\trts\t\n"},
    {"L5 a reload through a changed index register while D is still used: no change", "L5",
     "\tldd\t0,x\n\tldx\t_q\n\tldy\t0,x\n\tsty\t_u\n\tstd\t_w\n\tnod\n\trts\n",
     "\tldd\t0,x\n\tldx\t_q\n\tldy\t0,x\n\tsty\t_u\n\tstd\t_w\n\trts\t\n"},
    {"L5 a reload of a changed word while D is still used: no change", "L5",
     "\tldd\t_v\n\tinc\t_v\n\tldy\t_v\n\tsty\t_u\n\tstd\t_w\n\tnod\n\trts\n",
     "\tldd\t_v\n\tinc\t_v\n\tldy\t_v\n\tsty\t_u\n\tstd\t_w\n\trts\t\n"},
    // Loops and branches whose target is walked after the fall-through.
    {"L5 a loop back to a label after the load keeps the value in D: X takes it", "L5",
     "\tldd\t_v\nL1:\n\tstd\t_w\n\tdec\t_c\n\tbne\tL1\n\tldx\t_v\n\tstx\t_u\n\tnod\n\trts\n",
     "\tldx\t_v\nL1:\n\tstx\t_w\n\tdec\t_c\n\tbne\tL1\n\tldx\t_v\n\tstx\t_u\n\trts\t\n"},
    {"L5 a loop that changes B before going back: no change", "L5",
     "\tldd\t_v\nL1:\n\tstd\t_w\n\tldab\t_c\n\tdec\t_c\n\tbne\tL1\n\tldx\t_v\n\tstx\t_u\n\tnod\n\trts\n",
     "\tldd\t_v\nL1:\n\tstd\t_w\n\tldab\t_c\n\tdec\t_c\n\tbne\tL1\n\tldx\t_v\n\tstx\t_u\n\trts\t\n"},
    {"L5 a label whose branch comes from before the load: no change", "L5",
     "\ttst\t_c\n\tbne\tL1\n\tldd\t_v\nL1:\n\tstd\t_w\n\tldx\t_v\n\tstx\t_u\n\tnod\n\trts\n",
     "\ttst\t_c\n\tbne\tL1\n\tldd\t_v\nL1:\n\tstd\t_w\n\tldx\t_v\n\tstx\t_u\n\trts\t\n"},
    {"L5 the value used where a branch goes: both ways walked, Y takes it", "L5",
     "\tldd\t_v\n\ttst\t_c\n\tbeq\tL1\n\tstd\t_w\n\tldy\t_v\n\tsty\t_q\n\tnod\n\trts\n"
     "L1:\n\tcpd\t#0\n\tldd\t#0\n\tstd\t_p\n\tnod\n\trts\n",
     "\tldy\t_v\n\ttst\t_c\n\tbeq\tL1\n\tsty\t_w\n\tldy\t_v\n\tsty\t_q\n\trts\t\n"
     "L1:\n\tcpy\t#0\n\tldd\t#0\n\tstd\t_p\n\trts\t\n"},
    {"L5 the value used where a branch goes by a use the rule cannot move: no change", "L5",
     "\tldd\t_v\n\ttst\t_c\n\tbeq\tL1\n\tstd\t_w\n\tldy\t_v\n\tsty\t_q\n\tnod\n\trts\n"
     "L1:\n\taddd\t#1\n\tstd\t_p\n\tnod\n\trts\n",
     "\tldd\t_v\n\ttst\t_c\n\tbeq\tL1\n\tstd\t_w\n\tldy\t_v\n\tsty\t_q\n\trts\t\n"
     "L1:\n\taddd\t#1\n\tstd\t_p\n\trts\t\n"},
    // A branch to a label it is the one reference of, which the value also
    // falls into: the two ways meet there with the value in D on both.
    {"L5 the value falls into the branch's target too: Y takes it on both ways", "L5",
     "\tldd\t_v\n\ttst\t_c\n\tbeq\tL1\n\tstd\t_w\nL1:\n\tldy\t_v\n\tsty\t_q\n\tcpd\t#0\n\tbeq\tL2\n"
     "\tinc\t_p\nL2:\n\tnod\n\trts\n",
     "\tldy\t_v\n\ttst\t_c\n\tbeq\tL1\n\tsty\t_w\nL1:\n\tldy\t_v\n\tsty\t_q\n\tcpy\t#0\n\tbeq\tL2\n"
     "\tinc\t_p\nL2:\n\trts\t\n"},
    {"L5 the fall-through brings another value into the branch's target: no change", "L5",
     "\tldd\t_v\n\ttst\t_c\n\tbeq\tL1\n\tldd\t#5\nL1:\n\tldy\t_v\n\tsty\t_q\n\tcpd\t#0\n\tbeq\tL2\n"
     "\tinc\t_p\nL2:\n\tnod\n\trts\n",
     "\tldd\t_v\n\ttst\t_c\n\tbeq\tL1\n\tldd\t#5\nL1:\n\tldy\t_v\n\tsty\t_q\n\tcpd\t#0\n\tbeq\tL2\n"
     "\tinc\t_p\nL2:\n\trts\t\n"},
    {"L5 the fall-through keeps only A of the value at the branch's target: no change", "L5",
     "\tldd\t_v\n\ttst\t_c\n\tbeq\tL1\n\tstd\t_w\n\tldab\t#5\nL1:\n\tldy\t_v\n\tsty\t_q\n\tcpd\t#0\n"
     "\tbeq\tL2\n\tinc\t_p\nL2:\n\tnod\n\trts\n",
     "\tldd\t_v\n\ttst\t_c\n\tbeq\tL1\n\tstd\t_w\n\tldab\t#5\nL1:\n\tldy\t_v\n\tsty\t_q\n\tcpd\t#0\n"
     "\tbeq\tL2\n\tinc\t_p\nL2:\n\trts\t\n"},
    {"L5 the fall-through ends before the branch's target, entered another way: no change", "L5",
     "\tldd\t_v\n\ttst\t_c\n\tbeq\tL1\n\tstd\t_w\n\tldy\t_v\n\tsty\t_q\n\tnod\n\trts\nL3:\n\tldd\t#7\n"
     "L1:\n\tcpd\t#0\n\tbeq\tL2\n\tinc\t_p\nL2:\n\tnod\n\trts\n\tbra\tL3\n",
     "\tldd\t_v\n\ttst\t_c\n\tbeq\tL1\n\tstd\t_w\n\tldy\t_v\n\tsty\t_q\n\trts\t\nL3:\n\tldd\t#7\n"
     "L1:\n\tcpd\t#0\n\tbeq\tL2\n\tinc\t_p\nL2:\n\trts\t\n\tbra\tL3\n"},
    {"L5 a reload after the word changed stays", "L5",
     "\tldd\t_v\n\ttbeq\td,L1\n\tinc\t_v\n\tldx\t_v\n\tstx\t_w\nL1:\n\tnod\n\trts\n",
     "\tldx\t_v\n\ttbeq\tx,L1\n\tinc\t_v\n\tldx\t_v\n\tstx\t_w\nL1:\n\trts\t\n"},
};

// A6 does the same for a byte moving from B to A: stab and cmpb become staa and cmpa. When A
// already holds the byte, removing ldab also removes the flags it set. After ldaa _v, inc _w, a
// beq would then test the result of inc, so ldab stays; if a stab stands before the beq, staa sets
// the flags from the same byte and the ldab may go. A store through 0,y may hit _v, and the
// handler entered by swi may change it, so A can no longer be taken to match memory.
const RuleCase kByteCases[] = {
    {"A6 ldab v, stab w, ldaa v: loaded into A; the reload stays for other rules", "A6",
     "\tldab\t_v\n\tstab\t_w\n\tldaa\t_v\n\tstaa\t_u\n\tnod\n\trts\n",
     "\tldaa\t_v\n\tstaa\t_w\n\tldaa\t_v\n\tstaa\t_u\n\trts\t\n"},
    {"A6 a compare and a branch across a label reached by one jump", "A6",
     "\tldab\t_v\n\tcmpb\t#3\n\tbra\tL1\nL2:\n\tnod\n\trts\nL1:\n\tbeq\tL2\n\tldaa\t_v\n\tstaa\t_w\n\tbra\tL2\n",
     "\tldaa\t_v\n\tcmpa\t#3\n\tbra\tL1\nL2:\n\trts\t\nL1:\n\tbeq\tL2\n\tldaa\t_v\n\tstaa\t_w\n\tbra\tL2\n"},
    {"A6 A held from an earlier store: the ldab goes", "A6",
     "\tstaa\t_v\n\tinc\t_w\n\tldab\t_v\n\tstab\t_u\n\tnod\n\trts\n",
     "\tstaa\t_v\n\tinc\t_w\n\tstaa\t_u\n\trts\t\n"},
    {"A6 an earlier store, then a store through a pointer: no change", "A6",
     "\tstaa\t_v\n\tinc\t0,y\n\tldab\t_v\n\tstab\t_u\n\tnod\n\trts\n",
     "\tstaa\t_v\n\tinc\t0,y\n\tldab\t_v\n\tstab\t_u\n\trts\t\n"},
    {"A6 an earlier load whose flags a later write replaced, flags read: no change", "A6",
     "\tldaa\t_v\n\tinc\t_w\n\tldab\t_v\n\tbeq\tL1\n\tstab\t_u\nL1:\n\tnod\n\trts\n",
     "\tldaa\t_v\n\tinc\t_w\n\tldab\t_v\n\tbeq\tL1\n\tstab\t_u\nL1:\n\trts\t\n"},
    {"A6 an earlier load, the flags taken again by the store: the ldab goes", "A6",
     "\tldaa\t_v\n\tinc\t_w\n\tldab\t_v\n\tstab\t_u\n\tbeq\tL1\n\tinc\t_p\nL1:\n\tnod\n\trts\n",
     "\tldaa\t_v\n\tinc\t_w\n\tstaa\t_u\n\tbeq\tL1\n\tinc\t_p\nL1:\n\trts\t\n"},
    {"A6 A held from before a trap, which may change the byte: no change", "A6",
     "\tldaa\t_v\n\tswi\n\tldab\t_v\n\tstab\t_u\n\tnod\n\trts\n",
     "\tldaa\t_v\n\tswi\t\n\tldab\t_v\n\tstab\t_u\n\trts\t\n"},
    {"A6 A read later before B dies: no change", "A6",
     "\tldab\t_v\n\tstab\t_w\n\tstaa\t_x\n\tldaa\t_v\n\tstaa\t_u\n\tnod\n\trts\n",
     "\tldab\t_v\n\tstab\t_w\n\tstaa\t_x\n\tldaa\t_v\n\tstaa\t_u\n\trts\t\n"},
    {"A6 a loop back to a label after the load: A takes the byte", "A6",
     "\tldab\t_v\nL1:\n\tstab\t_w\n\tdec\t_c\n\tbne\tL1\n\tldaa\t_v\n\tstaa\t_u\n\tnod\n\trts\n",
     "\tldaa\t_v\nL1:\n\tstaa\t_w\n\tdec\t_c\n\tbne\tL1\n\tldaa\t_v\n\tstaa\t_u\n\trts\t\n"},
    {"A6 a loop that writes A: no change", "A6",
     "\tldab\t_v\nL1:\n\tstab\t_w\n\tldaa\t_c\n\tdeca\n\tstaa\t_c\n\tbne\tL1\n\tldaa\t_v\n\tstaa\t_u\n\tnod\n\trts\n",
     "\tldab\t_v\nL1:\n\tstab\t_w\n\tldaa\t_c\n\tdeca\t\n\tstaa\t_c\n\tbne\tL1\n\tldaa\t_v\n\tstaa\t_u\n\trts\t\n"},
    {"A6 the byte falls into the branch's target too: A takes it on both ways", "A6",
     "\tldab\t_v\n\ttst\t_c\n\tbeq\tL1\n\tstab\t_w\nL1:\n\tldaa\t_v\n\tstaa\t_q\n\tcmpb\t#3\n\tbeq\tL2\n"
     "\tinc\t_p\nL2:\n\tnod\n\trts\n",
     "\tldaa\t_v\n\ttst\t_c\n\tbeq\tL1\n\tstaa\t_w\nL1:\n\tldaa\t_v\n\tstaa\t_q\n\tcmpa\t#3\n\tbeq\tL2\n"
     "\tinc\t_p\nL2:\n\trts\t\n"},
    {"A6 the fall-through brings another byte into the branch's target: no change", "A6",
     "\tldab\t_v\n\ttst\t_c\n\tbeq\tL1\n\tclrb\nL1:\n\tldaa\t_v\n\tstaa\t_q\n\tcmpb\t#3\n\tbeq\tL2\n"
     "\tinc\t_p\nL2:\n\tnod\n\trts\n",
     "\tldab\t_v\n\ttst\t_c\n\tbeq\tL1\n\tclrb\t\nL1:\n\tldaa\t_v\n\tstaa\t_q\n\tcmpb\t#3\n\tbeq\tL2\n"
     "\tinc\t_p\nL2:\n\trts\t\n"},
    {"A6 a loop branch on B that writes it keeps its reload", "A6",
     "\tldab\t_v\n\tdbeq\tb,L1\n\tldaa\t_v\n\tstaa\t_w\nL1:\n\tnod\n\trts\n",
     "\tldaa\t_v\n\tdbeq\ta,L1\n\tldaa\t_v\n\tstaa\t_w\nL1:\n\trts\t\n"},
};

// Where two ways meet, D must hold the loaded word on both. With _v = 0x0102 and ldab #5 on the
// fall-through, L1 is reached with 0x0102 by the branch but 0x0105 by falling in; cpy instead of
// cpd would compare 0x0102 both times. A counting branch needs care too: in ldd _v, ldx _v, dbeq
// d,L1, stx _w, counting in X would store 4 instead of 5 for _v = 5. A tbeq only tests its
// register, so a reload after it can go, unless the word was changed in between, as inc _v does.
TEST(ReassignRules, WordIntoIndexRegister) { check_cases(kWordCases); }
// The dbeq case shows why its reload stays: with _v = 5, dbeq a,L1 leaves 4 in A, and staa _w must
// store 5. A loop back to a label after the load is accepted only if the byte is intact on the way
// back and A is not needed inside: a loop that keeps its counter in A through ldaa _c and deca
// would destroy the moved byte before the next staa _w.
TEST(ReassignRules, ByteIntoA) { check_cases(kByteCases); }

}  // namespace
