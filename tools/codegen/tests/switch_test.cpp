// In-line switch code: jump-table runs and compare lists.
#include <gtest/gtest.h>

#include "tools/codegen/tests/test_support.h"

namespace {

using cg_test::generate;
using cg_test::ScratchDir;

// A function whose switch (kind 1 or 2) dispatches to the case labels 5 and 7
// with default 9; `cases` are the case records (RUN/CASES).
std::string switch_function(int kind, const std::string& cases) {
    std::string dispatch = kind == 1 ? "SBYTE" : "SWORD";
    // The case labels w5 and w7 come out as L5 and L7 in the generated text. `kind` is written
    // into the table record too and has to agree with the dispatch record chosen above.
    return R"(HDR FILE t"t.c" FUNC fn"f" w0x0800 l0 RANGE l1 l2 ARGBYTES l0 )" + dispatch +
           " w3 CASE w5 l3 b0 RETURN CASE w7 l4 b0 RETURN SWTABLE b0 w3 w9 w2 w" + std::to_string(kind) + " " +
           cases + " SDONE CASE w9 l0 RETURN FEND";
}

// Builds a run of `n` consecutive values from `first`, with even positions going to label 5 and
// odd ones to 7: run(3, -1) gives "RUN w3 l-1 w5 w7 w5".
std::string run(int n, int first) {
    std::string s = "RUN w" + std::to_string(n) + " l" + std::to_string(first);
    for (int i = 0; i < n; ++i) s += i % 2 ? " w7" : " w5";
    return s;
}

struct SwitchCase {
    const char* name;
    int kind;
    std::string cases;
    std::vector<std::string> options;
    std::string dispatch;  // the text between the label of _f and the first case label
};

TEST(Switch, InLineCode) {
    // A compare list subtracts the step from the previous value: 1, 2, 2, -5 gives decb, decb,
    // tstb and subb #-7. In the tables lsld takes 1 byte, the jmp 2 and each entry 2, so 62
    // entries put a target behind the table 127 bytes ahead, the limit of bhs; 63 need lbhs.
    const SwitchCase cases[] = {
        {"compare list of a char", 1, "CASES w4 l1 w5 l2 w7 l2 w5 l-5 w7", {},
         "\tdecb\n\tbeq\tL5\n\tdecb\n\tbeq\tL7\n\ttstb\n\tbeq\tL5\n\tsubb\t#-7\n\tbeq\tL7\n\tbra\tL11\n"},
        {"increment", 1, "CASES w2 l3 w5 l2 w7", {}, "\tsubb\t#3\n\tbeq\tL5\n\tincb\n\tbeq\tL7\n\tbra\tL11\n"},
        {"62 entries", 1, run(62, 0), {}, "\tclra\n\tcmpb\t#62\n\tbhs\tL4\n\tlsld\n\tjmp\t[d,pc]\n"},
        {"63 entries", 1, run(63, 0), {}, "\tclra\n\tcmpb\t#63\n\tlbhs\tL4\n\tlsld\n\tjmp\t[d,pc]\n"},
        // The second table starts 200 below the first: -200 + 256.
        {"second table below", 1, run(6, 100) + " " + run(6, -100), {},
         "\tclra\n\tsubb\t#100\n\tcmpb\t#6\n\tbhs\tL4\n\tlsld\n\tjmp\t[d,pc]\n"},
        {"word compare list", 2, "CASES w2 l0 w5 l1000 w7", {"-i"},
         "\tstd\t-2,s\n\tbeq\tL5\n\tsubd\t#1000\n\tbeq\tL7\n\tbra\tL11\n"},
        {"word table on S12X", 2, run(6, -3), {"-t3"}, "\tsubd\t#-3\n\tcpd\t#6\n\tbhs\tL4\n\tlsld\n\tjmp\t[d,pc]\n"},
    };
    for (const SwitchCase& c : cases) {
        ScratchDir dir;
        std::vector<std::string> options = c.options;
        options.push_back("-no");
        auto g = generate(dir, switch_function(c.kind, c.cases), options);
        ASSERT_EQ(g.status, 0) << c.name << g.err;
        size_t start = g.text.find("_f:\n");
        // Must stop the test here: npos + 4 would wrap round to 3 and compare unrelated text.
        ASSERT_NE(start, std::string::npos) << c.name;
        std::string code = g.text.substr(start + 4);
        EXPECT_EQ(code.substr(0, c.dispatch.size()), c.dispatch) << c.name << "\n" << g.text;
        auto a = cg_test::assemble(dir, g.text);
        EXPECT_EQ(a.status, 0) << c.name << ": " << a.out << a.err;
        // Warnings count as failures too, so the assembler must stay silent.
        EXPECT_EQ(a.out + a.err, "") << c.name;
    }
}

TEST(Switch, TablesListEveryCase) {
    ScratchDir dir;
    auto g = generate(dir, switch_function(1, run(6, 100) + " " + run(6, -100)), {"-no"});
    ASSERT_EQ(g.status, 0) << g.err;
    // -100 is 156 as a byte; the first table's subb #100 leaves 56, and this one brings it to
    // index 0.
    EXPECT_NE(g.text.find("\tsubb\t#56\n\tcmpb\t#6\n"), std::string::npos) << g.text;
    EXPECT_EQ(cg_test::count_lines_with(g.text, "\tdc.w\tL"), 12);
    auto pic = generate(dir, switch_function(1, run(6, 0)), {"-no", "-cr1"});
    // Each entry is relative to its own place, so the table holds no absolute address.
    EXPECT_NE(pic.text.find("\tlbsr\tc_jptab\n\tdc.w\tL5-*\n"), std::string::npos) << pic.text;
    EXPECT_NE(pic.text.find("\txref\tc_jptab\n"), std::string::npos);
}

TEST(Switch, UnreachableSwitchGeneratesNothing) {
    ScratchDir dir;
    // The switch follows a return: its records are read, nothing is written.
    auto g = generate(dir, R"(HDR FILE t"t.c" FUNC fn"f" w0x0800 l0 RETURN SBYTE w3 CASE w5 l3 b0 RETURN
        SWTABLE b0 w3 w9 w1 w1 CASES w1 l1 w5 SDONE CASE w9 l0 RETURN FEND)",
                      {"-no"});
    ASSERT_EQ(g.status, 0) << g.err;
    // A reachable switch would test the value 1 with decb, as the compare list above does.
    EXPECT_EQ(g.text.find("decb"), std::string::npos) << g.text;
}

}  // namespace
