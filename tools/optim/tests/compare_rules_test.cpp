// Compare and test rules, each alone on small blocks.
#include "tools/optim/tests/rule_case.h"

using namespace optim_test;

namespace {

// Pins when a compare or test can go because the flags it would set are unread, already there, or
// had more cheaply. A second cpx _q goes only if X, _q and the flags are the same on both ways to
// the label: movb into _w keeps them, inx or a movb into _q doesn't. stx -2,s sets N and Z from X
// as cpx #0 does, but leaves the carry alone where cpx clears it, so C must be dead. tbeq sets no
// flags, so tstx stays when the code at the label reads Z.
const RuleCase kCases[] = {
    {"C1 a compare whose flags nobody reads goes", "C1",
     "\tldaa\t_v\n\tcmpa\t#5\n\tstaa\t_w\n\tnod\n\trts\n",
     "\tldaa\t_v\n\tstaa\t_w\n\trts\t\n"},
    {"C1 a compare a branch reads stays", "C1",
     "\tldaa\t_v\n\tcmpa\t#5\n\tjbhi\tL1\n\tstaa\t_w\nL1:\n\tnod\n\trts\n",
     "\tldaa\t_v\n\tcmpa\t#5\n\tbhi\tL1\n\tstaa\t_w\nL1:\n\trts\t\n"},
    {"C1 cpx #0 with C dead becomes a store below the stack", "C1",
     "\tldx\t_p\n\tleax\t1,x\n\tcpx\t#0\n\tjbeq\tL1\n\tstx\t_w\nL1:\n\tnod\n\trts\n",
     "\tldx\t_p\n\tleax\t1,x\n\tstx\t-2,s\n\tbeq\tL1\n\tstx\t_w\nL1:\n\trts\t\n"},
    {"C1 a repeated compare on every path goes", "C1",
     "\tcpx\t_q\n\tjbhi\tL1\n\tmovb\t#1,_w\nL1:\n\tcpx\t_q\n\tjbhs\tL2\n\tclrb\nL2:\n\tnod\n\trts\n",
     "\tcpx\t_q\n\tbhi\tL1\n\tmovb\t#1,_w\nL1:\n\tbhs\tL2\n\tclrb\t\nL2:\n\trts\t\n"},
    {"C1 a repeated compare after a change of X stays", "C1",
     "\tcpx\t_q\n\tjbhi\tL1\n\tinx\nL1:\n\tcpx\t_q\n\tjbhs\tL2\n\tclrb\nL2:\n\tnod\n\trts\n",
     "\tcpx\t_q\n\tbhi\tL1\n\tinx\t\nL1:\n\tcpx\t_q\n\tbhs\tL2\n\tclrb\t\nL2:\n\trts\t\n"},
    {"C1 a repeated compare after a move into its operand stays", "C1",
     "\tcmpa\t_q\n\tjbhi\tL1\n\tmovb\t#1,_q\nL1:\n\tcmpa\t_q\n\tjbhs\tL2\n\tclrb\nL2:\n\tnod\n\trts\n",
     "\tcmpa\t_q\n\tbhi\tL1\n\tmovb\t#1,_q\nL1:\n\tcmpa\t_q\n\tbhs\tL2\n\tclrb\t\nL2:\n\trts\t\n"},
    {"C2 a test after the load of the register goes", "C2",
     "\tldx\t_p\n\ttstx\n\tjbne\tL1\n\tclrb\nL1:\n\tstx\t_w\n\tnod\n\trts\n",
     "\tldx\t_p\n\tbne\tL1\n\tclrb\t\nL1:\n\tstx\t_w\n\trts\t\n"},
    {"C2 tstx and beq become tbeq", "C2",
     "\ttfr\td,x\n\ttstx\n\tjbeq\tL1\n\tclrb\nL1:\n\tstx\t_w\n\tnod\n\trts\n",
     "\ttfr\td,x\n\ttbeq\tx,L1\n\tclrb\t\nL1:\n\tstx\t_w\n\trts\t\n"},
    {"C2 tstx stays when Z is needed at the label", "C2",
     "\ttfr\td,x\n\ttstx\n\tjbeq\tL1\n\tclrb\nL1:\n\tjbne\tL2\n\tclrb\nL2:\n\tnod\n\trts\n",
     "\ttfr\td,x\n\ttstx\t\n\tbeq\tL1\n\tclrb\t\nL1:\n\tbne\tL2\n\tclrb\t\nL2:\n\trts\t\n"},
    {"C2 a push and a test become a pre-decrement store", "C2",
     "\tpshx\n\ttstx\n\tjbeq\tL1\n\tclrb\nL1:\n\tleas\t2,s\n\tnod\n\trts\n",
     "\tstx\t2,-s\n\tbeq\tL1\n\tclrb\t\nL1:\n\tleas\t2,s\n\trts\t\n"},
    {"C2 a store below the stack after a load of D goes", "C2",
     "\tldd\t_v\n\tstd\t-2,s\n\tjbmi\tL1\n\tclrb\nL1:\n\tnod\n\trts\n",
     "\tldd\t_v\n\tbmi\tL1\n\tclrb\t\nL1:\n\trts\t\n"},
    {"C2 a load of B does not set the flags of D", "C2",
     "\tldab\t_v\n\tstd\t-2,s\n\tjbmi\tL1\n\tclrb\nL1:\n\tnod\n\trts\n",
     "\tldab\t_v\n\tstd\t-2,s\n\tbmi\tL1\n\tclrb\t\nL1:\n\trts\t\n"},
    {"F1 tstc and bne become bcs", "F1",
     "\ttstc\n\tjbne\tL1\n\tclrb\nL1:\n\tnod\n\trts\n",
     "\tbcs\tL1\n\tclrb\t\nL1:\n\trts\t\n"},
    {"F1 tstv and beq become bvc", "F1",
     "\ttstv\n\tjbeq\tL1\n\tclrb\nL1:\n\tnod\n\trts\n",
     "\tbvc\tL1\n\tclrb\t\nL1:\n\trts\t\n"},
    {"F1 another condition stays", "F1",
     "\ttstv\n\tjbmi\tL1\n\tclrb\nL1:\n\tnod\n\trts\n",
     "\ttstv\t\n\tbmi\tL1\n\tclrb\t\nL1:\n\trts\t\n"},
};

// Loads count as tests only at their own width: after ldab of 128 N is set, yet D with A zero is
// positive, so the std stays for bmi. A push sets no flags but stx 2,-s does, so it can stand for
// pshx and tstx together. F1 maps only beq and bne; bmi after tstv is left alone.
TEST(CompareRules, Examples) { check_cases(kCases); }

}  // namespace
