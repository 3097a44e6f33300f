// The sizing forecast: the passes after the first run in memory, and the
// last one from the record of the first pass. Each source here is assembled
// four ways (the test variable VTASM_NO_REPLAY runs the last pass on the
// source, VTASM_NO_FORECAST every pass, VTASM_CHECK_FORECAST sizes again
// every instruction whose size the forecast takes from an earlier pass and
// reports a difference), and the object, listing, messages and status must
// be the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/asm/tests/asm/asm_test_util.h"

namespace {

struct Random {
    uint32_t state;
    uint32_t next(uint32_t bound) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % bound;
    }
};

// Code whose branch sizes keep changing for many passes: blocks of code
// between labels, with conditional branches, bra/jmp/lbra, bsr/jsr/lbsr and
// loop and bit branches to labels a few to a few hundred bytes away both ways
// (some only through a jump to the same target), alignments, a second code
// section, pic switched on and off, branches to "*" and local labels.
std::string drifting_source(uint32_t seed, int blocks) {
    Random r{seed};
    std::string s = "\txref\text\ncode2:\tsection\t.text\n\tswitch\t.text\n";
    static const char* const kBranches[] = {"bne", "beq", "bra", "jmp", "bcs", "lbra", "jsr", "bsr",
                                            "lbsr", "lbeq", "bge", "jmp"};
    for (int b = 0; b < blocks; ++b) {
        s += "L" + std::to_string(b) + ":\n";
        int lines = 1 + int(r.next(6));
        for (int i = 0; i < lines; ++i) {
            int target = b + int(r.next(41)) - 20;
            if (target < 0) target = 0;
            if (target >= blocks) target = blocks - 1;
            switch (r.next(12)) {
            case 0: s += "\tldd\t#" + std::to_string(r.next(3000)) + "\n"; break;
            case 1: s += "\tstd\t" + std::to_string(r.next(400)) + ",x\n"; break;
            case 2: s += "\tdbne\tb,L" + std::to_string(b > 0 ? b - 1 : 0) + "\n"; break;
            case 3: s += "\tbrset\t5,x,#$80,L" + std::to_string(b) + "\n"; break;
            case 4: s += "\tds.b\t" + std::to_string(1 + r.next(8)) + "\n"; break;
            default: s += std::string("\t") + kBranches[r.next(12)] + "\tL" + std::to_string(target) + "\n"; break;
            }
        }
        switch (r.next(16)) {
        case 0: s += "\teven\n"; break;
        case 1: s += "\tpic\ton\n\tbra\tL" + std::to_string(blocks - 1) + "\n\tpic\toff\n"; break;
        case 2: s += "\tswitch\tcode2\n\tbne\tL" + std::to_string(b) + "\n\tbra\t*\n\tswitch\t.text\n"; break;
        case 3: s += "1$:\tbne\t2$\n\tbra\t1$\n2$:\tjsr\text\n"; break;
        case 4: s += "\tbeq\t*+4\n\tjmp\tL" + std::to_string(b / 2) + "+1\n"; break;
        default: break;
        }
    }
    return s;
}

// Runs every way and compares everything the runs leave.
void expect_same_both_ways(const SourceFiles& files, const std::string& args, const std::string& what) {
    AsmResult replay = run_vam12(files, args);
    for (const char* env : {"VTASM_NO_REPLAY=1", "VTASM_NO_FORECAST=1", "VTASM_CHECK_FORECAST=1"}) {
        AsmResult passes = run_vam12(files, args, env);
        std::string how = what + " against " + env;
        EXPECT_EQ(replay.status, passes.status) << how;
        EXPECT_EQ(replay.out, passes.out) << how;
        EXPECT_EQ(replay.err, passes.err) << how;
        EXPECT_EQ(replay.read("t.o"), passes.read("t.o")) << how;
        EXPECT_EQ(replay.read("t.ls"), passes.read("t.ls")) << how;
    }
}

