// Branch rules, each alone on small blocks.
#include "tools/optim/tests/rule_case.h"

using namespace optim_test;

namespace {

// Pins how branches are retargeted, dropped or made unconditional from what the flags must be. A
// beq that lands on bne L2 would fall through it, so it goes to a new label, LC001, just past it.
// After cmpa #5, falling through bhs means A is below 5, so the beq can't be taken. Arithmetic
// breaks such reasoning: 255+1 gives zero with carry, asla of 128 gives zero with overflow, and
// suba #5 from 3 borrows with a nonzero result. ldaa leaves the carry alone, so a bhs after it
// reads an older one.
const RuleCase kBranchRulesCases[] = {
    {"B1 a branch to a jump goes to the jump's label", "B1",
     "\ttsta\n\tjbeq\tL1\n\tclrb\n\tnod\n\trts\nL1:\n\tjbr\tL2\n\tincb\nL2:\n\tstab\t_w\n\tnod\n\trts\n",
     "\ttsta\t\n\tbeq\tL2\n\tclrb\t\n\trts\t\n\tbra\tL2\n\tincb\t\nL2:\n\tstab\t_w\n\trts\t\n"},
    {"B1 a short branch to a long jump becomes long", "B1",
     "\ttsta\n\tbeq\tL1\n\tclrb\n\tnod\n\trts\nL1:\n\tlbra\tL2\n\tincb\nL2:\n\tstab\t_w\n\tnod\n\trts\n",
     "\ttsta\t\n\tbeq\tL2\n\tclrb\t\n\trts\t\n\tlbra\tL2\n\tincb\t\nL2:\n\tstab\t_w\n\trts\t\n"},
    {"B1 a short branch to a long jump in a block with a bit-test branch stays", "B1",
     "\tbrset\t_v,#1,L3\nL3:\n\ttsta\n\tbeq\tL1\n\tclrb\n\tnod\n\trts\nL1:\n\tlbra\tL2\n\tincb\nL2:\n\tstab\t_w\n\tnod\n\trts\n",
     "\tbrset\t_v,#1,L3\nL3:\n\ttsta\t\n\tbeq\tL1\n\tclrb\t\n\trts\t\nL1:\n\tlbra\tL2\n\tincb\t\nL2:\n\tstab\t_w\n\trts\t\n"},
    {"B1 a branch to the same condition goes on to its label", "B1",
     "\ttsta\n\tjbcc\tL1\n\tclrb\n\tnod\n\trts\nL1:\n\tjbhs\tL2\n\tincb\nL2:\n\tstab\t_w\n\tnod\n\trts\n",
     "\ttsta\t\n\tbcc\tL2\n\tclrb\t\n\trts\t\n\tbhs\tL2\n\tincb\t\nL2:\n\tstab\t_w\n\trts\t\n"},
    {"B1 a branch to the complement goes past it", "B1",
     "\ttsta\n\tjbeq\tL1\n\tclrb\n\tnod\n\trts\nL1:\n\tjbne\tL2\n\tincb\nL2:\n\tstab\t_w\n\tnod\n\trts\n",
     "\ttsta\t\n\tbeq\tLC001\n\tclrb\t\n\trts\t\n\tbne\tL2\nLC001:\n\tincb\t\nL2:\n\tstab\t_w\n\trts\t\n"},
    // The jump at the label leaves the block.
    {"B1 a branch to a jump out of the block goes out itself; the long form", "B1",
     "\ttsta\n\tjbeq\tL1\n\tclrb\n\tnod\n\trts\nL1:\n\tjmp\t_g\n",
     "\ttsta\t\n\tbeq\t_g\n\tclrb\t\n\trts\t\n\tjmp\t_g\n"},
    {"B1 a jump to a jump out of the block", "B1",
     "\ttsta\n\tjbne\tL2\n\tclra\n\tjbr\tL1\nL2:\n\tclrb\n\tnod\n\trts\nL1:\n\tjbr\t_g\n",
     "\ttsta\t\n\tbne\tL2\n\tclra\t\n\tbra\t_g\nL2:\n\tclrb\t\n\trts\t\n\tbra\t_g\n"},
    {"B1 a branch over a jump to a jump out: the complement goes out", "B1",
     "\ttsta\n\tjbne\tL2\n\tjbr\tL1\nL2:\n\tclrb\n\tnod\n\trts\nL1:\n\tjbr\t_g\n",
     "\ttsta\t\n\tbeq\t_g\n\tclrb\t\n\trts\t\n\tbra\t_g\n"},
    {"B1 a short branch to a jump out that other ways reach too: no change", "B1",
     "\ttsta\n\tbeq\tL1\n\tclrb\nL1:\n\tjmp\t_g\n",
     "\ttsta\t\n\tbeq\tL1\n\tclrb\t\nL1:\n\tjmp\t_g\n"},
    {"B1 a long branch to a jump out that other ways reach too", "B1",
     "\ttsta\n\tlbeq\tL1\n\tclrb\nL1:\n\tjmp\t_g\n",
     "\ttsta\t\n\tlbeq\t_g\n\tclrb\t\n\tjmp\t_g\n"},
    {"B1 then C4: a branch out of the block that is always taken becomes a jump out", "B1 C4 B2",
     "\tldaa\t#0\n\tjbeq\tL1\n\tclrb\n\tnod\n\trts\nL1:\n\tjmp\t_g\n",
     "\tldaa\t#0\n\tbra\t_g\n"},
    {"B1 a branch to a jump through a register: no change", "B1",
     "\ttsta\n\tjbeq\tL1\n\tclrb\n\tnod\n\trts\nL1:\n\tjmp\t0,x\n",
     "\ttsta\t\n\tbeq\tL1\n\tclrb\t\n\trts\t\nL1:\n\tjmp\t0,x\n"},
    {"B1 a jump to a return becomes the return", "B1",
     "\ttsta\n\tjbeq\tL1\n\tclrb\n\tjbr\tL2\nL1:\n\tincb\nL2:\n\trts\n",
     "\ttsta\t\n\tbeq\tL1\n\tclrb\t\n\trts\t\nL1:\n\tincb\t\n\trts\t\n"},
    {"B1 bne L1; bra L2; L1: becomes beq L2", "B1",
     "\ttsta\n\tjbne\tL1\n\tjbr\tL2\nL1:\n\tclrb\nL2:\n\tstab\t_w\n\tnod\n\trts\n",
     "\ttsta\t\n\tbeq\tL2\n\tclrb\t\nL2:\n\tstab\t_w\n\trts\t\n"},
    {"B1 bcc L; bcc M: the second goes", "B1",
     "\ttsta\n\tjbcc\tL1\n\tjbcc\tL2\n\tclrb\nL1:\n\tincb\nL2:\n\tstab\t_w\n\tnod\n\trts\n",
     "\ttsta\t\n\tbcc\tL1\n\tclrb\t\nL1:\n\tincb\t\n\tstab\t_w\n\trts\t\n"},
    {"B1 bcc L; bcs M: the second is always taken", "B1",
     "\ttsta\n\tjbcc\tL1\n\tjbcs\tL2\n\tclrb\nL1:\n\tincb\nL2:\n\tstab\t_w\n\tnod\n\trts\n",
     "\ttsta\t\n\tbcc\tL1\n\tbra\tL2\n\tclrb\t\nL1:\n\tincb\t\nL2:\n\tstab\t_w\n\trts\t\n"},
    // beq or bne right after a branch whose fall-through decides Z.
    {"B1 a beq after bhs, bge or bpl that falls through never branches", "B1",
     "\tcmpa\t#5\n\tbhs\tL1\n\tbeq\tL2\n\tldaa\t_v\n\tbge\tL1\n\tbeq\tL2\n\ttstb\n\tbpl\tL1\n\tbeq\tL2\n"
     "\tclrb\nL1:\n\tincb\nL2:\n\tstab\t_w\n\tnod\n\trts\n",
     "\tcmpa\t#5\n\tbhs\tL1\n\tldaa\t_v\n\tbge\tL1\n\ttstb\t\n\tbpl\tL1\n"
     "\tclrb\t\nL1:\n\tincb\t\n\tstab\t_w\n\trts\t\n"},
    {"B1 a bne after a test's bhi never branches", "B1",
     "\ttsta\n\tbhi\tL1\n\tbne\tL2\n\tclrb\nL1:\n\tincb\nL2:\n\tstab\t_w\n\tnod\n\trts\n",
     "\ttsta\t\n\tbhi\tL1\n\tclrb\t\nL1:\n\tincb\t\n\tstab\t_w\n\trts\t\n"},
    // Flags that can say zero with carry, overflow or a borrow: the second branch stays.
    {"B1 the second branch stays after an add, a shift or a subtraction", "B1",
     "\tadda\t#1\n\tbhs\tL1\n\tbeq\tL2\n\tasla\n\tbge\tL1\n\tbeq\tL2\n\tsuba\t#5\n\tbhi\tL1\n\tbne\tL2\n"
     "\tldaa\t_v\n\tbhs\tL1\n\tbeq\tL2\n\tclrb\nL1:\n\tincb\nL2:\n\tstab\t_w\n\tnod\n\trts\n",
     "\tadda\t#1\n\tbhs\tL1\n\tbeq\tL2\n\tasla\t\n\tbge\tL1\n\tbeq\tL2\n\tsuba\t#5\n\tbhi\tL1\n\tbne\tL2\n"
     "\tldaa\t_v\n\tbhs\tL1\n\tbeq\tL2\n\tclrb\t\nL1:\n\tincb\t\nL2:\n\tstab\t_w\n\trts\t\n"},
    {"B6 brset over a bra becomes brclr", "B6",
     "\tbrset\t_v,#4,L1\n\tbra\tL2\nL1:\n\tclrb\nL2:\n\tnod\n\trts\n",
     "\tbrclr\t_v,#4,L2\n\tclrb\t\nL2:\n\trts\t\n"},
    {"B6 a mask of several bits stays", "B6",
     "\tbrset\t_v,#6,L1\n\tbra\tL2\nL1:\n\tclrb\nL2:\n\tnod\n\trts\n",
     "\tbrset\t_v,#6,L1\n\tbra\tL2\nL1:\n\tclrb\t\nL2:\n\trts\t\n"},
    {"B0 bset v,1 and bset v,2 merge", "B0",
     "\tbset\t_v,1\n\tbset\t_v,2\n\tnod\n\trts\n",
     "\tbset\t_v,3\n\trts\t\n"},
    {"B0 bclr of every bit is a clear", "B0",
     "\tbclr\t_v,#255\n\tnod\n\trts\n",
     "\tclr\t_v\n\trts\t\n"},
    {"B0 a bclr covered by the next one goes", "B0",
     "\tbset\t_v,#1\n\tbclr\t_v,#3\n\tnod\n\trts\n",
     "\tbclr\t_v,#3\n\trts\t\n"},
    {"B0 bset with an empty mask stays while its flags are read", "B0",
     "\tbset\t_v,#0\n\tjbeq\tL1\n\tclrb\nL1:\n\tnod\n\trts\n",
     "\tbset\t_v,#0\n\tbeq\tL1\n\tclrb\t\nL1:\n\trts\t\n"},
    {"C3 a repeated qtrp goes", "C3",
     "\tqtrp\n\tqtrp\n\tnod\n\trts\n",
     "\tqtrp\t\n\trts\t\n"},
    {"C4 ldaa #0 then beq always branches", "C4",
     "\tldaa\t#0\n\tjbeq\tL1\n\tclrb\nL1:\n\tnod\n\trts\n",
     "\tldaa\t#0\n\tbra\tL1\n\tclrb\t\nL1:\n\trts\t\n"},
    {"C4 ldaa #1 then beq never branches", "C4",
     "\tldaa\t#1\n\tbeq\tL1\n\tclrb\nL1:\n\tnod\n\trts\n",
     "\tldaa\t#1\n\tclrb\t\n\trts\t\n"},
    {"C4 tsta; bne L; clra: the clra goes", "C4",
     "\ttsta\n\tjbne\tL1\n\tclra\n\tstaa\t_v\nL1:\n\tnod\n\trts\n",
     "\ttsta\t\n\tbne\tL1\n\tstaa\t_v\nL1:\n\trts\t\n"},
    {"C4 a transfer into A after the test keeps the clra", "C4",
     "\ttsta\n\ttfr\tb,a\n\tjbne\tL1\n\tclra\n\tstaa\t_v\nL1:\n\tnod\n\trts\n",
     "\ttsta\t\n\ttfr\tb,a\n\tbne\tL1\n\tclra\t\n\tstaa\t_v\nL1:\n\trts\t\n"},
    {"C4 tbne a: A is zero when it falls through", "C4",
     "\tldaa\t_v\n\ttbne\ta,L1\n\tclra\n\tstaa\t_w\nL1:\n\tnod\n\trts\n",
     "\tldaa\t_v\n\ttbne\ta,L1\n\tstaa\t_w\nL1:\n\trts\t\n"},
    {"C4 dbeq b: B is zero at the target", "C4",
     "\tldab\t_v\n\tdbeq\tb,L1\n\tstab\t_w\n\tnod\n\trts\nL1:\n\tclrb\n\tstab\t_u\n\tnod\n\trts\n",
     "\tldab\t_v\n\tdbeq\tb,L1\n\tstab\t_w\n\trts\t\nL1:\n\tstab\t_u\n\trts\t\n"},
    {"C4 tbeq d: both accumulators are zero at the target", "C4",
     "\tldd\t_v\n\ttbeq\td,L1\n\tstd\t_w\n\tnod\n\trts\nL1:\n\tclra\n\tstaa\t_u\n\tnod\n\trts\n",
     "\tldd\t_v\n\ttbeq\td,L1\n\tstd\t_w\n\trts\t\nL1:\n\tstaa\t_u\n\trts\t\n"},
    // Z set by something other than the accumulators being zero: the clear stays.
    {"C4 Z of a compare of A with B, of bita, of tap, of a maximum", "C4",
     "\tcba\n\tbne\tL1\n\tclra\n\tstaa\t_w\nL1:\n\tbita\t#0\n\tbne\tL2\n\tclra\n\tstaa\t_w\nL2:\n"
     "\ttap\n\tbne\tL3\n\tclra\n\tstaa\t_w\nL3:\n\tmaxa\t_v\n\tbne\tL4\n\tclra\n\tstaa\t_w\nL4:\n\tnod\n\trts\n",
     "\tcba\t\n\tbne\tL1\n\tclra\t\n\tstaa\t_w\nL1:\n\tbita\t#0\n\tbne\tL2\n\tclra\t\n\tstaa\t_w\nL2:\n"
     "\ttap\t\n\tbne\tL3\n\tclra\t\n\tstaa\t_w\nL3:\n\tmaxa\t_v\n\tbne\tL4\n\tclra\t\n\tstaa\t_w\nL4:\n\trts\t\n"},
    {"C4 a compare of A with zero and a store of B", "C4",
     "\tcmpa\t#0\n\tbne\tL1\n\tclra\n\tstaa\t_w\nL1:\n\tstab\t_u\n\tbne\tL2\n\tclrb\n\tstab\t_x\nL2:\n\tnod\n\trts\n",
     "\tcmpa\t#0\n\tbne\tL1\n\tstaa\t_w\nL1:\n\tstab\t_u\n\tbne\tL2\n\tstab\t_x\nL2:\n\trts\t\n"},
};

// The B6 entries turn on the mask: with #4 the bit is either set or clear, so brset and brclr are
// opposites, but with #6 a value of 2 satisfies neither. In B0 the masks 1 and 2 merge to 3, and a
// bset that changes nothing stays while a branch reads its flags. C4 drops a clra only where Z
// proves A itself is zero. After cba it means A equals B, after bita #0 it is set whatever A
// holds, and a tfr b,a in between replaces the tested value.
TEST(BranchRules, Examples) { check_cases(kBranchRulesCases); }

// A branch into an endless loop of jumps (L1 jumps to L2, L2 to L1, or
// through a branch on the same condition, or past one on the other
// condition and back) stays where it goes: moved on from jump to jump, it
// went round the loop until the block's budget of firings ran out, each
// move a line of comment under -c, and no other rule ran on the block after
// it. A jump of the loop itself goes on to its own label, an endless loop
// of one jump; a branch into a chain that ends in the loop moves into the
// loop once.
TEST(BranchRules, ABranchIntoALoopOfJumpsStays) {
    // Each case holds a name, a bare body and the text expected with B1 alone. In the third, bhi
    // L9 meets bls L9, which it can't take, so it moves past to LC001; the bhi there would go to
    // L9 and past the bls again, so it ends up branching to itself. In the last, the beq moves
    // from L0 to L1 and stops, as L1 is already in the loop. L0 and L2 then have no branch left
    // and vanish from the output.
    const struct {
        const char* name;
        const char* input;
        const char* output;
    } cases[] = {
        {"two jumps", "\ttsta\n\tjbeq\tL1\n\tclrb\n\tnod\n\trts\nL1:\n\tjbr\tL2\n\tincb\nL2:\n\tjbr\tL1\n",
         "\ttsta\t\n\tbeq\tL1\n\tclrb\t\n\trts\t\nL1:\n\tbra\tL1\n\tincb\t\n\tbra\tL1\n"},
        {"a branch on the same condition", "\ttsta\n\tjbeq\tL1\n\tclrb\n\tnod\n\trts\nL1:\n\tjbeq\tL2\n\tincb\nL2:\n\tjbr\tL1\n",
         "\ttsta\t\n\tbeq\tL1\n\tclrb\t\n\trts\t\nL1:\n\tbeq\tL1\n\tincb\t\n\tbra\tL1\n"},
        {"past a branch on the other condition and back", "\ttsta\n\tjbhi\tL9\n\tclrb\nL9:\n\tjbls\tL9\n\tjbhi\tL9\n\tincb\n\tnod\n\trts\n",
         "\ttsta\t\n\tbhi\tLC001\n\tclrb\t\nL9:\n\tbls\tL9\nLC001:\n\tbhi\tLC001\n\tincb\t\n\trts\t\n"},
        {"a chain into the loop", "\ttsta\n\tjbeq\tL0\n\tclrb\n\tnod\n\trts\nL0:\n\tjbr\tL1\n\tdecb\nL1:\n\tjbr\tL2\n\tincb\nL2:\n\tjbr\tL1\n",
         "\ttsta\t\n\tbeq\tL1\n\tclrb\t\n\trts\t\n\tbra\tL1\n\tdecb\t\nL1:\n\tbra\tL1\n\tincb\t\n\tbra\tL1\n"},
    };
    // Each body is optimized twice, first with B1 alone for the exact text, then inside a whole
    // function to count the moves.
    for (const auto& c : cases) {
        // Names the loop shape in a failure message, since the cases share the same two checks.
        SCOPED_TRACE(c.name);
        // The text alone can't show how often a branch moved: in a loop of two jumps, an even
        // number of moves lands on L1 again and prints the same. The count further down covers
        // that.
        EXPECT_EQ(optimize_body(c.input, "B1"), c.output);
        // Every rule on, and the lines removed kept as comments: a comment
        // for each move made, not one for each firing the budget allows.
        OptimizerOptions options;
        // The count depends on this setting: with removed lines not kept, there would be nothing
        // to find and the limit would hold for nothing.
        options.keep_comments = true;
        // optimize_text takes a whole assembler file, so the bare body gets three leading comment
        // lines, a function label and the pair of FL labels around it. The std::string conversion
        // is needed, because a literal and a char pointer can't be added.
        const std::string kept = optimize_text("; 1\n; 2\n; 3\n_f:\nFL:\n" + std::string(c.input) + "FL:\n", options);
        size_t comments = 0;
        // Stepping on by one character is enough to leave the match just found, and as the pattern
        // has its only semicolon at the front, matches can't overlap and a longer row of stars
        // counts once.
        for (size_t at = kept.find(";*****"); at != std::string::npos; at = kept.find(";*****", at + 1)) ++comments;
        // Nine comments pass and ten fail, which leaves room for what the other rules remove while
        // still catching a branch that keeps circling. The message is cut to 2000 characters, as a
        // failing text could be very long.
        EXPECT_LT(comments, 10u) << kept.substr(0, 2000);
    }
}

}  // namespace
