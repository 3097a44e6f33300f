// Instruction sizes and branch reach: the size bounds against the
// assembler's own sizes, the rules that make a branch of limited reach only
// when it reaches, and the lengthening of far branches after the rules.
#include <gtest/gtest.h>

#include <string>

#include "tools/optim/reach.h"
#include "tools/optim/tests/rule_case.h"

using namespace optim_test;

namespace {

// "@N;" in a case text stands for N lines "ldd _v", three bytes each.
std::string expand(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '@') {
            out += text[i];
            continue;
        }
        const size_t end = text.find(';', i);
        const int n = std::stoi(std::string(text.substr(i + 1, end - i - 1)));
        for (int k = 0; k < n; ++k) out += "\tldd\t_v\n";
        i = end;
    }
    return out;
}

// The most bytes of each line: the sizes the assembler gives (with every
// symbol at its widest form), branches it may lengthen at their long form.
TEST(Reach, SizeBoundsAreTheAssemblersWidestSizes) {
    struct Row {
        const char* line;
        int bytes;
    } rows[] = {
        {"\tldaa\t0,x", 2},                  // 5-bit offset
        {"\tldaa\tOFST-280,s", 4},           // OFST -2: 16-bit offset
        {"\tldd\tOFST+20,s", 3},             // 9-bit offset
        {"\tldd\t_v+2,x", 4},                // a symbol as offset: 16 bits
        {"\tldd\t#1", 3},
        {"\tldaa\t#page(_f)", 2},            // a byte the linker fills in
        {"\tldd\t[OFST+12,s]", 4},
        {"\tldd\t[d,x]", 2},
        {"\tmovw\t2,-y,2,-s", 4},
        {"\tmovw\t#1000,OFST+4,s", 5},
        {"\tmovb\t_a,_b", 6},
        {"\tbrset\t_v,#1,L1", 5},
        {"\tbrclr\t0,x,#1,L1", 4},
        {"\tbrset\tOFST-300,s,#1,L1", 6},
        {"\tdbne\td,L1", 3},
        {"\tbne\tL1", 4},                    // lbne when far
        {"\tjbr\tL1", 4},
        {"\tjsr\t_f", 3},
        {"\tleas\t-200,s", 3},
        {"\tgldaa\t1000,y", 5},
        {"\taddx\t#1000", 4},
        {"\ttfr\td,x", 2},
        {"\ttrap\t#48", 2},
        {"\trts", 1},
        {"\tdc.b\t\"ab\",0", 3},
        {"\tdc.w\tL1,L2", 4},
        {"\tdc.l\t5", 4},
        {"\tds.b\t3", 3},
        {"\t.dline\t5", 0},
        {"OFST:\tset\t-2", 0},
        {"L2:\tmovw\t2,-y,2,-s", 4},
        {";***** ldd _v ***** L1", 0},
        {"\tswitch\t.data", -1},             // code elsewhere: unknown
        {"\tldaa\t0,q", -1},                 // the assembler rejects it
        {"\tqtrp", -1},
    };
    discard_block();
    set_stack_offset_value(-2);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        AsmLine* line = parse_line(r.line);
        EXPECT_EQ(line_size_bound(line), r.bytes);
        free_line(line);
    }
    set_stack_offset_value(0);
}

// Rule cases whose input and output hold "@N;" lines.
void check_expanded(std::span<const RuleCase> cases) {
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(optimize_body(expand(c.input), c.rules), expand(c.output));
    }
}