// Code and data whose bytes the last pass takes from the record of the
// first: values of labels defined before and after their use, of external
// symbols and of "*", with page, high and low, in immediate, direct,
// extended, indexed and indirect pc-relative operands, moves, calls with
// their page and jsr with its bank check, xref.5 and xref.9 offsets, data of
// every width (also repeated: constants, labels and "*"), strings, fills and
// reserved space, alignments with a fill value, section changes with save and
// restore, pic, ".info." texts and debug records, between branches whose
// sizes keep changing.
std::string emitting_source(uint32_t seed, int blocks) {
    Random r{seed};
    std::string s =
        "\txref\text,far\n\txref.5\tx5\n\txref.9\tx9\n\txdef\tL0\nK:\tequ\t$40\n"
        "d2:\tsection\t.data\nb2:\tsection\t.bss\n\tswitch\t.text\n";
    auto label = [&](int n) { return "L" + std::to_string(n < 0 ? 0 : n >= blocks ? blocks - 1 : n); };
    for (int b = 0; b < blocks; ++b) {
        s += label(b) + ":\n";
        int lines = 1 + int(r.next(5));
        for (int i = 0; i < lines; ++i) {
            std::string near = label(b + int(r.next(9)) - 4), far_ = label(b + int(r.next(41)) - 20);
            switch (r.next(24)) {
            case 0: s += "\tldd\t#" + far_ + "+" + std::to_string(r.next(9)) + "\n"; break;
            case 1: s += "\tldx\t" + far_ + "\n"; break;
            case 2: s += "\tstaa\t" + far_ + "-1,y\n"; break;
            case 3: s += "\tldab\t[" + far_ + ",pcr]\n"; break;
            case 4: s += "\tmovw\t#" + near + "," + far_ + "\n"; break;
            case 5: s += "\tcall\t" + far_ + "\n\tcall\tfar,3\n"; break;
            case 6: s += "\tjsr\text\n\tjsr\t0,x\n"; break;
            case 7: s += "\tldaa\tx5,x\n\tldab\tx9+2,y\n"; break;
            case 8: s += "\tldaa\t#high(" + far_ + ")\n\tldab\t#low(" + near + ")\n\tldy\t#page(" + far_ + ")\n"; break;
            case 9: s += "\tldd\t#*+" + std::to_string(r.next(20)) + "\n"; break;
            case 10: s += "\tswitch\td2\n\tdc.w\t" + far_ + ",*,ext+3\n\tdc.l\t" + near + "\n\tdc.b\t\"ab\",K,0\n\tswitch\t.text\n"; break;
            case 11: s += "\tsave\n\tswitch\tb2\n\tds.w\t" + std::to_string(1 + r.next(4)) + "\n\trestore\n"; break;
            case 12: s += "\tds.b\t" + std::to_string(1 + r.next(6)) + "\n"; break;
            case 13: s += "\talign\t4,$ff\n"; break;
            case 14: s += "\tdcb.w\t2,K+1\n\tdcb.w\t2," + near + "\n\tdcb.l\t2,*+1\n\tdcb.b\t3,low(" + far_ + ")\n"; break;
            case 15: s += "\t.info\t\"block " + std::to_string(b) + "\"\n"; break;
            case 16: s += "\t.dline\t\"t.c:" + std::to_string(b) + "\"\n"; break;
            case 17: s += "\tbrclr\tK,#1," + label(b) + "\n"; break;
            case 18: s += "\tibne\tx," + near + "\n"; break;
            case 19: s += "\tpic\ton\n\tbra\t" + far_ + "\n\tpic\toff\n"; break;
            case 20: s += "\t.nobank\n\tjsr\t" + far_ + "\n"; break;
            default: {
                static const char* const kBranches[] = {"bne", "bra", "jmp", "lbeq", "jsr", "bsr", "lbsr"};
                s += std::string("\t") + kBranches[r.next(7)] + "\t" + far_ + "\n";
                break;
            }
            }
        }
    }
    return s;
}

// Sources whose branches settle only after nine passes (the last ones
// growing only), with the options that change what a pass records: the
// forecast ends where the passes end.
TEST(Forecast, DriftingBranchesEndAsThePassesEnd) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        std::string source = drifting_source(seed, 900);
        ASSERT_EQ(assemble(source).status, 0) << assemble(source).err;
        for (const char* options : {"", "-nx", "-x", "-l", "-c"})
            expect_same_both_ways({{"t.s", source}}, std::string(options) + " t.s",
                                  "seed " + std::to_string(seed) + " options '" + options + "'");
    }
}

// The last pass from the record of the first: the same bytes, flows and
// symbols as the source gives, for a processor of each kind and with the
// options that change what the passes write.
TEST(Forecast, LastPassFromTheRecordIsThePassOnTheSource) {
    for (uint32_t seed : {4u, 5u}) {
        std::string source = emitting_source(seed, 700);
        AsmResult run = assemble(source, "-nx");
        ASSERT_EQ(run.status, 0) << run.err;
        for (const char* options : {"-nx", "-ns12", "-nx -l", "-nx -c -pl", "-nx -p -a"})
            expect_same_both_ways({{"t.s", source}}, std::string(options) + " t.s",
                                  "seed " + std::to_string(seed) + " options '" + options + "'");
    }
}

