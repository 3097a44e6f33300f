// The sizing forecast: the passes after the first run in memory and only the
// last on the source. Each source here is assembled both ways (the test
// variable VTASM_NO_FORECAST runs every pass on the source), and the object,
// listing, messages and status must be the same.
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

// Runs both ways and compares everything the runs leave.
void expect_same_both_ways(const SourceFiles& files, const std::string& args, const std::string& what) {
    AsmResult forecast = run_vam12(files, args);
    AsmResult passes = run_vam12(files, args, "VTASM_NO_FORECAST=1");
    EXPECT_EQ(forecast.status, passes.status) << what;
    EXPECT_EQ(forecast.out, passes.out) << what;
    EXPECT_EQ(forecast.err, passes.err) << what;
    EXPECT_EQ(forecast.read("t.o"), passes.read("t.o")) << what;
    EXPECT_EQ(forecast.read("t.ls"), passes.read("t.ls")) << what;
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

}  // namespace
