// Register reassignment rules, each alone on small blocks.
#include "tools/optim/tests/rule_case.h"

using namespace optim_test;

namespace {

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
    {"L5 a reload after the word changed stays", "L5",
     "\tldd\t_v\n\ttbeq\td,L1\n\tinc\t_v\n\tldx\t_v\n\tstx\t_w\nL1:\n\tnod\n\trts\n",
     "\tldx\t_v\n\ttbeq\tx,L1\n\tinc\t_v\n\tldx\t_v\n\tstx\t_w\nL1:\n\trts\t\n"},
};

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
     "\tldaa\t_v\n\tinc\t_w\n\tldab\t_v\n\tstab\t_u\n\tbeq\tL1\n\tinc\t_p\nL1:\n\tnod\n\trts\n",
     "\tldaa\t_v\n\tinc\t_w\n\tldab\t_v\n\tstab\t_u\n\tbeq\tL1\n\tinc\t_p\nL1:\n\trts\t\n"},
    {"A6 A read later before B dies: no change", "A6",
     "\tldab\t_v\n\tstab\t_w\n\tstaa\t_x\n\tldaa\t_v\n\tstaa\t_u\n\tnod\n\trts\n",
     "\tldab\t_v\n\tstab\t_w\n\tstaa\t_x\n\tldaa\t_v\n\tstaa\t_u\n\trts\t\n"},
    {"A6 a loop branch on B that writes it keeps its reload", "A6",
     "\tldab\t_v\n\tdbeq\tb,L1\n\tldaa\t_v\n\tstaa\t_w\nL1:\n\tnod\n\trts\n",
     "\tldaa\t_v\n\tdbeq\ta,L1\n\tldaa\t_v\n\tstaa\t_w\nL1:\n\trts\t\n"},
};

TEST(ReassignRules, WordIntoIndexRegister) { check_cases(kWordCases); }
TEST(ReassignRules, ByteIntoA) { check_cases(kByteCases); }

}  // namespace