// Each rule that makes a branch of limited reach (tbeq and tbne, dbeq and
// the other loop branches, brset and brclr) makes it only when it reaches
// however long the lines between become; B1 keeps a short branch short
// only when it reaches the new label.
const RuleCase kRuleCases[] = {
    {"C2 tbne up to 255 bytes ahead", "C2",
     "\ttfr\td,x\n\ttstx\n\tbne\tL1\n@85;L1:\n\tstx\t_w\n\tnod\n\trts\n",
     "\ttfr\td,x\n\ttbne\tx,L1\n@85;L1:\n\tstx\t_w\n\trts\t\n"},
    {"C2 no tbne 256 bytes ahead", "C2",
     "\ttfr\td,x\n\ttstx\n\tbne\tL1\n@85;\tnop\nL1:\n\tstx\t_w\n\tnod\n\trts\n",
     "\ttfr\td,x\n\ttstx\t\n\tbne\tL1\n@85;\tnop\t\nL1:\n\tstx\t_w\n\trts\t\n"},
    {"C2 no tbne far behind", "C2",
     "L1:\n@90;\ttfr\td,x\n\ttstx\n\tbne\tL1\n\tstx\t_w\n\tnod\n\trts\n",
     "L1:\n@90;\ttfr\td,x\n\ttstx\t\n\tbne\tL1\n\tstx\t_w\n\trts\t\n"},
    {"C6 no dbne far behind: the compare becomes deca", "C6",
     "L3:\n@90;\tldaa\t_v\n\tcmpa\t#1\n\tbne\tL3\n\tclra\n\tnod\n\trts\n",
     "L3:\n@90;\tldaa\t_v\n\tdeca\t\n\tbne\tL3\n\tclra\t\n\trts\t\n"},
    {"C6 dbne near behind", "C6",
     "L3:\n@60;\tldaa\t_v\n\tcmpa\t#1\n\tbne\tL3\n\tclra\n\tnod\n\trts\n",
     "L3:\n@60;\tldaa\t_v\n\tdbne\ta,L3\n\tclra\t\n\trts\t\n"},
    {"A3 no ibeq far behind", "A3",
     "L1:\n@90;\taddd\t#1\n\tbeq\tL1\n\tnod\n\trts\n",
     "L1:\n@90;\taddd\t#1\n\tbeq\tL1\n\trts\t\n"},
    {"D2 no dbne far behind", "D2",
     "L2:\n@90;\tdeca\n\tbne\tL2\n\tnod\n\trts\n",
     "L2:\n@90;\tdeca\t\n\tbne\tL2\n\trts\t\n"},
    {"D2 tbeq up to 255 bytes ahead", "D2",
     "\ttsta\n\tbeq\tL7\n@85;L7:\n\tnod\n\trts\n",
     "\ttbeq\ta,L7\n@85;L7:\n\trts\t\n"},
    // The bit branch stands where the load stood, two bytes before the end
    // of the branch it replaces.
    {"A2 brclr 127 bytes ahead", "A2",
     "\tldab\t_v\n\tandb\t#4\n\tbeq\tL1\n@42;\tnop\nL1:\n\tnod\n\trts\n",
     "\tbrclr\t_v,#4,L1\n@42;\tnop\t\nL1:\n\trts\t\n"},
    {"A2 no brclr 128 bytes ahead", "A2",
     "\tldab\t_v\n\tandb\t#4\n\tbeq\tL1\n@42;\tnop\n\tnop\nL1:\n\tnod\n\trts\n",
     "\tldab\t_v\n\tandb\t#4\n\tbeq\tL1\n@42;\tnop\t\n\tnop\t\nL1:\n\trts\t\n"},
    {"B6 no brclr to a jump's far label", "B6",
     "\tbrset\t_v,#4,L1\n\tbra\tL2\nL1:\n@43;L2:\n\tnod\n\trts\n",
     "\tbrset\t_v,#4,L1\n\tbra\tL2\nL1:\n@43;L2:\n\trts\t\n"},
    {"B6 brclr to a jump's near label", "B6",
     "\tbrset\t_v,#4,L1\n\tbra\tL2\nL1:\n@40;L2:\n\tnod\n\trts\n",
     "\tbrclr\t_v,#4,L2\n@40;L2:\n\trts\t\n"},
    // A short branch over 120 bytes to a short jump over 120 more to
    // another: sent on to the last label it would be a long branch, two
    // bytes more while the jumps stay (the code falls into them): it stays.
    {"B1 a short branch is not sent on past its reach to a jump that stays", "B1 C6",
     "\tldaa\t_v\n\tcmpa\t#1\n\tbne\tL1\n@40;L1:\n\tbra\tL2\n@40;L2:\n\tbra\tL3\n@40;L3:\n\tclra\n\tnod\n\trts\n",
     "\tldaa\t_v\n\tdbne\ta,L1\n@40;L1:\n\tbra\tL2\n@40;L2:\n\tbra\tL3\n@40;L3:\n\tclra\t\n\trts\t\n"},
    // The jump is reached only through the branch: it goes with it, so
    // the long branch is the shorter code.
    {"B1 a short branch sent on past its reach to a jump that goes is long", "B1",
     "\ttsta\n\tbne\tL1\n@40;\tnod\n\trts\nL1:\n\tbra\tL2\n@40;L2:\n\tclra\n\tnod\n\trts\n",
     "\ttsta\t\n\tbne\tL2\n@40;\trts\t\n\tbra\tL2\n@40;L2:\n\tclra\t\n\trts\t\n"},
    {"B1 a short branch sent on within its reach stays short", "B1 C6",
     "\tldaa\t_v\n\tcmpa\t#1\n\tbne\tL1\n@10;L1:\n\tbra\tL2\n@10;L2:\n\tclra\n\tnod\n\trts\n",
     "\tldaa\t_v\n\tdbne\ta,L2\n@10;\tbra\tL2\n@10;L2:\n\tclra\t\n\trts\t\n"},
    // Past a branch of another condition out of reach the branch would be
    // long, two bytes for a test saved: it stays.
    {"B1 past a branch of another condition, out of reach: stays", "B1 C6",
     "\tldaa\t_v\n\tcmpa\t#1\n\tbeq\tL1\n@42;L1:\n\tbne\tL2\n@42;L2:\n\tclra\n\tnod\n\trts\n",
     "\tldaa\t_v\n\tcmpa\t#1\n\tbeq\tL1\n@42;L1:\n\tbne\tL2\n@42;L2:\n\tclra\t\n\trts\t\n"},
};