// A chain of branches in which each one reaches its target only once the
// next one is short (`gap` bytes between them): the passes shorten one link
// after the other, until the chain ends or the grow-only passes stop it.
std::string branch_chain(const std::string& op, int links, int gap) {
    std::string s;
    for (int i = 0; i < links; ++i) {
        s += "B" + std::to_string(i) + ":\t" + op + "\tT" + std::to_string(i) + "\n";
        if (i > 0) s += "T" + std::to_string(i - 1) + ":\n";
        s += "\tds.b\t" + std::to_string(gap) + "\n";
    }
    return s + "T" + std::to_string(links - 1) + ":\tnop\n";
}

// A chain whose links hold a conditional branch to a far target that is
// short only through the jump to the same target before it, that jump being
// in reach only once the link's own branch is short.
std::string chain_through_jumps(int links, int gap, int gap2) {
    std::string s;
    for (int i = 0; i < links; ++i) {
        std::string n = std::to_string(i);
        s += "J" + n + ":\tbra\tF" + n + "\nB" + n + ":\tbne\tT" + n + "\n";
        if (i > 0) s += "T" + std::to_string(i - 1) + ":\n";
        s += "\tds.b\t" + std::to_string(gap) + "\n\tbne\tF" + n + "\n\tds.b\t" + std::to_string(gap2) + "\n";
    }
    s += "T" + std::to_string(links - 1) + ":\tds.b\t300\n";
    for (int i = 0; i < links; ++i) s += "F" + std::to_string(i) + ":\tnop\n";
    return s;
}

// Sizes that depend on each other along a chain take a pass per link: the
// in-memory passes end where the passes on the source end, also when the
// grow-only passes stop a chain still shrinking, and for each kind of sized
// instruction and reach.
TEST(Forecast, ChainedSizesSettleWhereThePassesSettle) {
    const struct {
        const char* what;
        std::string source;
    } cases[] = {
        {"short chain", branch_chain("bne", 4, 123)},
        {"chain stopped by the grow-only passes", branch_chain("bne", 30, 123)},
        {"bra chain", branch_chain("bra", 12, 123)},
        {"jmp chain", branch_chain("jmp", 12, 123)},
        {"bsr chain", branch_chain("bsr", 12, 123)},
        {"lbsr chain at the 9-bit reach", branch_chain("lbsr", 12, 251)},
        {"bra chain with pic on", "\tpic\ton\n" + branch_chain("bra", 12, 123)},
        {"chain through jumps", chain_through_jumps(12, 104, 9)},
        {"chain through jumps stopped by the grow-only passes", chain_through_jumps(12, 110, 7)},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(assemble(c.source).status, 0) << c.what;
        expect_same_both_ways({{"t.s", c.source}}, "t.s", c.what);
        expect_same_both_ways({{"t.s", c.source}}, "-l t.s", std::string(c.what) + " with -l");
    }
}

// Instructions alike in all but what the sizing sees besides their distance:
// the pic state (bra far is jmp or lbra), the section, whether a jump to the
// same target is in reach, and the floor of the grow-only passes. Each is
// sized as the passes on the source size it, while a chain keeps the passes
// going; VTASM_CHECK_FORECAST sizes every shared sizing again.
TEST(Forecast, AlikeInstructionsAreSizedForWhatTheySee) {
    std::string s = "\txref\text\ncode2:\tsection\t.text\n\tswitch\t.text\n";
    // jmp N from either section lies at about the same distance (each
    // section counts from 0): near from the first, in another section from
    // the second.
    s += "N:\tnop\n\tjmp\tN\n\tswitch\tcode2\n\tnop\n\tjmp\tN\n\tswitch\t.text\n";
    for (int i = 0; i < 6; ++i) {
        std::string far = "F" + std::to_string(i % 3);
        s += "\tbra\t" + far + "\n\tpic\ton\n\tbra\t" + far + "\n\tpic\toff\n";
        s += "\tbeq\t" + far + "\n\tds.b\t130\n\tbeq\t" + far + "\n";
        s += "\tswitch\tcode2\n\tbra\tG\n\tbne\tG\n\tjsr\tG\n\tswitch\t.text\n";
        s += "\tjsr\t" + far + "\n\tlbsr\t" + far + "\n\tbsr\text\n";
    }
    s += branch_chain("bne", 16, 123) + "\tds.b\t200\nF0:\tnop\nF1:\tnop\nF2:\tnop\n";
    s += "\tswitch\tcode2\n\tds.b\t100\nG:\tnop\n";
    ASSERT_EQ(assemble(s).status, 0) << assemble(s).err;
    for (const char* options : {"", "-l", "-nx"})
        expect_same_both_ways({{"t.s", s}}, std::string(options) + " t.s", std::string("options '") + options + "'");
}

