// The recomputation rule and its variant, each alone on small blocks.
#include "tools/optim/tests/rule_case.h"

using namespace optim_test;

namespace {

// Checks that a value or address computed a second time is deleted while its inputs and its result
// still hold, and that it stays when a store, a call, a changed register or another way in may
// have altered them. Each row pairs a block with the exact text expected, and the table test
// passes the rows to check_cases with S3 alone switched on. A second test takes the block of the
// last row and shows that Z0 decides whether its repeated lines go. Expected texts lack the nod
// hint and end a mnemonic without operand with a tab, even where nothing is deleted.
const RuleCase kRecomputeRulesCases[] = {
    // The second computation and its preparation go.
    {"ldx 2,x after the same pointer load, nothing stored between", "S3",
     "\tldx\t_p\n\tldx\t2,x\n\tldaa\t0,x\n\tldx\t_p\n\tldx\t2,x\n\tadda\t1,x\n\tstaa\t_w\n\tnod\n\trts\n",
     "\tldx\t_p\n\tldx\t2,x\n\tldaa\t0,x\n\tadda\t1,x\n\tstaa\t_w\n\trts\t\n"},
    {"ldy 0,y with a two-line preparation", "S3",
     "\tldy\t_p\n\tleay\t4,y\n\tldy\t0,y\n\tldaa\t0,y\n\tldy\t_p\n\tleay\t4,y\n\tldy\t0,y\n"
     "\tstaa\t1,y\n\tnod\n\trts\n",
     "\tldy\t_p\n\tleay\t4,y\n\tldy\t0,y\n\tldaa\t0,y\n\tstaa\t1,y\n\trts\t\n"},
    {"tfr d,x again with D and X unchanged", "S3",
     "\ttfr\td,x\n\tstaa\t0,x\n\ttfr\td,x\n\tstab\t1,x\n\tnod\n\trts\n",
     "\ttfr\td,x\n\tstaa\t0,x\n\tstab\t1,x\n\trts\t\n"},
    {"leax d,x again with the same preparation", "S3",
     "\tldx\t_p\n\tldd\t_v\n\tleax\td,x\n\tldaa\t0,x\n\tldx\t_p\n\tldd\t_v\n\tleax\td,x\n"
     "\tldab\t1,x\n\tstab\t_u\n\tnod\n\trts\n",
     "\tldx\t_p\n\tldd\t_v\n\tleax\td,x\n\tldaa\t0,x\n\tldab\t1,x\n\tstab\t_u\n\trts\t\n"},
    {"a store to a variable between may change what a pointer reads: no change", "S3",
     "\tldx\t_p\n\tldx\t2,x\n\tstaa\t_v\n\tldx\t_p\n\tldx\t2,x\n\tstx\t_w\n\tnod\n\trts\n",
     "\tldx\t_p\n\tldx\t2,x\n\tstaa\t_v\n\tldx\t_p\n\tldx\t2,x\n\tstx\t_w\n\trts\t\n"},
    {"a line between the preparations on L's side that the result does not need", "S3",
     "\tldx\t_p\n\tldy\t#4096\n\tldx\t2,x\n\tldaa\t0,y\n\tldx\t_p\n\tldx\t2,x\n\tstaa\t0,x\n\tnod\n\trts\n",
     "\tldx\t_p\n\tldy\t#4096\n\tldx\t2,x\n\tldaa\t0,y\n\tstaa\t0,x\n\trts\t\n"},
    {"a store through X between: no change", "S3",
     "\tldx\t_p\n\tldd\t_v\n\tleax\td,x\n\tclr\t0,x\n\tldx\t_p\n\tldd\t_v\n\tleax\td,x\n\tinc\t1,x\n"
     "\tnod\n\trts\n",
     "\tldx\t_p\n\tldd\t_v\n\tleax\td,x\n\tclr\t0,x\n\tldx\t_p\n\tldd\t_v\n\tleax\td,x\n\tinc\t1,x\n"
     "\trts\t\n"},
    // R's side reloads from the stack the value L's side pushed.
    {"the pushed D reloaded from the top of the stack", "S3",
     "OFST:\tset\t0\n\tldd\t_v\n\tpshd\n\ttfr\td,x\n\tldaa\t0,x\n\tstaa\t_w\n\tldd\tOFST+0,s\n\ttfr\td,x\n"
     "\tldab\t1,x\n\tstab\t_u\n\tleas\t2,s\n\tnod\n\trts\n",
     "OFST:\tset\t0\n\tldd\t_v\n\tpshd\t\n\ttfr\td,x\n\tldaa\t0,x\n\tstaa\t_w\n"
     "\tldab\t1,x\n\tstab\t_u\n\tleas\t2,s\n\trts\t\n"},
    {"the low byte of the pushed D reloaded into B", "S3",
     "\tldab\t_v\n\tpshd\n\tclra\n\tlsld\n\tstd\t_w\n\tldab\t1,s\n\tclra\n\tlsld\n\tstd\t_u\n\tleas\t2,s\n\tnod\n\trts\n",
     "\tldab\t_v\n\tpshd\t\n\tclra\t\n\tlsld\t\n\tstd\t_w\n\tstd\t_u\n\tleas\t2,s\n\trts\t\n"},
    {"the pushed slot written in between: no change", "S3",
     "\tldd\t_v\n\tpshd\n\ttfr\td,x\n\tldaa\t0,x\n\tstaa\t1,s\n\tldd\t0,s\n\ttfr\td,x\n"
     "\tldab\t1,x\n\tstab\t_u\n\tleas\t2,s\n\tnod\n\trts\n",
     "\tldd\t_v\n\tpshd\t\n\ttfr\td,x\n\tldaa\t0,x\n\tstaa\t1,s\n\tldd\t0,s\n\ttfr\td,x\n"
     "\tldab\t1,x\n\tstab\t_u\n\tleas\t2,s\n\trts\t\n"},
    {"a stack offset other than 0: no change", "S3",
     "OFST:\tset\t-2\n\tldd\t_v\n\tpshd\n\ttfr\td,x\n\tldaa\t0,x\n\tstaa\t_w\n\tldd\tOFST+0,s\n\ttfr\td,x\n"
     "\tldab\t1,x\n\tstab\t_u\n\tleas\t2,s\n\tnod\n\trts\n",
     "OFST:\tset\t-2\n\tldd\t_v\n\tpshd\t\n\ttfr\td,x\n\tldaa\t0,x\n\tstaa\t_w\n\tldd\tOFST+0,s\n\ttfr\td,x\n"
     "\tldab\t1,x\n\tstab\t_u\n\tleas\t2,s\n\trts\t\n"},
    // Inputs or results changed between the two: no change.
    {"a store to the loaded pointer between: no change", "S3",
     "\tldx\t_p\n\tldx\t2,x\n\tstx\t_p\n\tldx\t_p\n\tldx\t2,x\n\tstx\t_w\n\tnod\n\trts\n",
     "\tldx\t_p\n\tldx\t2,x\n\tstx\t_p\n\tldx\t_p\n\tldx\t2,x\n\tstx\t_w\n\trts\t\n"},
    {"a store through a pointer between: no change", "S3",
     "\tldx\t_p\n\tldx\t2,x\n\tstd\t0,y\n\tldx\t_p\n\tldx\t2,x\n\tstx\t_w\n\tnod\n\trts\n",
     "\tldx\t_p\n\tldx\t2,x\n\tstd\t0,y\n\tldx\t_p\n\tldx\t2,x\n\tstx\t_w\n\trts\t\n"},
    {"D changed between two tfr d,x: no change", "S3",
     "\ttfr\td,x\n\tstaa\t0,x\n\tincb\n\ttfr\td,x\n\tstab\t1,x\n\tnod\n\trts\n",
     "\ttfr\td,x\n\tstaa\t0,x\n\tincb\t\n\ttfr\td,x\n\tstab\t1,x\n\trts\t\n"},
    {"X changed between and read afterwards: no change", "S3",
     "\tldx\t_p\n\tldx\t2,x\n\tinx\n\tstx\t_v\n\tldx\t_p\n\tldx\t2,x\n\tstx\t_w\n\tnod\n\trts\n",
     "\tldx\t_p\n\tldx\t2,x\n\tinx\t\n\tstx\t_v\n\tldx\t_p\n\tldx\t2,x\n\tstx\t_w\n\trts\t\n"},
    {"the flags of the second load read: no change", "S3",
     "\tldx\t_p\n\tldx\t2,x\n\tstaa\t0,x\n\tldx\t_p\n\tldx\t2,x\n\tbeq\tL1\n\tstab\t0,x\nL1:\n\tnod\n\trts\n",
     "\tldx\t_p\n\tldx\t2,x\n\tstaa\t0,x\n\tldx\t_p\n\tldx\t2,x\n\tbeq\tL1\n\tstab\t0,x\nL1:\n\trts\t\n"},
    // Beyond straight-line code, and preparations of any length.
    {"over a branch whose target is its one way in besides the fall-through", "S3",
     "\tldx\t_p\n\tldx\t2,x\n\tldd\t_c\n\tbeq\tL1\n\taddd\t#1\nL1:\n\tldx\t_p\n\tldx\t2,x\n\tstd\t0,x\n"
     "\tnod\n\trts\n",
     "\tldx\t_p\n\tldx\t2,x\n\tldd\t_c\n\tbeq\tL1\n\taddd\t#1\nL1:\n\tstd\t0,x\n\trts\t\n"},
    {"over a branch, a store on the path it skips: no change", "S3",
     "\tldx\t_p\n\tldx\t2,x\n\tldd\t_c\n\tbeq\tL1\n\tstd\t_p\nL1:\n\tldx\t_p\n\tldx\t2,x\n\tstd\t0,x\n"
     "\tnod\n\trts\n",
     "\tldx\t_p\n\tldx\t2,x\n\tldd\t_c\n\tbeq\tL1\n\tstd\t_p\nL1:\n\tldx\t_p\n\tldx\t2,x\n\tstd\t0,x\n"
     "\trts\t\n"},
    {"over a second branch to that label: no change", "S3",
     "\tldx\t_p\n\tldx\t2,x\n\tldd\t_c\n\tbeq\tL1\n\tbmi\tL1\n\taddd\t#1\nL1:\n\tldx\t_p\n\tldx\t2,x\n"
     "\tstd\t0,x\n\tnod\n\trts\n",
     "\tldx\t_p\n\tldx\t2,x\n\tldd\t_c\n\tbeq\tL1\n\tbmi\tL1\n\taddd\t#1\nL1:\n\tldx\t_p\n\tldx\t2,x\n"
     "\tstd\t0,x\n\trts\t\n"},
    {"over a jump to a label that is its one way in", "S3",
     "\tldx\t_p\n\tldx\t2,x\n\tldaa\t0,x\n\tbra\tL2\nL1:\n\tnod\n\trts\nL2:\n\tldx\t_p\n\tldx\t2,x\n"
     "\tstaa\t1,x\n\tbra\tL1\n",
     "\tldx\t_p\n\tldx\t2,x\n\tldaa\t0,x\n\tbra\tL2\nL1:\n\trts\t\nL2:\n\tstaa\t1,x\n\tbra\tL1\n"},
    {"a preparation of ten lines", "S3",
     "\tldx\t_p\n\tldx\t2,x\n\tldx\t4,x\n\tldx\t6,x\n\tldx\t8,x\n\tldx\t10,x\n\tldx\t12,x\n\tldx\t14,x\n"
     "\tldx\t16,x\n\tldx\t18,x\n\tldaa\t0,x\n"
     "\tldx\t_p\n\tldx\t2,x\n\tldx\t4,x\n\tldx\t6,x\n\tldx\t8,x\n\tldx\t10,x\n\tldx\t12,x\n\tldx\t14,x\n"
     "\tldx\t16,x\n\tldx\t18,x\n\tstaa\t1,x\n\tnod\n\trts\n",
     "\tldx\t_p\n\tldx\t2,x\n\tldx\t4,x\n\tldx\t6,x\n\tldx\t8,x\n\tldx\t10,x\n\tldx\t12,x\n\tldx\t14,x\n"
     "\tldx\t16,x\n\tldx\t18,x\n\tldaa\t0,x\n\tstaa\t1,x\n\trts\t\n"},
    {"two shifts of D done again from the same load", "S3",
     "\tldd\t_v\n\tlsld\n\tlsld\n\tstd\t_w\n\tldd\t_v\n\tlsld\n\tlsld\n\tstd\t_u\n\tnod\n\trts\n",
     "\tldd\t_v\n\tlsld\t\n\tlsld\t\n\tstd\t_w\n\tstd\t_u\n\trts\t\n"},
    {"two shifts of D, then three: no change", "S3",
     "\tldd\t_v\n\tlsld\n\tlsld\n\tstd\t_w\n\tldd\t_v\n\tlsld\n\tstd\t_u\n\tnod\n\trts\n",
     "\tldd\t_v\n\tlsld\t\n\tlsld\t\n\tstd\t_w\n\tldd\t_v\n\tlsld\t\n\tstd\t_u\n\trts\t\n"},
    {"a label between the two: no change", "S3",
     "\ttfr\td,x\n\tstaa\t0,x\nL1:\n\ttfr\td,x\n\tstab\t1,x\n\tbra\tL1\n",
     "\ttfr\td,x\n\tstaa\t0,x\nL1:\n\ttfr\td,x\n\tstab\t1,x\n\tbra\tL1\n"},
    {"a call between: no change", "S3",
     "\ttfr\td,x\n\tstaa\t0,x\n\tjsr\t_g\n\ttfr\td,x\n\tstab\t1,x\n\tnod\n\trts\n",
     "\ttfr\td,x\n\tstaa\t0,x\n\tjsr\t_g\n\ttfr\td,x\n\tstab\t1,x\n\trts\t\n"},
    {"repeated shifts of D are not one computation", "S3",
     "\tlsld\n\tlsld\n\tstd\t_w\n\tnod\n\trts\n",
     "\tlsld\t\n\tlsld\t\n\tstd\t_w\n\trts\t\n"},
    // A line on L's side without a counterpart writes X last; X is read
    // afterwards, so the second computation stays unless Z0 is given.
    {"an unmatched line wrote X last, X live: no change without Z0", "S3",
     "\tldx\t_p\n\tldd\t0,x\n\tldx\t#4096\n\ttfr\td,y\n\tldx\t_p\n\tldd\t0,x\n\ttfr\td,y\n\tstx\t_u\n\tsty\t_v\n\tnod\n\trts\n",
     "\tldx\t_p\n\tldd\t0,x\n\tldx\t#4096\n\ttfr\td,y\n\tldx\t_p\n\tldd\t0,x\n\ttfr\td,y\n\tstx\t_u\n\tsty\t_v\n\trts\t\n"},
};

// The comparison takes in the whole body, so a deletion too many fails a row as surely as one too
// few, and a failing row does not stop those after it. In the low byte row, pshd puts A at 0,s and
// B at 1,s; ldab 1,s therefore brings back the byte loaded from _v, clra and lsld give the D
// already stored in _w, and all three lines go. With OFST at -2, OFST+0,s means -2,s, not the
// pushed word at 0,s, so that reload has to stay.
TEST(RecomputeRules, TableCases) { check_cases(kRecomputeRulesCases); }

// The Z0 bit of -d switches the variant on: the unmatched line's value is
// then taken, and the deleted lines name Z0 as the rule that removed them.
TEST(RecomputeRules, VariantSwitchedOnByDisableBit) {
    // The first three-step computation is ldx _p, ldd 0,x and tfr d,y, with ldx #4096 standing in
    // the middle as the line that has no counterpart. Nothing is stored before the repeat, so D
    // and Y would receive the values they already hold; X alone differs, being 4096 before the
    // repeat and the word at _p after it. The closing stx _u reads X and so makes that difference
    // visible: with the repeat deleted it stores 4096. sty _v stores the same word either way.
    const std::string body =
        "\tldx\t_p\n\tldd\t0,x\n\tldx\t#4096\n\ttfr\td,y\n\tldx\t_p\n\tldd\t0,x\n\ttfr\td,y\n"
        "\tstx\t_u\n\tsty\t_v\n\tnod\n\trts\n";
    OptimizerOptions options;
    // Deleted lines then remain in the output as comments that carry the name of a rule. The
    // search below depends on this, because the remaining code alone would not tell which rule
    // removed a line.
    options.keep_comments = true;
    // The text lists what is to be switched off, so S3 is the rule left out of it. Z0 works the
    // other way round: naming it here turns the variant on, which is why it is appended to the
    // list and not passed to disable_all_but as a rule to keep.
    options.disable_text = disable_all_but("S3") + "Z0";
    // optimize_text takes a whole assembly text, not a bare body, so the block is wrapped in
    // leading comment lines, a function label and the two FL: markers that enclose it. The body
    // has to end with a newline, or the closing FL: would not start a line of its own.
    const std::string out = optimize_text("; 1\n; 2\n; 3\n_f:\nFL:\n" + body + "FL:\n", options);
    // The three comments are searched for as one string, so they must follow each other directly
    // and in this order, and each must name Z0; a line removed under the name S3 would not match.
    // Inside these comments a space, not a tab, separates mnemonic and operand. The code that
    // remains is not compared here, but the whole output is printed on failure.
    EXPECT_NE(out.find(";***** ldx _p ***** Z0\n;***** ldd 0,x ***** Z0\n;***** tfr d,y ***** Z0\n"),
              std::string::npos)
        << out;
    // Without the bit the same block keeps its second computation.
    EXPECT_EQ(optimize_body(body, "S3", true).find(";*****"), std::string::npos);
}

}  // namespace