TEST(Reach, RulesMakeOnlyBranchesThatReach) { check_expanded(kRuleCases); }

// After the rules, every branch the assembler cannot lengthen that may not
// reach turns into the opposite branch over a jump (with every rule off).
const RuleCase kLengthened[] = {
    {"dbne far behind", "",
     "L1:\n@90;\tdbne\td,L1\n\tnod\n\trts\n",
     "L1:\n@90;\tdbeq\td,LC001\n\tbra\tL1\nLC001:\n\trts\t\n"},
    {"dbne near behind stays", "",
     "L1:\n@80;\tdbne\td,L1\n\tnod\n\trts\n",
     "L1:\n@80;\tdbne\td,L1\n\trts\t\n"},
    {"brset and ibeq far ahead", "",
     "\tbrset\t0,x,#1,L1\n\tibeq\ty,L1\n@90;L1:\n\tnod\n\trts\n",
     "\tbrclr\t0,x,#1,LC001\n\tbra\tL1\nLC001:\n\tibne\ty,LC002\n\tbra\tL1\nLC002:\n@90;L1:\n\trts\t\n"},
    // Of a mask of several bits the opposite test is no bit branch: the
    // branch keeps its test and goes to a jump that a jump past it skips.
    {"brset of several bits far ahead", "",
     "\tbrset\t0,x,#10,L1\n@90;L1:\n\tnod\n\trts\n",
     "\tbrset\t0,x,#10,LC002\n\tbra\tLC001\nLC002:\n\tbra\tL1\nLC001:\n@90;L1:\n\trts\t\n"},
    {"brclr of several bits far behind", "",
     "L1:\n@90;\tbrclr\t_v,#3,L1\n\tnod\n\trts\n",
     "L1:\n@90;\tbrclr\t_v,#3,LC002\n\tbra\tLC001\nLC002:\n\tbra\tL1\nLC001:\n\trts\t\n"},
    // 126 bytes ahead the brclr reaches, until the far tbeq in between is
    // lengthened by a jump.
    {"a jump put in takes another branch out of reach", "",
     "L0:\n@90;\tbrclr\t0,x,#1,L2\n@20;\ttbeq\ta,L0\n@21;L2:\n\tnod\n\trts\n",
     "L0:\n@90;\tbrset\t0,x,#1,LC002\n\tbra\tL2\nLC002:\n@20;\ttbne\ta,LC001\n\tbra\tL0\nLC001:\n@21;L2:\n\trts\t\n"},
    {"a branch across a line of unknown size", "",
     "\tbrset\t0,x,#1,L1\n\tqtrp\nL1:\n\tnod\n\trts\n",
     "\tbrclr\t0,x,#1,LC001\n\tbra\tL1\nLC001:\n\tqtrp\t\nL1:\n\trts\t\n"},
};

TEST(Reach, FarBranchesAreLengthened) { check_expanded(kLengthened); }

}  // namespace