// Sources the record cannot describe (their passes run on the source), and
// sources whose last pass finds an error or still moves a label (assembled
// again without the forecast): the same objects and messages, each message once.
TEST(Forecast, SourcesItCannotTakeAreAssembledAsBefore) {
    const std::string far = "\tds.b\t200\n";
    const struct {
        const char* what;
        std::string source;
    } cases[] = {
        {"org", "\tbne\tL\n\torg\t300\nL:\tnop\n"},
        {"pc-relative operand", "\tldaa\tL,pcr\n" + far + "L:\tnop\n"},
        {"distance as operand", "A:\tldaa\tB-A,x\n\tbne\tB\n" + far + "B:\tnop\n"},
        {"equate used before its definition", "\tldaa\t#K\n\tbne\tL\n" + far + "L:\tnop\nK:\tequ\t5\n"},
        {"conditional on a label", "\tbne\tL\n\tif\tL>100\n\tnop\n\tendif\n" + far + "L:\tnop\n"},
        {"abs section", "a:\tsection\tabs\n\tbne\tL\n" + far + "L:\tnop\n"},
        {"alias equate as target", "\txref\te\nA:\tequ\te\n\tbne\tA\n"},
        {"error found in a later pass, message in the first pass",
         "\tmessg\t\"hello\"\n\tbne\tL\n" + far + "L:\tdc.b\t300\n"},
        {"loop branch out of reach", "L:\tdbne\ta,M\n" + far + "\tds.b\t200\nM:\tnop\n"},
        {"bit branch out of reach", "L:\tbrset\t5,x,#1,M\n" + far + "M:\tnop\n"},
        {"zero-page label used before it", "\tldaa\tZ\n\tbne\tL\n" + far + "L:\tnop\n\tswitch\t.bsct\nZ:\tds.b\t1\n"},
        {"undefined symbol", "\tbne\tnowhere\n"},
        {"string padded to its unit", "\tbne\tL\n\tdc.b\t1\n\tdc.w\t\"abc\"\n" + far + "L:\tnop\n"},
        {"message of the first pass inside a bit branch",
         "L:\tbrset\t5,x,#300,M\n\tbne\tL\n" + far + "M:\tnop\n"},
        {"symbol declared after its use", "\tldaa\tZ,x\n\tbne\tL\n" + far + "L:\tnop\n\txref.5\tZ\n"},
        {"pc-relative offset of the location", "\tldaa\t[*+4,pcr]\n\tbne\tL\n" + far + "L:\tnop\n"},
        {"two labels in one value", "A:\tbne\tL\n" + far + "L:\tdc.w\tL-A\n"},
        {"repeat count from a branch's size", "A:\tbne\tL\nB:\tdcb.b\tB-A,1\n" + far + "L:\tnop\n"},
    };
    for (const auto& c : cases) {
        expect_same_both_ways({{"t.s", c.source}}, "t.s", c.what);
        expect_same_both_ways({{"t.s", c.source}}, "-l t.s", std::string(c.what) + " with -l");
    }
    // A message of the first pass is shown once, also when the source is
    // assembled again.
    AsmResult run = assemble("\tmessg\t\"hello\"\n\tbne\tL\n" + far + "L:\tdc.b\t300\n");
    EXPECT_EQ(run.out, "hello\n");
    EXPECT_EQ(run.status, 1);
}

// A first pass of more values than the record holds (a huge repetition)
// keeps its last pass on the source. Apart from the sources above: its
// million values take most of the time of the assemblies.
TEST(Forecast, MoreValuesThanTheRecordHoldsAreAssembledAsBefore) {
    expect_same_both_ways({{"t.s", "L:\tdcb.w\t1100000,L\n\tbne\tM\n\tds.b\t200\nM:\tnop\n"}}, "t.s",
                          "more values than the record holds");
}

}  // namespace
