// Each label rule alone (every other rule switched off) on small blocks.
#include <gtest/gtest.h>

#include "tools/optim/tests/fixture.h"

using namespace optim_test;

namespace {

// Runs the label rules on short blocks and compares the printed listing with exact text. The Case
// rows feed two tests: one expects the result of the named rule, the other expects a different
// rule to leave the block alone. optimize_body takes the block and the names of the rules to run,
// and on request leaves deleted lines as comments. Longer input comes from switch_run, which
// builds both the source and the expected text. The last test swaps a recording rule in for T0 and
// reads first_seen, which the two share, to see when the rules reach the block.
struct Case {
    // Shown by SCOPED_TRACE when a row fails, so it has to tell the rows apart.
    const char* name;
    // One rule name. The switched-off test compares the whole string with "B4" to pick another
    // rule, so a list of names here would defeat it.
    const char* rule;
    // Block before optimising, with jbne, nod and nof still in it.
    const char* input;
    // Exact printed text: a surviving jbne has become bne, nod and nof are gone, an instruction
    // without operand ends in a tab, and labels that lost their last jump have vanished.
    const char* output;
};

// Many M4 and S4 rows turn on which bytes an operand covers. With OFST at 14, OFST-11,s is byte 3,
// and a movw to 2,s writes bytes 2 and 3, so the load has to stay in its loop. A stx to _w+1
// covers _w+1 and _w+2: it overlaps ldd _w, which reads _w and _w+1, but not ldd _w+3. Words have
// the high byte first, so after ldd _v the byte _v+1 is already in B. An access through X or Y may
// touch a named variable and so blocks a move across it.
const Case kLabelRulesCases[] = {
    {"B4 keeps a counting branch to the next line", "B4",
     "\tldab\t_v\n\tdbne\tb,L1\nL1:\n\tstab\t_w\n\tnod\n\trts\n",
     "\tldab\t_v\n\tdbne\tb,L1\nL1:\n\tstab\t_w\n\trts\t\n"},
    {"B4 drops a bra to the next label", "B4",
     "\tldaa\t_x\n\tjbr\tL1\nL1:\n\tstaa\t_y\n\trts\n",
     "\tldaa\t_x\n\tstaa\t_y\n\trts\t\n"},
    {"B4 drops a beq and the compare nothing reads", "B4",
     "\tldaa\t_x\n\tcmpa\t#1\n\tjbeq\tL1\nL1:\n\tstaa\t_y\n\tnof\n\trts\n",
     "\tldaa\t_x\n\tstaa\t_y\n\trts\t\n"},
    {"B4 drops a test nobody reads but not the run-time call before it", "B4",
     "\tldx\t#_d\n\tldy\t#_e\n\tjsr\tc_dadd\n\tldy\t#_d\n\tjsr\tc_dzmp\n\tjbne\tL1\nL1:\n\tnod\n\trts\n",
     "\tldx\t#_d\n\tldy\t#_e\n\tjsr\tc_dadd\n\tldy\t#_d\n\tjsr\tc_dzmp\n\trts\t\n"},
    {"B4 keeps the compare while the carry is live", "B4",
     "\tldaa\t_x\n\tcmpa\t#1\n\tjbeq\tL1\nL1:\n\tstaa\t_y\n\trts\n",
     "\tldaa\t_x\n\tcmpa\t#1\n\tstaa\t_y\n\trts\t\n"},
    {"B4 keeps the access of a kept bit test", "B4",
     "\tbrset\t0,x,#1,L1\nVL:\nL1:\n\ttstb\n\trts\n",
     "\ttst\t0,x\n\ttstb\t\n\trts\t\n"},
    {"B4 leaves a kept bit test whose flags are live", "B4",
     "\tbrset\t_p,#1,L1\nVL:\nL1:\n\tldab\t#1\n\trts\n",
     "\tbrset\t_p,#1,L1\nL1:\n\tldab\t#1\n\trts\t\n"},
    {"B4 leaves a kept branch", "B4",
     "\tjbr\tL1\nVL:\nL1:\n\trts\n",
     "\tbra\tL1\nL1:\n\trts\t\n"},
    {"F0 merges equal loads before the jumps into one after the label", "F0",
     "\ttsta\n\tjbne\tL2\n\tldab\t#1\n\tjbr\tL1\nL2:\n\tldab\t#1\n\tjbr\tL1\n\tldab\t#1\nL1:\n\tstab\t_y\n\trts\n",
     "\ttsta\t\n\tbne\tL2\n\tbra\tL1\nL2:\n\tbra\tL1\nL1:\n\tldab\t#1\n\tstab\t_y\n\trts\t\n"},
    {"F0 shares a common tail through a new label", "F0",
     "\ttsta\n\tjbne\tL2\n\tldab\t#7\n\tjbr\tL1\nL2:\n\tclra\n\tjbr\tL1\nL3:\n\tclra\n\tjbr\tL1\n\tjbr\tL3\n"
     "L1:\n\tstab\t_y\n\trts\n",
     "\ttsta\t\n\tbne\tL2\n\tldab\t#7\n\tbra\tL1\nL2:\n\tbra\tL3\nL3:\n\tclra\t\n\tbra\tL1\n\tbra\tL3\n"
     "L1:\n\tstab\t_y\n\trts\t\n"},
    {"F0 leaves paths that share nothing", "F0",
     "\ttsta\n\tjbne\tL2\n\tldab\t#7\n\tjbr\tL1\nL2:\n\tclra\n\tjbr\tL1\n\tincb\nL1:\n\tstab\t_y\n\trts\n",
     "\ttsta\t\n\tbne\tL2\n\tldab\t#7\n\tbra\tL1\nL2:\n\tclra\t\n\tbra\tL1\n\tincb\t\nL1:\n\tstab\t_y\n\trts\t\n"},
    {"F0 leaves calls of the bit-field routines", "F0",
     "\ttsta\n\tjbne\tL2\n\tjsr\tc_bfget\n\tjbr\tL1\nL2:\n\tjsr\tc_bfget\n\tjbr\tL1\n\tjsr\tc_bfget\nL1:\n\trts\n",
     "\ttsta\t\n\tbne\tL2\n\tjsr\tc_bfget\n\tbra\tL1\nL2:\n\tjsr\tc_bfget\n\tbra\tL1\n\tjsr\tc_bfget\nL1:\n\trts\t\n"},
    {"M3 hoists a load that leaves the carry alone above bcc", "M3",
     "\ttsta\n\tjbcc\tL1\n\tldab\t#1\n\tstab\t_x\n\trts\nL1:\n\tldab\t#1\n\tstab\t_y\n\trts\n",
     "\ttsta\t\n\tldab\t#1\n\tbcc\tL1\n\tstab\t_x\n\trts\t\nL1:\n\tstab\t_y\n\trts\t\n"},
    {"M3 moves nothing that writes the flag beq tests", "M3",
     "\ttsta\n\tjbeq\tL1\n\tclrb\n\tstab\t_x\n\trts\nL1:\n\tclrb\n\tstab\t_y\n\trts\n",
     "\ttsta\t\n\tbeq\tL1\n\tclrb\t\n\tstab\t_x\n\trts\t\nL1:\n\tclrb\t\n\tstab\t_y\n\trts\t\n"},
    {"M3 moves nothing that reads the register dbne counts", "M3",
     "\tdbne\tx,L1\n\tstx\t_x\n\trts\nL1:\n\tstx\t_x\n\trts\n",
     "\tdbne\tx,L1\n\tstx\t_x\n\trts\t\nL1:\n\tstx\t_x\n\trts\t\n"},
    {"M4 keeps a load of a stack byte a move writes under its other name", "M4",
     "\tleas\t-14,s\nOFST:\tset\t14\n\tmovb\t#2,5,s\nL1:\n\tldab\tOFST-11,s\n\tmovw\tOFST-4,s,2,s\n\tdec\t5,s\n\tbne\tL1\n\tstab\t_w\n\tleas\t14,s\n\tnod\n\trts\n",
     "\tleas\t-14,s\nOFST:\tset\t14\n\tmovb\t#2,5,s\nL1:\n\tldab\tOFST-11,s\n\tmovw\tOFST-4,s,2,s\n\tdec\t5,s\n\tbne\tL1\n\tstab\t_w\n\tleas\t14,s\n\trts\t\n"},
    {"M4 moves a load that the branch path already holds before the label", "M4",
     "\tldaa\t_v\n\ttstb\n\tjbeq\tL1\n\tincb\nL1:\n\tldaa\t_v\n\tstaa\t_w\n\trts\n",
     "\tldaa\t_v\n\ttstb\t\n\tbeq\tL1\n\tincb\t\n\tldaa\t_v\nL1:\n\tstaa\t_w\n\trts\t\n"},
    {"M4 takes a store of the register as the value", "M4",
     "\tstaa\t_v\n\ttstb\n\tjbeq\tL1\n\tincb\nL1:\n\tldaa\t_v\n\tstaa\t_w\n\trts\n",
     "\tstaa\t_v\n\ttstb\t\n\tbeq\tL1\n\tincb\t\n\tldaa\t_v\nL1:\n\tstaa\t_w\n\trts\t\n"},
    {"M4 leaves the load when a path writes the register", "M4",
     "\tldaa\t_v\n\ttstb\n\tinca\n\tjbeq\tL1\n\tincb\nL1:\n\tldaa\t_v\n\tstaa\t_w\n\trts\n",
     "\tldaa\t_v\n\ttstb\t\n\tinca\t\n\tbeq\tL1\n\tincb\t\nL1:\n\tldaa\t_v\n\tstaa\t_w\n\trts\t\n"},
    {"M4 leaves the load when a path writes the operand", "M4",
     "\tldaa\t_v\n\tclr\t_v\n\ttstb\n\tjbeq\tL1\n\tincb\nL1:\n\tldaa\t_v\n\tstaa\t_w\n\trts\n",
     "\tldaa\t_v\n\tclr\t_v\n\ttstb\t\n\tbeq\tL1\n\tincb\t\nL1:\n\tldaa\t_v\n\tstaa\t_w\n\trts\t\n"},
    {"M4 puts the load before the one jump whose path lacks it", "M4",
     "\tldaa\t_v\n\ttstb\n\tjbeq\tL1\n\tjbmi\tL2\n\tincb\nL1:\n\tldaa\t_v\n\tstaa\t_w\n\trts\n"
     "L2:\n\tclra\n\tjbr\tL1\n",
     "\tldaa\t_v\n\ttstb\t\n\tbeq\tL1\n\tbmi\tL2\n\tincb\t\nL1:\n\tstaa\t_w\n\trts\t\n"
     "L2:\n\tclra\t\n\tldaa\t_v\n\tbra\tL1\n"},
    {"M4 leaves the load when the falling path lacks it too", "M4",
     "\tldaa\t_v\n\ttstb\n\tjbeq\tL1\n\tjbmi\tL2\n\tclra\nL1:\n\tldaa\t_v\n\tstaa\t_w\n\trts\n"
     "L2:\n\tclra\n\tjbr\tL1\n",
     "\tldaa\t_v\n\ttstb\t\n\tbeq\tL1\n\tbmi\tL2\n\tclra\t\nL1:\n\tldaa\t_v\n\tstaa\t_w\n\trts\t\n"
     "L2:\n\tclra\t\n\tbra\tL1\n"},
    {"M4 leaves the load when a path stores through a pointer", "M4",
     "\tldaa\t_v\n\tstab\t0,x\n\ttstb\n\tjbeq\tL1\n\tincb\nL1:\n\tldaa\t_v\n\tstaa\t_w\n\trts\n",
     "\tldaa\t_v\n\tstab\t0,x\n\ttstb\t\n\tbeq\tL1\n\tincb\t\nL1:\n\tldaa\t_v\n\tstaa\t_w\n\trts\t\n"},
    {"M4 leaves a load after a move into the loaded frame slot", "M4",
     "\tldy\t_v\n\tsty\t2,s\n\ttstb\n\tjbeq\tL1\n\tincb\nL1:\n\tmovw\t#5,2,s\n\tldy\t2,s\n\tsty\t_w\n\tnod\n\trts\n",
     "\tldy\t_v\n\tsty\t2,s\n\ttstb\t\n\tbeq\tL1\n\tincb\t\nL1:\n\tmovw\t#5,2,s\n\tldy\t2,s\n\tsty\t_w\n\trts\t\n"},
    {"M4 leaves a word load when a path writes its low byte", "M4",
     "\tldd\t_v\n\tstd\t_w\n\tclr\t_w+1\n\ttstb\n\tjbeq\tL1\n\tincb\nL1:\n\tldd\t_w\n\tstd\t_u\n\tnod\n\trts\n",
     "\tldd\t_v\n\tstd\t_w\n\tclr\t_w+1\n\ttstb\t\n\tbeq\tL1\n\tincb\t\nL1:\n\tldd\t_w\n\tstd\t_u\n\trts\t\n"},
    {"M4 leaves a word load when a path moves a word over its high byte", "M4",
     "\tldx\t_v\n\tstx\t_w\n\tmovw\t#1,_w-1\n\ttstb\n\tjbeq\tL1\n\tincb\nL1:\n\tldx\t_w\n\tstx\t_u\n\tnod\n\trts\n",
     "\tldx\t_v\n\tstx\t_w\n\tmovw\t#1,_w-1\n\ttstb\t\n\tbeq\tL1\n\tincb\t\nL1:\n\tldx\t_w\n\tstx\t_u\n\trts\t\n"},
    {"M4 keeps a load of a byte a word store of the loop writes under the symbol's own name", "M4",
     "\tmovb\t#4,_c\nL1:\n\tldab\t_v+0\n\tstd\t_v\n\taba\n\tdec\t_c\n\tjbne\tL1\n\tstab\t_w\n\tnod\n\trts\n",
     "\tmovb\t#4,_c\nL1:\n\tldab\t_v+0\n\tstd\t_v\n\taba\t\n\tdec\t_c\n\tbne\tL1\n\tstab\t_w\n\trts\t\n"},
    {"M4 keeps a load that a move of the loop through a pointer may write", "M4",
     "\tmovb\t#3,_c\nL1:\n\tmovw\t4,s,-3,y\n\tldab\t_g\n\tdec\t_c\n\tjbne\tL1\n\tstab\t_w\n\tnod\n\trts\n",
     "\tmovb\t#3,_c\nL1:\n\tmovw\t4,s,-3,y\n\tldab\t_g\n\tdec\t_c\n\tbne\tL1\n\tstab\t_w\n\trts\t\n"},
    {"M4 keeps a load through a pointer in a loop that stores", "M4",
     "\tmovb\t#4,_c\nL1:\n\tldy\t5,x\n\tstaa\t_g\n\tdec\t_c\n\tjbne\tL1\n\tsty\t_w\n\tnod\n\trts\n",
     "\tmovb\t#4,_c\nL1:\n\tldy\t5,x\n\tstaa\t_g\n\tdec\t_c\n\tbne\tL1\n\tsty\t_w\n\trts\t\n"},
    {"M4 finds a byte in an earlier word load", "M4",
     "\tldd\t_v\n\ttstb\n\tjbeq\tL1\n\tincb\nL1:\n\tldab\t_v+1\n\tstab\t_w\n\trts\n",
     "\tldd\t_v\n\ttstb\t\n\tbeq\tL1\n\tincb\t\n\tldab\t_v+1\nL1:\n\tstab\t_w\n\trts\t\n"},
    {"F2 hoists the load out of a rotated loop and sinks its store", "F2",
     "\tjbr\tL2\nL1:\n\tldaa\t_v\n\tinca\n\tstaa\t_v\nL2:\n\tdecb\n\tjbne\tL1\n\tnod\n\trts\n",
     "\tldaa\t_v\n\tbra\tL2\nL1:\n\tinca\t\nL2:\n\tdecb\t\n\tbne\tL1\n\tstaa\t_v\n\trts\t\n"},
    {"F2 keeps the store when the loop reads the operand", "F2",
     "\tjbr\tL2\nL1:\n\tldaa\t_v\n\tinca\n\tstaa\t_v\nL2:\n\tldab\t_v\n\tdecb\n\tjbne\tL1\n\tnod\n\trts\n",
     "\tldaa\t_v\n\tbra\tL2\nL1:\n\tinca\t\n\tstaa\t_v\nL2:\n\tldab\t_v\n\tdecb\t\n\tbne\tL1\n\trts\t\n"},
    {"F2 leaves a loop that changes the register elsewhere", "F2",
     "\tjbr\tL2\nL1:\n\tldaa\t_v\n\tinca\n\tstaa\t_v\nL2:\n\tclra\n\tdecb\n\tjbne\tL1\n\tnod\n\trts\n",
     "\tbra\tL2\nL1:\n\tldaa\t_v\n\tinca\t\n\tstaa\t_v\nL2:\n\tclra\t\n\tdecb\t\n\tbne\tL1\n\trts\t\n"},
    {"F2 leaves a loop whose run-time call reads the slot through a pointer", "F2",
     "\tjbr\tL2\nL1:\n\tldd\t2,s\n\tsubd\t#1\n\tstd\t2,s\nL2:\n\tleay\t2,s\n\tjsr\tc_lzmp\n\tjbne\tL1\n\tnod\n\trts\n",
     "\tbra\tL2\nL1:\n\tldd\t2,s\n\tsubd\t#1\n\tstd\t2,s\nL2:\n\tleay\t2,s\n\tjsr\tc_lzmp\n\tbne\tL1\n\trts\t\n"},
    {"F2 keeps the store in a loop that reads through a pointer", "F2",
     "\tjbr\tL2\nL1:\n\tldaa\t_v\n\tinca\n\tstaa\t_v\nL2:\n\tldab\t0,x\n\tdecb\n\tjbne\tL1\n\tnod\n\trts\n",
     "\tldaa\t_v\n\tbra\tL2\nL1:\n\tinca\t\n\tstaa\t_v\nL2:\n\tldab\t0,x\n\tdecb\t\n\tbne\tL1\n\trts\t\n"},
    {"S4 sinks the store of a counting loop", "S4",
     "\tclra\nL1:\n\tinca\n\tstaa\t_v\n\tdecb\n\tjbne\tL1\n\tnod\n\trts\n",
     "\tclra\t\nL1:\n\tinca\t\n\tdecb\t\n\tbne\tL1\n\tstaa\t_v\n\trts\t\n"},
    {"S4 keeps a store through the register it stores (sty -7,y) in a loop that writes memory", "S4",
     "\tmovb\t#1,_c\nL1:\n\tsty\t-7,y\n\tstx\t_g\n\tdec\t_c\n\tjbne\tL1\n\tnod\n\trts\n",
     "\tmovb\t#1,_c\nL1:\n\tsty\t-7,y\n\tstx\t_g\n\tdec\t_c\n\tbne\tL1\n\trts\t\n"},
    {"S4 sends the loop's other exits through the moved store", "S4",
     "\tldaa\t_v\nL1:\n\tinca\n\tstaa\t_v\n\ttstb\n\tjbeq\tL2\n\tdecb\n\tjbne\tL1\nL2:\n\tnod\n\trts\n",
     "\tldaa\t_v\nL1:\n\tinca\t\n\ttstb\t\n\tbeq\tLC001\n\tdecb\t\n\tbne\tL1\nLC001:\n\tstaa\t_v\n\trts\t\n"},
    {"S4 needs the value on a path that skips the store", "S4",
     "\tldaa\t_v\n\tjbr\tL2\nL1:\n\tinca\n\tstaa\t_v\nL2:\n\tdbne\tb,L1\n\tnod\n\trts\n",
     "\tldaa\t_v\n\tbra\tL2\nL1:\n\tinca\t\nL2:\n\tdbne\tb,L1\n\tstaa\t_v\n\trts\t\n"},
    {"S4 leaves the store when a skipping path holds another value", "S4",
     "\tldaa\t_w\n\tjbr\tL2\nL1:\n\tinca\n\tstaa\t_v\nL2:\n\tdbne\tb,L1\n\tnod\n\trts\n",
     "\tldaa\t_w\n\tbra\tL2\nL1:\n\tinca\t\n\tstaa\t_v\nL2:\n\tdbne\tb,L1\n\trts\t\n"},
    {"S4 leaves the store when the loop reads the variable", "S4",
     "\tldaa\t_v\nL1:\n\tldab\t_v\n\tinca\n\tstaa\t_v\n\tdecb\n\tjbne\tL1\n\tnod\n\trts\n",
     "\tldaa\t_v\nL1:\n\tldab\t_v\n\tinca\t\n\tstaa\t_v\n\tdecb\t\n\tbne\tL1\n\trts\t\n"},
    {"S4 leaves the store when the loop reads through a pointer", "S4",
     "\tldaa\t_v\nL1:\n\tldab\t0,x\n\tinca\n\tstaa\t_v\n\tdbne\tb,L1\n\tnod\n\trts\n",
     "\tldaa\t_v\nL1:\n\tldab\t0,x\n\tinca\t\n\tstaa\t_v\n\tdbne\tb,L1\n\trts\t\n"},
    {"S4 leaves the store when the stored register changes after it in the loop", "S4",
     "\tldy\t_v\nL1:\n\tsty\t_w\n\tdey\n\tjbne\tL1\n\tnod\n\trts\n",
     "\tldy\t_v\nL1:\n\tsty\t_w\n\tdey\t\n\tbne\tL1\n\trts\t\n"},
    {"S4 leaves the store when the loop branch counts the stored register", "S4",
     "\tldab\t_v\nL1:\n\tstab\t_w\n\tdbne\tb,L1\n\tnod\n\trts\n",
     "\tldab\t_v\nL1:\n\tstab\t_w\n\tdbne\tb,L1\n\trts\t\n"},
    {"S4 leaves the store when a half of the stored register changes on one path", "S4",
     "\tldd\t_v\nL1:\n\tstd\t_w\n\ttst\t_u\n\tjbeq\tL2\n\tincb\nL2:\n\tdbne\tx,L1\n\tnod\n\trts\n",
     "\tldd\t_v\nL1:\n\tstd\t_w\n\ttst\t_u\n\tbeq\tL2\n\tincb\t\nL2:\n\tdbne\tx,L1\n\trts\t\n"},
    {"S4 leaves a store through a pointer when the loop reads memory", "S4",
     "\tldx\t_v\nL1:\n\tldab\t_w\n\tstx\t5,y\n\tdbne\ta,L1\n\tnod\n\trts\n",
     "\tldx\t_v\nL1:\n\tldab\t_w\n\tstx\t5,y\n\tdbne\ta,L1\n\trts\t\n"},
    {"S4 leaves the store when the loop reads a word that overlaps it", "S4",
     "\tldx\t_v\nL1:\n\tldd\t_w\n\tstx\t_w+1\n\tdbne\ty,L1\n\tstd\t_u\n\tnod\n\trts\n",
     "\tldx\t_v\nL1:\n\tldd\t_w\n\tstx\t_w+1\n\tdbne\ty,L1\n\tstd\t_u\n\trts\t\n"},
    {"S4 leaves the store when the loop reads a stack word that overlaps it", "S4",
     "\tldx\t_v\nL1:\n\tldd\t3,s\n\tstx\t4,s\n\tdbne\ty,L1\n\tstd\t_u\n\tnod\n\trts\n",
     "\tldx\t_v\nL1:\n\tldd\t3,s\n\tstx\t4,s\n\tdbne\ty,L1\n\tstd\t_u\n\trts\t\n"},
    {"S4 leaves the store when a later store of the loop overlaps it", "S4",
     "\tldy\t_u\nL1:\n\tsty\t2,s\n\tldx\t_v\n\tstx\t3,s\n\tdbne\ta,L1\n\tnod\n\tnof\n\trts\n",
     "\tldy\t_u\nL1:\n\tsty\t2,s\n\tldx\t_v\n\tstx\t3,s\n\tdbne\ta,L1\n\trts\t\n"},
    {"S4 sinks the store past a read of the next word of the variable", "S4",
     "\tldx\t_v\nL1:\n\tldd\t_w+3\n\tstx\t_w+1\n\tdbne\ty,L1\n\tstd\t_u\n\tnod\n\trts\n",
     "\tldx\t_v\nL1:\n\tldd\t_w+3\n\tdbne\ty,L1\n\tstx\t_w+1\n\tstd\t_u\n\trts\t\n"},
    {"S4 sinks the store past a read of the slot next to it", "S4",
     "\tldx\t_v\nL1:\n\tldd\t2,s\n\tstx\t4,s\n\tdbne\ty,L1\n\tstd\t_u\n\tnod\n\trts\n",
     "\tldx\t_v\nL1:\n\tldd\t2,s\n\tdbne\ty,L1\n\tstx\t4,s\n\tstd\t_u\n\trts\t\n"},
    {"S4 leaves the store when the loop calls a function", "S4",
     "\tldaa\t_v\nL1:\n\tinca\n\tstaa\t_v\n\tjsr\t_g\n\tdecb\n\tjbne\tL1\n\tnod\n\trts\n",
     "\tldaa\t_v\nL1:\n\tinca\t\n\tstaa\t_v\n\tjsr\t_g\n\tdecb\t\n\tbne\tL1\n\trts\t\n"},
};

// B4 may leave tst 0,x to keep the memory access of a bit test, but tst writes flags and brset
// does not, so live flags block it. M3 may lift ldab above bcc, since a load leaves the carry
// alone; stx cannot pass dbne x, or with X at 5 it would store 5 and not 4. F2 and S4 move a store
// behind the loop, so a path that skips the store must already hold the variable's value: after
// ldaa _v it does, after ldaa _w the moved store would write _w into _v.
TEST(LabelRules, EachRuleAlone) {
    for (const auto& c : kLabelRulesCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(optimize_body(c.input, c.rule), std::string(c.output) + "");
    }
}

// Runs each block under another rule and expects no effect. A new row must therefore give that
// other rule no work: a jbr to the next label in an M4 row would be dropped by B4 and fail here,
// although M4 itself is right.
TEST(LabelRules, SwitchedOffRuleChangesNothing) {
    for (const auto& c : kLabelRulesCases) {
        SCOPED_TRACE(c.name);
        // The baseline is a run of the optimiser and not c.input, because a run rewrites jbne as
        // bne and drops nod even when the rule under test finds nothing to do.
        std::string untouched = optimize_body(c.input, "");
        // B4 rows are run with F0 and the others with B4, so the row's own rule stays off. The
        // std::string makes this a comparison of text; two char pointers would be compared by
        // address.
        EXPECT_EQ(optimize_body(c.input, c.rule == std::string("B4") ? "F0" : "B4"), untouched);
    }
}

// With the third argument true, a deleted line stays behind as a comment with the rule that took
// it. Both lines carry B4: once the jump is gone nothing reads the flags of cmpa, since nof ends
// their life before the rts.
TEST(LabelRules, CommentsNameTheRule) {
    // Deleted lines keep their source spelling, jbeq and not beq, and their source order. The
    // label and nof go without a comment.
    EXPECT_EQ(optimize_body("\tcmpa\t#1\n\tjbeq\tL1\nL1:\n\tnof\n\trts\n", "B4", true),
              ";***** cmpa #1 ***** B4\n;***** jbeq L1 ***** B4\n\trts\t\n");
}

// Local rules see the block before any rule of group 0x8 has changed it.
std::vector<std::string> first_seen;
// Records the whole block and not just the line it is called for, so an entry in first_seen is the
// state of the block at that call. It edits nothing and so cannot disturb the order it is there to
// observe.
int snapshot_rule(AsmLine*& line, const MnemonicInfo*) {
    std::string text;
    // Starts from the head of the block on each call. Labels are not instructions and are skipped,
    // so the text runs straight on across them: the jbr L1 before L2 is followed directly by the
    // ldab #1 after it. The searches in the test below rely on that.
    for (AsmLine* l = block_list().head; l; l = l->next)
        if (l->is_instruction()) text += std::string(mnemonic_name(l)) + " " + l->text() + "; ";
    // Entries are appended in call order, so the front is the earliest view of the block and the
    // back the latest.
    first_seen.push_back(text);
    (void)line;
    // Zero, as in a rule that found nothing to change.
    return 0;
}

// Switch statements one after the other, each ending where the next one
// loads the switched value: M4 at each end label walks back over the bounds
// checks of all the switches before it, and each load but the first moves
// before the end label of the switch before it. A switch whose head writes
// the value keeps its load, and the one after it holds the value from there.
std::string switch_run(int count, int writer, bool optimised) {
    // Tells whether the load of switch i leaves its own head. Load 0 has no end label before it to
    // move to, and the writer's load must follow its inc. The bound i < count matters for the
    // look-ahead with i + 1 below: after the last switch there is no further load to print.
    auto moved = [&](int i) { return optimised && i >= 1 && i < count && i != writer; };
    // Ending of an instruction without operand: the printed listing has a tab after clra, lsld and
    // rts, the source has none.
    const std::string bare = optimised ? "\t\n" : "\n";
    std::string text;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        // Changes _v in memory while B keeps the old value, so the load after it is needed again.
        // From that load on B matches _v, and the next switch's load can move as usual.
        if (i == writer) text += "\tinc\t_v\n";
        // A load that moves has been printed by the round before, ahead of that switch's end
        // label.
        if (!moved(i)) text += "\tldab\t_v\n";
        // The two ways to the end label differ in B. The bhs path still has _v there, as clra
        // changes A and cmpb changes no register. The other path goes through lsld, which doubles
        // D: a value of 3 becomes 6, so _v has to be loaded again.
        text += "\tclra" + bare + "\tcmpb\t#4\n\t" + (optimised ? "bhs" : "jbhs") + "\tE" + n + "\n\tlsld" + bare +
                "\tjmp\t[d,pc]\n\tdc.w\tA" + n + "\nA" + n + ":\n\tstab\t_r\n";
        // Load of the next switch, placed on the path that lost the value and before the label, so
        // that the bhs path skips it. With three switches and no writer, the optimised text has
        // loads at the very top, before E0 and before E1.
        if (moved(i + 1)) text += "\tldab\t_v\n";
        text += "E" + n + ":\n";
    }
    // There is no nod before the rts, so the registers still count as live at the end.
    return text + "\tstab\t_w\n\trts" + bare;
}

