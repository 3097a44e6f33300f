// Indirect operand and index load rules, each alone on small blocks.
#include "tools/optim/tests/rule_case.h"

using namespace optim_test;

namespace {

// Checks how accesses through a pointer in memory, [_p], and reloads of a word already in a
// register are rewritten, by comparing printed listings. This table runs with the registered
// rules; the second, kIndirect, runs while ask_for_group stands in for L5. In D1 a register that
// holds _p turns [_p] into 0,x, and a later ldx _p may move up before the access, provided that X
// is not needed on the way, _p is not written and the flags of the load are not read. Without nod
// before rts X counts as live, which is why the last R0 row keeps Y.
const RuleCase kIndirectRulesCases[] = {
    {"D1 ldx p, ldaa [p] becomes ldaa 0,x", "D1",
     "\tldx\t_p\n\tldaa\t[_p]\n\tstaa\t_w\n\tnod\n\trts\n",
     "\tldx\t_p\n\tldaa\t0,x\n\tstaa\t_w\n\trts\t\n"},
    {"D1 after a label a new ldx goes before the access", "D1",
     "\tldx\t_p\n\ttstb\n\tjbeq\tL1\n\tincb\nL1:\n\tldaa\t[_p]\n\tstd\t_w\n\tnod\n\trts\n",
     "\tldx\t_p\n\ttstb\t\n\tbeq\tL1\n\tincb\t\nL1:\n\tldx\t_p\n\tldaa\t0,x\n\tstd\t_w\n\trts\t\n"},
    {"D1 a store to the pointer in between keeps the indirect access", "D1",
     "\tldx\t_p\n\tmovw\t#0,_p\n\tldaa\t[_p]\n\tstaa\t_w\n\tnod\n\trts\n",
     "\tldx\t_p\n\tmovw\t#0,_p\n\tldaa\t[_p]\n\tstaa\t_w\n\trts\t\n"},
    {"D1 a store of Y to the pointer lets the access use Y", "D1",
     "\tsty\t_p\n\tldaa\t[_p]\n\tstaa\t_w\n\tnod\n\trts\n",
     "\tsty\t_p\n\tldaa\t0,y\n\tstaa\t_w\n\trts\t\n"},
    {"D1 a load after an access through its pointer moves before it", "D1",
     "\tldaa\t[_p]\n\tstaa\t_w\n\tldx\t_p\n\tstx\t_u\n\tnod\n\trts\n",
     "\tldx\t_p\n\tldaa\t0,x\n\tstaa\t_w\n\tstx\t_u\n\trts\t\n"},
    {"D1 the load moves over a branch whose target has X dead", "D1",
     "\tldaa\t[_p]\n\tbeq\tL1\n\tldx\t_p\n\tstx\t_u\nL1:\n\tnod\n\trts\n",
     "\tldx\t_p\n\tldaa\t0,x\n\tbeq\tL1\n\tstx\t_u\nL1:\n\trts\t\n"},
    {"D1 X read at the branch target keeps the load in place", "D1",
     "\tldaa\t[_p]\n\tbeq\tL1\n\tldx\t_p\n\tstx\t_u\nL1:\n\tstx\t_w\n\tnod\n\trts\n",
     "\tldaa\t[_p]\n\tbeq\tL1\n\tldx\t_p\n\tstx\t_u\nL1:\n\tstx\t_w\n\trts\t\n"},
    {"D1 X read in between keeps the load in place", "D1",
     "\tldaa\t[_p]\n\tstx\t_w\n\tldx\t_p\n\tstx\t_u\n\tnod\n\trts\n",
     "\tldaa\t[_p]\n\tstx\t_w\n\tldx\t_p\n\tstx\t_u\n\trts\t\n"},
    {"D1 the flags of the load read later keep it in place", "D1",
     "\tldaa\t[_p]\n\tstaa\t_w\n\tldx\t_p\n\tbeq\tL1\n\tstx\t_u\nL1:\n\tnod\n\trts\n",
     "\tldaa\t[_p]\n\tstaa\t_w\n\tldx\t_p\n\tbeq\tL1\n\tstx\t_u\nL1:\n\trts\t\n"},
    {"D1 a write of the pointer in between keeps the load in place", "D1",
     "\tldaa\t[_p]\n\tmovw\t#0,_p\n\tldx\t_p\n\tstx\t_u\n\tnod\n\trts\n",
     "\tldaa\t[_p]\n\tmovw\t#0,_p\n\tldx\t_p\n\tstx\t_u\n\trts\t\n"},
    {"D1 a store of X through the pointer keeps the load in place", "D1",
     "\tldx\t#5\n\tstx\t[_p]\n\tldx\t_p\n\tldab\t1,x\n\tstab\t_u\n\tnod\n\trts\n",
     "\tldx\t#5\n\tstx\t[_p]\n\tldx\t_p\n\tldab\t1,x\n\tstab\t_u\n\trts\t\n"},
    {"R0 ldy v, sty w becomes ldx v, stx w", "R0",
     "\tldy\t_v\n\tsty\t_w\n\tnod\n\trts\n",
     "\tldx\t_v\n\tstx\t_w\n\trts\t\n"},
    {"R0 a store of Y indexed by Y takes X for both", "R0",
     "\tldy\t_v\n\tsty\t2,y\n\tnod\n\trts\n",
     "\tldx\t_v\n\tstx\t2,x\n\trts\t\n"},
    {"R0 keeps Y while X is live", "R0",
     "\tldy\t_v\n\tsty\t_w\n\trts\n",
     "\tldy\t_v\n\tsty\t_w\n\trts\t\n"},
};

// The engine tries I0 only once some rule has asked for a group: a probe
// on every load asks for one.
const RuleCase kIndirect[] = {
    {"I0 two accesses through one pointer load Y once", "I0 L5",
     "\tldaa\t[_p]\n\tinca\n\tstaa\t[_p]\n\tnod\n\trts\n",
     "\tldy\t_p\n\tldaa\t0,y\n\tinca\t\n\tstaa\t0,y\n\trts\t\n"},
    {"I0 every path holding the pointer in X", "I0 L5",
     "\tldx\t_p\n\tstab\t_v\n\tldaa\t[_p]\n\tstaa\t_w\n\tnod\n\trts\n",
     "\tldx\t_p\n\tstab\t_v\n\tldaa\t0,x\n\tstaa\t_w\n\trts\t\n"},
    {"I0 a change of X on the way keeps the indirect access", "I0 L5",
     "\tldx\t_p\n\tinx\n\tldaa\t[_p]\n\tstaa\t_w\n\tnod\n\trts\n",
     "\tldx\t_p\n\tinx\t\n\tldaa\t[_p]\n\tstaa\t_w\n\trts\t\n"},
    {"I0 a live Y and X leave both accesses", "I0 L5",
     "\tldaa\t[_p]\n\tinca\n\tstaa\t[_p]\n\tsty\t_q\n\tstx\t_r\n\tnod\n\trts\n",
     "\tldaa\t[_p]\n\tinca\t\n\tstaa\t[_p]\n\tsty\t_q\n\tstx\t_r\n\trts\t\n"},
    {"R1 incw of a word X was loaded from goes through X", "R1",
     "\tldx\t_v\n\tstab\t_w\n\tincw\t_v\n\tnod\n\trts\n",
     "\tldx\t_v\n\tstab\t_w\n\tldx\t_v\n\tinx\t\n\tstx\t_v\n\trts\t\n"},
    {"R1 decw of a word Y was stored to goes through Y", "R1",
     "\tsty\t_v\n\tdecw\t_v\n\tnod\n\trts\n",
     "\tsty\t_v\n\tldy\t_v\n\tdey\t\n\tsty\t_v\n\trts\t\n"},
    {"R1 a live X keeps the word increment", "R1",
     "\tldx\t_v\n\tincw\t_v\n\tstx\t_w\n\tnod\n\trts\n",
     "\tldx\t_v\n\tincw\t_v\n\tstx\t_w\n\trts\t\n"},
    {"R1 no register holding the word keeps it", "R1",
     "\tstab\t_w\n\tdecw\t_v\n\tnod\n\trts\n",
     "\tstab\t_w\n\tdecw\t_v\n\trts\t\n"},
    {"R1 an overflow flag read afterwards keeps it", "R1",
     "\tldx\t_v\n\tincw\t_v\n\tbvs\tL1\n\tclr\t_w\nL1:\n\tnod\n\trts\n",
     "\tldx\t_v\n\tincw\t_v\n\tbvs\tL1\n\tclr\t_w\nL1:\n\trts\t\n"},
    {"R1 a word used as a pointer is stepped in a free Y", "R1",
     "\tldaa\t[_p]\n\tincw\t_p\n\tstaa\t_w\n\tnod\n\trts\n",
     "\tldaa\t[_p]\n\tldy\t_p\n\tiny\t\n\tsty\t_p\n\tstaa\t_w\n\trts\t\n"},
    {"R1 a later load of X from the word takes X", "R1",
     "\tldaa\t[_p]\n\tdecw\t_p\n\tldx\t_p\n\tstaa\t0,x\n\tnod\n\trts\n",
     "\tldaa\t[_p]\n\tldx\t_p\n\tdex\t\n\tstx\t_p\n\tldx\t_p\n\tstaa\t0,x\n\trts\t\n"},
    {"R1 a live Y keeps the increment of a pointer word", "R1",
     "\tldaa\t[_p]\n\tincw\t_p\n\tsty\t_w\n\tnod\n\trts\n",
     "\tldaa\t[_p]\n\tincw\t_p\n\tsty\t_w\n\trts\t\n"},
    {"A2 a bit of a byte reached through a pointer: the pointer goes to Y", "A2",
     "\tldaa\t[_p]\n\tanda\t#4\n\tbne\tL1\n\tclr\t_w\nL1:\n\tnod\n\trts\n",
     "\tldy\t_p\n\tbrset\t0,y,#4,L1\n\tclr\t_w\nL1:\n\trts\t\n"},
    {"A2 with Y live the pointer goes to X", "A2",
     "\tldab\t[_p]\n\tbitb\t#6\n\tbeq\tL1\n\tclr\t_w\nL1:\n\tsty\t_u\n\tnod\n\trts\n",
     "\tldx\t_p\n\tbrclr\t0,x,#6,L1\n\tclr\t_w\nL1:\n\tsty\t_u\n\trts\t\n"},
    {"A2 several bits and bne through a pointer stay", "A2",
     "\tldaa\t[_p]\n\tanda\t#6\n\tbne\tL1\n\tclr\t_w\nL1:\n\tnod\n\trts\n",
     "\tldaa\t[_p]\n\tanda\t#6\n\tbne\tL1\n\tclr\t_w\nL1:\n\trts\t\n"},
    {"L6 ldx p and later ldd p: tfr x,d", "L6",
     "\tldx\t_p\n\tstab\t_w\n\tldd\t_p\n\tstd\t_u\n\tstx\t_x\n\tnod\n\trts\n",
     "\tldx\t_p\n\tstab\t_w\n\ttfr\tx,d\n\tstd\t_u\n\tstx\t_x\n\trts\t\n"},
    {"L6 a stored word reloaded into Y", "L6",
     "\tstd\t_p\n\tldx\t_v\n\tldy\t_p\n\tsty\t_u\n\tstx\t_x\n\tnod\n\trts\n",
     "\tstd\t_p\n\tldx\t_v\n\ttfr\td,y\n\tsty\t_u\n\tstx\t_x\n\trts\t\n"},
    {"L6 a store through a pointer in between keeps the load", "L6",
     "\tldx\t_p\n\tstab\t0,y\n\tldd\t_p\n\tstd\t_u\n\tstx\t_x\n\tnod\n\trts\n",
     "\tldx\t_p\n\tstab\t0,y\n\tldd\t_p\n\tstd\t_u\n\tstx\t_x\n\trts\t\n"},
    {"L6 flags read after the load keep it", "L6",
     "\tldx\t_p\n\tldd\t_p\n\tbeq\tL1\n\tstd\t_u\nL1:\n\tstx\t_x\n\tnod\n\trts\n",
     "\tldx\t_p\n\tldd\t_p\n\tbeq\tL1\n\tstd\t_u\nL1:\n\tstx\t_x\n\trts\t\n"},
    {"L6 the register changed in between keeps the load", "L6",
     "\tldx\t_p\n\tinx\n\tldd\t_p\n\tstd\t_u\n\tstx\t_x\n\tnod\n\trts\n",
     "\tldx\t_p\n\tinx\t\n\tldd\t_p\n\tstd\t_u\n\tstx\t_x\n\trts\t\n"},
};

// A rule that edits nothing: its one effect is the request for the group, so whatever changes in
// an I0 row is the work of I0 and not of L5.
int ask_for_group(AsmLine*&, const MnemonicInfo*) {
    need_group(0x1);
    // Zero goes with a block left as it was; the line reference is not moved either.
    return 0;
}

// The stx [_p] row shows why X must be free over the whole span: with ldx _p moved above the
// store, the 5 in X would be lost before it is written. In the branch row the moved ldx also runs
// on the path to L1, so X must be dead there, and it goes before ldaa so that beq still tests the
// loaded byte.
TEST(IndirectRules, Examples) { check_cases(kIndirectRulesCases); }

// I0 rows name L5 as well, so that the probe runs. R1 needs a free register and V unread, because
// incw sets V at 32767 + 1 while inx and stx do not. A2 may use brset for bne when the mask has a
// single bit: with #6 and a byte of 2, anda gives 2 and bne jumps, but brset wants both bits set.
// brclr matches beq for either mask. L6 replaces a load by tfr, which sets no flags, so a beq
// after the load keeps it.
TEST(IndirectRules, IndirectAccessThroughIndex) {
    // The probe has to be in place before the cases run. The rule it replaces is kept, because the
    // installed rules outlive this test.
    RuleFn saved = install_rule("L5", ask_for_group);
    check_cases(kIndirect);
    // Puts L5 back, so that tests run later in the same program get the real rule and not the
    // probe.
    install_rule("L5", saved);
}

}  // namespace
