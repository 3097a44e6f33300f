// Rules whose walks cross thousands of lines of straight-line code: what
// decides them lies at the far end, and everything between must count.
#include <gtest/gtest.h>

#include <string>

#include "tools/optim/tests/fixture.h"

using namespace optim_test;

namespace {

// Straight-line lines that touch neither C, X, Y nor memory.
std::string filler(int pairs, const char* name) {
    // Each pair overwrites A and B, so a value in D is lost at the first pair while one in X or Y
    // outlasts the whole run. Loads leave C as it was, so the run neither sets nor reads it. The
    // ldaa operands are numbered (_q0, _q1 and so on); the ldab operand repeats.
    std::string text;
    for (int i = 0; i < pairs; ++i) text += std::string("\tldaa\t_") + name + std::to_string(i) + "\n\tldab\t_r\n";
    return text;
}

// Straight-line stores of counted constants through D or through Y: many
// operand texts, none the far lines'.
std::string stores(int count, const char* reg, const char* name) {
    // One round gives two lines: with reg "y", name "t" and i = 51 they are ldy #151 and sty _t1.
    // The constants keep growing while the stores go round 50 words. Of A, B, X and Y only the
    // register named by reg is written, which for "d" means both A and B.
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::string("\tld") + reg + "\t#" + std::to_string(100 + i) + "\n\tst" + reg + "\t_" + name +
                std::to_string(i % 50) + "\n";
    return text;
}

// The input and output are owned strings because they are joined at run time around the long runs,
// while the name and rules point at literals.
struct FarCase {
    const char* name;
    const char* rules;
    std::string input;
    std::string output;
};

TEST(LongBlock, RulesSeeTheFarEndOfLongStraightCode) {
    // These are 6000 and 4000 lines, as a pair makes two. A case that needs its deciding line in
    // the middle puts f before it and g after it.
    const std::string f = filler(3000, "q"), g = filler(2000, "s");
    // "tbeq x,L1" with L1 beyond the reach of a loop branch: the opposite
    // branch over a jump.
    const std::string far_tbeq_x = "\ttbne\tx,LC001\n\tbra\tL1\nLC001:\n";
    // In the L0 cases, clra and clrb clear C, which ldd leaves alone, so they may replace ldd #0
    // only if C is written before it is read: clc does that, and without it adcb would add a
    // changed C. In the L5 case with stab _v, the store overwrites one byte of the word, so X
    // holds an outdated value and the reload must stay although its text matches the first load.
    const FarCase cases[] = {
        {"L5 a reload far ahead: X takes the value from the start", "L5",
         "\tldd\t_v\n\tstd\t_w\n" + f + "\tldx\t_v\n\tstx\t_u\n\tnod\n\trts\n",
         "\tldx\t_v\n\tstx\t_w\n" + f + "\tldx\t_v\n\tstx\t_u\n\trts\t\n"},
        {"L5 a label with another way in before the far reload: no change", "L5",
         "\tldaa\t_p\n\tbne\tL1\n\tldd\t_v\n\tstd\t_w\n" + f + "L1:\n\tldx\t_v\n\tstx\t_u\n\tnod\n\trts\n",
         "\tldaa\t_p\n\tbne\tL1\n\tldd\t_v\n\tstd\t_w\n" + f + "L1:\n\tldx\t_v\n\tstx\t_u\n\trts\t\n"},
        {"L5 a call before the far reload: no change", "L5",
         "\tldd\t_v\n\tstd\t_w\n" + f + "\tjsr\t_h\n" + g + "\tldx\t_v\n\tstx\t_u\n\tnod\n\trts\n",
         "\tldd\t_v\n\tstd\t_w\n" + f + "\tjsr\t_h\n" + g + "\tldx\t_v\n\tstx\t_u\n\trts\t\n"},
        {"L5 the exact reload far ahead goes", "L5",
         "\tldd\t_v\n\ttbeq\td,L1\n" + f + "\tldx\t_v\n\tstx\t_u\nL1:\n\tnod\n\trts\n",
         "\tldx\t_v\n" + far_tbeq_x + f + "\tstx\t_u\nL1:\n\trts\t\n"},
        {"L5 a store to the value's memory far ahead: the reload loads another value and stays", "L5",
         "\tldd\t_v\n\ttbeq\td,L1\n" + f + "\tstab\t_v\n" + g + "\tldx\t_v\n\tstx\t_u\nL1:\n\tnod\n\trts\n",
         "\tldx\t_v\n" + far_tbeq_x + f + "\tstab\t_v\n" + g + "\tldx\t_v\n\tstx\t_u\nL1:\n\trts\t\n"},
        {"L5 X loaded with the value far back: the load goes, the store takes X", "L5",
         "\tldx\t#7\n\tstx\t_p\n" + f + "\tldd\t#7\n\tstd\t_w\n\tnod\n\trts\n",
         "\tldx\t#7\n\tstx\t_p\n" + f + "\tstx\t_w\n\trts\t\n"},
        {"L5 X written far back after its load of the value: no change", "L5",
         "\tldx\t#7\n\tstx\t_p\n" + f + "\tldx\t_z\n" + g + "\tldd\t#7\n\tstd\t_w\n\tnod\n\trts\n",
         "\tldx\t#7\n\tstx\t_p\n" + f + "\tldx\t_z\n" + g + "\tldd\t#7\n\tstd\t_w\n\trts\t\n"},
        {"L0 C written far ahead before any read: the zero load becomes clears", "L0",
         "\tldd\t#0\n\tstd\t_w\n" + f + "\tclc\n\tadcb\t#1\n\tstab\t_u\n\tnod\n\trts\n",
         "\tclra\t\n\tclrb\t\n\tstd\t_w\n" + f + "\tclc\t\n\tadcb\t#1\n\tstab\t_u\n\trts\t\n"},
        {"L0 C read far ahead: the zero load stays", "L0",
         "\tldd\t#0\n\tstd\t_w\n" + f + "\tadcb\t#1\n\tstab\t_u\n\tnod\n\trts\n",
         "\tldd\t#0\n\tstd\t_w\n" + f + "\tadcb\t#1\n\tstab\t_u\n\trts\t\n"},
    };
    // The d run destroys D and keeps X and Y; the y run destroys Y and keeps A, B and X. Each case
    // uses the run that spares the register it depends on.
    const std::string d = stores(2000, "d", "t"), y = stores(2000, "y", "t");
    // The byte load follows from 773 = 3 * 256 + 5: A, the high half of D, still holds 3 from the
    // start, so only B has to change, from 1 to 5. In the next case ldaa _q replaces A between the
    // runs, its value is unknown, and the full ldd must stay.
    const FarCase counted[] = {
        {"L5 X loaded with the value far back over counted stores: the load goes", "L5",
         "\tldx\t#7\n\tstx\t_p\n" + d + "\tldd\t#7\n\tstd\t_w\n\tnod\n\trts\n",
         "\tldx\t#7\n\tstx\t_p\n" + d + "\tstx\t_w\n\trts\t\n"},
        {"L5 the stored value reloaded into X far ahead over counted stores: X takes it", "L5",
         "\tldd\t#7\n\tstd\t_w\n" + d + "\tldx\t_w\n\tstx\t_u\n\tnod\n\trts\n",
         "\tldx\t#7\n\tstx\t_w\n" + d + "\tldx\t_w\n\tstx\t_u\n\trts\t\n"},
        {"L0 the other half of D far back over counted stores through Y: a byte load", "L0",
         "\tldaa\t#3\n\tstaa\t_p\n" + y + "\tldab\t#1\n\tstab\t_w\n" + y + "\tldd\t#773\n\tstd\t_u\n\tnod\n\trts\n",
         "\tldaa\t#3\n\tstaa\t_p\n" + y + "\tldab\t#1\n\tstab\t_w\n" + y + "\tldab\t#5\n\tstd\t_u\n\trts\t\n"},
        {"L0 A written far back over counted stores through Y: no change", "L0",
         "\tldaa\t#3\n\tstaa\t_p\n" + y + "\tldaa\t_q\n\tldab\t#1\n\tstab\t_w\n" + y + "\tldd\t#773\n\tstd\t_u\n\tnod\n\trts\n",
         "\tldaa\t#3\n\tstaa\t_p\n" + y + "\tldaa\t_q\n\tldab\t#1\n\tstab\t_w\n" + y + "\tldd\t#773\n\tstd\t_u\n\trts\t\n"},
        {"L1 Y loaded with the same immediate far back over counted stores through D: the load goes", "L1",
         "\tldy\t#_s\n\tsty\t_p\n" + d + "\tldy\t#_s\n\tsty\t_w\n\tnod\n\trts\n",
         "\tldy\t#_s\n\tsty\t_p\n" + d + "\tsty\t_w\n\trts\t\n"},
    };
    // A mismatch does not stop the loop, and the trace names the case, which the thousands of
    // lines in the compared texts would hide.
    for (const FarCase& c : counted) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(optimize_body(c.input, c.rules), c.output);
    }
    for (const FarCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(optimize_body(c.input, c.rules), c.output);
    }
}

}  // namespace