TEST(LabelRules, M4AlongARunOfSwitches) {
    // With seven switches, -1 matches no index and loads 1 to 6 move. The other values keep one
    // load in place, at the first switch that could move its load, right after it, and further
    // along, which leaves five to move.
    for (int writer : {-1, 1, 2, 5}) {
        SCOPED_TRACE(writer);
        // Source and expected text come from the same generator, so a change to the layout of a
        // switch has to be right in both forms.
        EXPECT_EQ(optimize_body(switch_run(7, writer, false), "M4"), switch_run(7, writer, true));
    }
}

// Uses T0 as an observer beside F0. The first snapshot must show the block before F0 has merged
// anything and the last one the block after it, which proves that T0 was called on both sides of
// the change.
TEST(LabelRules, GroupRulesWaitForTheLocalRules) {
    RuleFn saved = install_rule("T0", snapshot_rule);
    // first_seen is global, so entries from an earlier run of this test would otherwise be taken
    // for the first view.
    first_seen.clear();
    // Three paths reach L1 with ldab #1 as their last step, two by a jump and one by falling
    // through, which gives F0 equal loads to merge. The rule string must name T0 too, or the
    // recorder would not take part.
    optimize_body("\ttsta\n\tjbne\tL2\n\tldab\t#1\n\tjbr\tL1\nL2:\n\tldab\t#1\n\tjbr\tL1\n\tldab\t#1\nL1:\n\trts\n",
                  "F0T0");
    // Restored before the checks, because a failing ASSERT_GE leaves the function at once and
    // would leave the recorder installed for later tests.
    install_rule("T0", saved);
    // An assertion that stops the test, since front and back below must not be called on an empty
    // vector. Two entries are the least that can show a before and an after.
    ASSERT_GE(first_seen.size(), 2u);
    // The three loads still stand in front of their jumps and the label, and the jumps have their
    // source spelling jbr.
    EXPECT_NE(first_seen.front().find("ldab #1; jbr L1; ldab #1; jbr L1; ldab #1;"), std::string::npos);
    // Here npos is the wanted result: the loads before the jumps have gone, and the one that
    // replaces them stands after L1, where no jbr L1 follows it.
    EXPECT_EQ(first_seen.back().find("ldab #1; jbr L1"), std::string::npos);
}

}  // namespace
