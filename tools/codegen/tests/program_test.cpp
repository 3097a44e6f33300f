// vgm12 as a program: start-up, header checks, the record loop, panics and
// the end of the unit.
#include <gtest/gtest.h>

#include "tools/codegen/tests/test_support.h"
#include "tools/codegen/tree_reader.h"

namespace {

using cg_test::count_lines_with;
using cg_test::generate;
using cg_test::ScratchDir;

// A function main with one return, lines 1-2.
const char* kMain = R"(FILE t"t.c" FUNC fn"main" w0x0800 l0 RANGE l1 l2 ARGBYTES l0 LINE l3 RETURN FEND)";

std::string with_header(const std::string& header, const std::string& body) { return header + " " + body; }

TEST(Program, StartUpFailures) {
    ScratchDir dir;
    dir.write("t.ic", ir::build("HDR"));
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"-no"}, "missing input file\n"},
        {{"absent.ic"}, "can't open input file absent.ic\n"},
        {{"-o", "no/such/dir/t.s", "t.ic"}, "can't create output file no/such/dir/t.s\n"},
        {{"+eno/such/dir/t.err", "t.ic"}, "can't create error file no/such/dir/t.err\n"},
    };
    for (const Case& c : cases) {
        auto r = cg_test::run_program(dir, "vgm12", c.args);
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_EQ(r.err, c.message);
    }
}

TEST(Program, HeaderChecks) {
    struct Case {
        std::string ir;
        int status;
        std::string message;  // part of the error line
        bool translated;
    };
    const Case cases[] = {
        {"x\"\\xCA\\x17\"", 1, "bad intermediate file t.ic", false},
        {"x\"\\xCB\\x01\\x00\\xFF\\x00\" s\"vpm12\" s\"V\" s\"D\" b0", 1, "bad flags for MC68HC12 target t.ic", false},
        {"x\"\\xCB\\x00\\x00\\xFE\\x00\" s\"vpm12\" s\"V\" s\"D\" b0", 1, "incompatible parser version t.ic", true},
        {"x\"\\xCB\\x00\\x00\\xFF\\x01\" s\"vpm12\" s\"V\" s\"D\" b0", 1, "bad parser configuration t.ic", true},
        {"HDR(8,0)", 0, "", true},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        auto g = generate(dir, c.ir);
        EXPECT_EQ(g.status, c.status) << c.ir;
        if (!c.message.empty()) {
            EXPECT_EQ(g.err, "#error vgm12 :0\t" + c.message + "\n");
        }
        EXPECT_EQ(g.text.find("\tend\n") != std::string::npos, c.translated) << c.ir;
    }
}

TEST(Program, UnitWithoutFunctions) {
    ScratchDir dir;
    auto g = generate(dir, "HDR(0,0,x,d FOO=1)", {"-t3"});
    ASSERT_EQ(g.status, 0) << g.err;
    EXPECT_EQ(g.text,
              "; C Compiler for S12X [VARNEL Software].\n"
              "; Parser V4.11.1 - 24 Feb 2015\n"
              "; Generator V4.8.11 - 24 Mar 2015\n"
              "\t.info\t\"vpm12 V4.11.1:\"\n"
              "\t.info\t\" -x\"\n"
              "\t.info\t\" -d FOO=1\"\n"
              "\t.info\n"
              "\t.info\t\"vgm12 V4.8.11:\"\n"
              "\t.info\t\" -t3\"\n"
              "\t.info\n"
              "\tend\n");
    // The period marks an S12X unit bound for the optimiser only.
    auto plain = generate(dir, "HDR", {"-t3", "-no"});
    EXPECT_EQ(plain.text.substr(0, plain.text.find('\n')), "; C Compiler for S12X [VARNEL Software]");
    auto hcs12 = generate(dir, "HDR", {"-cr1", "-cs", "-ct", "-i"});
    EXPECT_NE(hcs12.text.find("\tpic\ton\n"), std::string::npos);
    EXPECT_NE(hcs12.text.find("\" -cr1\"\n\t.info\t\" -ct\"\n\t.info\t\" -i\"\n\t.info\t\" -t2\""), std::string::npos)
        << "cr implies ct, which clears cs:\n"
        << hcs12.text;
}

TEST(Program, AlignmentAndPadding) {
    struct Case {
        int alignment;
        std::vector<std::string> options;
        std::string after_function;
    };
    const Case cases[] = {
        {0, {}, "\trts\nFL:\n\tend\n"},
        {4, {}, "\trts\nFL:\n\teven\n\tend\n"},
        {8, {"-no"}, "\trts\n\teven\n\tend\n"},
        {0, {"-p"}, "\trts\nFL:\n\tdcb\t4,167\n\teven\t167\n\tend\n"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        auto g = generate(dir, with_header("HDR(" + std::to_string(c.alignment) + ",0)", kMain), c.options);
        EXPECT_EQ(g.status, 0) << g.err;
        EXPECT_NE(g.text.find(c.after_function), std::string::npos) << g.text;
    }
}

TEST(Program, DebugModes) {
    struct Case {
        int flags;
        std::vector<std::string> options;
        bool dstart, dline_range, dendfn, space_table;
    };
    const Case cases[] = {
        {0x04, {}, true, false, true, true},         // code and data
        {0x0C, {}, false, false, false, true},       // data only
        {0x0C, {"-dl1"}, false, false, false, true},  // "dl" is off when the parser asked for debug
        {0x00, {"-dl1"}, false, true, false, true},   // line information only
        {0x00, {}, false, false, false, false},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        auto g = generate(dir, with_header("HDR(0," + std::to_string(c.flags) + ")", kMain), c.options);
        ASSERT_EQ(g.status, 0) << g.err;
        SCOPED_TRACE(g.text);
        EXPECT_EQ(g.text.find("\t.dstart\t\"t.c~main:1-2\"\n") != std::string::npos, c.dstart);
        EXPECT_EQ(g.text.find("\t.dline\t\"main:1-2\"\n") != std::string::npos, c.dline_range);
        EXPECT_EQ(g.text.find("\t.dendfn\t\"t.c:3-3\"\n") != std::string::npos, c.dendfn);
        EXPECT_EQ(g.text.find("XL:\n\tend\n") != std::string::npos, c.space_table);
    }
}

TEST(Program, VerboseAndRegisterBase) {
    ScratchDir dir;
    auto g = generate(dir, with_header("HDR", kMain), {"-v", "-r0x800"});
    EXPECT_EQ(g.status, 0);
    EXPECT_EQ(g.err, "main:\n");
    EXPECT_EQ(g.text.find("xref"), std::string::npos);
    auto s = generate(dir, with_header("HDR", kMain), {"-rREGS"});
    EXPECT_NE(s.text.find("\txref\tREGS\n\tend\n"), std::string::npos) << s.text;
}

TEST(Program, BodyEndingAtEndOfFile) {
    ScratchDir dir;
    auto g = generate(dir, R"(HDR FILE t"t.c" FUNC fn"main" w0x0800 l0 RANGE l1 l2 RETURN)", {"-no"});
    EXPECT_EQ(g.status, 0) << g.err;
    EXPECT_NE(g.text.find("_main:\n\trts\n\tend\n"), std::string::npos) << g.text;
}

TEST(Program, PanicsRemoveTheOutput) {
    struct Case {
        std::string ir;
        std::string line;
    };
    const Case cases[] = {
        // A counted loop record is never written by the parser.
        {R"(HDR FILE t"t.c" FUNC fn"main" w0x0800 l0 LINE l4 COUNTLOOP w3 b1)", "#error vgm12 t.c:4\t@main() PANIC! BAD INPUT\n"},
        {R"(HDR FILE t"t.c" LINE l2 RETURN)", "#error vgm12 t.c:2\tPANIC! NO FUNC\n"},
        {R"(HDR FILE t"t.c" DATA b0 n"x" INT b2 w1)", "#error vgm12 t.c:0\tPANIC! EOF\n"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        auto g = generate(dir, c.ir);
        EXPECT_EQ(g.status, 1);
        EXPECT_EQ(g.err, c.line);
        EXPECT_FALSE(dir.exists("t.s"));
    }
}

TEST(Program, ErrorFile) {
    ScratchDir dir;
    // Record 254 hands on an error of the producing pass: the text goes out as is.
    auto bad = generate(dir, R"(HDR ERRTEXT w4 x"bad;")", {"+et.err"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "errors reported in t.err\n");
    EXPECT_TRUE(dir.exists("t.err"));
    EXPECT_NE(bad.text.find("\nbad\n"), std::string::npos);
    auto minus = generate(dir, R"(HDR ERRTEXT w4 x"bad;")", {"-et.err"});
    EXPECT_EQ(minus.err, "errors reported in t.err\n");
    std::filesystem::create_directory(dir.path() / "sub");
    auto backslash = generate(dir, R"(HDR ERRTEXT w4 x"bad;")", {"+esub\\t.err"});
    EXPECT_EQ(backslash.err, "errors reported in sub\\t.err\n");
    EXPECT_TRUE(dir.exists("sub/t.err"));
    auto good = generate(dir, "HDR", {"+et.err"});
    EXPECT_EQ(good.status, 0);
    EXPECT_FALSE(dir.exists("t.err"));
}

TEST(Program, ErrorLineForms) {
    ScratchDir dir;
    // A second definition of a user space is an error; reading goes on.
    const std::string ir = R"(HDR FILE t"t.c" FUNC fn"main" w0x0800 l0 LINE l12 SPACE t"dir" SPACE t"dir" RETURN FEND)";
    auto plain = generate(dir, ir);
    EXPECT_EQ(plain.status, 1);
    EXPECT_EQ(plain.err, "#error vgm12 t.c:12\t@main() !redefined space: dir\n");
    auto eclipse = generate(dir, ir, {"-ge"});
    EXPECT_EQ(eclipse.err, " t.c:12:1: @main() !redefined space: dir\n");
}

}  // namespace

namespace {

// A unit with data of every kind, literals, an in-line switch, a table
// switch, in-line assembly, far objects and debug data.
const char* kUnit = R"(HDR(4,4,x)
FILE t"t.c"
PUBLIC n"x" w0 l2
DATA b1 n"x" INT b2 l0xFFFF DEND
PUBLIC n"s" w0 l4
DATA b0 n"s" STRING b3 x"abc" DEND
DATA b0 n"u" RESERVE l2 DEND
DATASPACE b1 w0x8000 l4 n"c" REAL b4 d1.5 DEND
DATASPACE b1 w0x8000 l8 n"dd" REAL b8 d-2.25 DEND
DATASPACE b1 w0x3000 l0 n"f1" DEND
DATASPACE b1 w0x3000 l2 n"f2" RESERVE l2 DEND
DATA b1 n"p" ADDRW n"x" l2 ADDRL n"f2" w0x3000 l0 ADDRL N0 w0x3000 l0x3C000 DEND
EXTERN n"ext" w0 l0
EQU b0 a"PORTA" l0x800
ASM b6 x" nop\n\n"
LITERAL b0 w0 L7 STRING b20 x"abcdefghij;lmnopqrs\n" DEND
FUNC fn"main" w0x0800 l0 RANGE l1 l2 ARGBYTES l0
LINE l3 POS l3 w2 l3 w9
ASM b6 x" nop\n\n"
SBYTE w9
CASE w11 l4 b0
RETURN
CASE w13 l5 b0
GOTO w15
SWTABLE b0 w9 w15 w8 w1 RUN w6 l1 w11 w13 w11 w13 w11 w13 CASES w2 l20 w11 l30 w13 SDONE
CASE w15 l0
RETURN
FEND
FUNC fn"g" w0x0800 l0 RANGE l7 l8 ARGBYTES l0
SWORD w21
CASE w23 l9 b0
GOTO w25
SWTABLE b0 w21 w25 w2 w2 CASES w2 l1 w23 l1000 w23 SDONE
CASE w25 l0
RETURN
FEND
FUNC fn"h" w0x0800 l0 RANGE l11 l12 REGARG b3 ARGBYTES l2 FRAME l-4
BNE w51 #0 b3 N0 l1 b0 b0 #0 b3 N0 l0 b0 b0
EXPR #136 b3 #0 b3 N0 l-2 b32 b1 #0 b3 N0 l0 b0 b0
RETURN
LABEL w51 l13 b0
LABEL w52 l14 b1
RETURN
FEND
DFILE b0 t"t.c" DLABEL b0 L31 INT b2 l1 ADDRL n"x" w0 l0 DSYM b0 t"t.c~main" TEXT s"main"
)";

TEST(Program, UnitAssemblesUnderEveryOptionSet) {
    const std::vector<std::vector<std::string>> option_sets = {
        {}, {"-cr1"}, {"-cr4"}, {"-cs"}, {"-ct"}, {"-sf"}, {"-t3"}, {"-t4"}, {"-t0"}, {"-bss", "-df", "-cf"},
        {"-i"}, {"-p"}, {"-v"}, {"-l", "-f"}, {"-tf", "-na"},
    };
    for (auto options : option_sets) {
        ScratchDir dir;
        options.push_back("-no");
        auto g = generate(dir, kUnit, options);
        std::string name;
        for (const auto& o : options) name += o + " ";
        ASSERT_EQ(g.status, 0) << name << g.err;
        auto a = cg_test::assemble(dir, g.text, cg_test::assembler_processor(options));
        EXPECT_EQ(a.status, 0) << name << ": " << a.out << a.err << "\n" << g.text;
        EXPECT_EQ(a.out + a.err, "") << name;
    }
}

TEST(Program, MarkersAndHintsOnlyForTheOptimiser) {
    ScratchDir dir;
    auto optimised = generate(dir, kUnit);
    ASSERT_EQ(optimised.status, 0) << optimised.err;
    EXPECT_EQ(cg_test::count_lines_with(optimised.text, "FL:"), 6);
    EXPECT_EQ(cg_test::count_lines_with(optimised.text, "XL:"), 4);  // into and out of the debug section, twice
    // After each line of the in-line assembly of main, and after a label given with an even number.
    EXPECT_EQ(cg_test::count_lines_with(optimised.text, "VL:"), 3);
    EXPECT_EQ(cg_test::count_lines_with(optimised.text, "\tnod"), 4);
    // The branch to label 51 always jumps (1 != 0): the code after it is never
    // reached and is dropped, so the function goes straight on into the loop
    // head 53 (given as 52) and no branch or second return is written.
    auto h = optimised.text.substr(optimised.text.find("_h:\n"));
    h = h.substr(0, h.find(".dendfn"));
    EXPECT_EQ(cg_test::count_lines_with(h, "\tbra"), 0) << h;
    EXPECT_EQ(cg_test::count_lines_with(h, "\trts"), 1) << h;
    EXPECT_NE(h.find("L56:\nVL:\n\t.dquit\t\"t.c~h:0\"\n\tnod\n\tleas\t6,s\n\tnof\n\trts\n"), std::string::npos)
        << h;
    auto unoptimised = generate(dir, kUnit, {"-no"});
    for (const char* word : {"FL:", "XL:", "VL:", "\tnod", "\tnoa", "\tnox", "\tjb"})
        EXPECT_EQ(cg_test::count_lines_with(unoptimised.text, word), 0) << word;
    // "-a" leaves the in-line assembly to the optimiser.
    auto free_asm = generate(dir, kUnit, {"-a"});
    EXPECT_EQ(cg_test::count_lines_with(free_asm.text, "VL:"), 1);
}

}  // namespace

namespace {

// Damaged input never crashes the generator: every cut of the unit and a
// set of seeded byte changes end with status 0 or 1, and a translated text
// is always complete.
TEST(Program, DamagedInputEndsCleanly) {
    const std::string unit = ir::build(kUnit);
    std::vector<std::string> inputs;
    for (size_t cut = 0; cut < unit.size(); cut += 13) inputs.push_back(unit.substr(0, cut));
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int i = 0; i < 100; ++i) {
        std::string damaged = unit;
        for (int k = 0; k < 3; ++k) damaged[5 + next() % (damaged.size() - 5)] = static_cast<char>(next() & 0xFF);
        inputs.push_back(damaged);
    }
    ScratchDir dir;
    for (const std::string& input : inputs) {
        dir.write("d.ic", input);
        std::filesystem::remove(dir.path() / "d.s");
        auto r = cg_test::run_program(dir, "vgm12", {"-no", "-o", "d.s", "d.ic"});
        ASSERT_TRUE(r.status == 0 || r.status == 1) << "status " << r.status << " for input of " << input.size() << " bytes";
        if (r.status == 0) {
            std::string text = dir.read("d.s");
            EXPECT_EQ(text.substr(text.size() - 5), "\tend\n");
        }
        if (dir.exists("d.s")) {
            std::string text = dir.read("d.s");
            EXPECT_GE(text.size(), 5u);
        }
    }
}

}  // namespace

namespace {

// The text bound for the optimiser goes through it and then assembles.
TEST(Program, OptimiserRouteAssembles) {
    if (!std::filesystem::exists(std::string(VT_BIN_DIR) + "/vom12")) GTEST_SKIP() << "vom12 is not built";
    ScratchDir dir;
    auto g = generate(dir, kUnit);
    ASSERT_EQ(g.status, 0) << g.err;
    auto o = cg_test::run_program(dir, "vom12", {"-o", "o.s", "t.s"});
    ASSERT_EQ(o.status, 0) << o.out << o.err;
    auto a = cg_test::assemble(dir, dir.read("o.s"));
    EXPECT_EQ(a.status, 0) << a.out << a.err;
    EXPECT_EQ(a.out + a.err, "");
}

}  // namespace

namespace {

// An expression tree as deep as the reader takes is generated; one level
// more ends the run with a message (no crash, no output file).
TEST(Program, DeepestExpressionTree) {
    auto unit = [](int depth) {
        std::string text = "HDR\nFILE t\"t.c\"\nDATA b1 n\"x\" INT b2 l1 DEND\n";
        text += "FUNC fn\"f\" w0x0800 l0 RANGE l1 l1 ARGBYTES l0\nEXPR #136 b3 #0 b3 n\"x\" l0 b0 b1 ";
        // x = x + x + ...: the assignment, depth - 2 additions and a leaf.
        for (int i = 1; i < depth - 1; ++i) text += "#222 b3 ";
        text += "#0 b3 n\"x\" l0 b0 b1 ";
        for (int i = 1; i < depth - 1; ++i) text += "#0 b3 n\"x\" l0 b0 b1 ";
        return text + "\nRETURN\nFEND\n";
    };
    ScratchDir dir;
    auto deepest = generate(dir, unit(kMaxTreeDepth), {"-no"});
    EXPECT_EQ(deepest.status, 0) << deepest.err;
    EXPECT_EQ(cg_test::count_lines_with(deepest.text, "\taddd\t_x"), kMaxTreeDepth - 2);
    auto deeper = generate(dir, unit(kMaxTreeDepth + 1), {"-no"});
    EXPECT_EQ(deeper.status, 1);
    EXPECT_NE(deeper.err.find("expression too complex"), std::string::npos) << deeper.err;
    EXPECT_FALSE(dir.exists("t.s"));
}

}  // namespace

namespace {

// Damaged units found by fuzzing, each ending with status 1 and a message
// within a few seconds (before, the moves nested and retried the
// evaluation orders without end, taking memory until the program died, and
// a bit-field type beyond its container shifted by 48 bits). The nested
// moves no longer repeat the failed attempts: they reach their nesting
// limit in a moment, well before the work bound of the statement.
TEST(Program, DamagedUnitsEndWithAMessage) {
    struct Case {
        const char* file;
        const char* message;
    };
    const Case cases[] = {
        {"exploding_moves.ic", "PANIC! MOVCNT"},
        {"field_beyond_container.ic", "PANIC! BAD INPUT"},  // a long bit-field from bit 48
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        std::string input = std::string(VT_SOURCE_DIR) + "/tools/codegen/tests/damaged/" + c.file;
        for (const char* options : {"-no -t3"}) {
            std::string command = "cd " + cg_test::quote(dir.path().string()) + " && timeout 60 " +
                                  cg_test::quote(std::string(VT_BIN_DIR) + "/vgm12") + " " + options +
                                  " -o d.s " + cg_test::quote(input) + " >out.txt 2>&1";
            int raw = std::system(command.c_str());
            ASSERT_TRUE(WIFEXITED(raw)) << c.file;
            EXPECT_EQ(WEXITSTATUS(raw), 1) << c.file << " " << options;
            EXPECT_NE(dir.read("out.txt").find(c.message), std::string::npos) << dir.read("out.txt");
            EXPECT_FALSE(dir.exists("d.s"));
        }
    }
}

// An unsigned int compared with a long constant that it can hold is compared
// in 16 bits as unsigned: below 32768L is blo, never the signed blt.
TEST(Program, UnsignedIntAgainstLongConstant) {
    struct Case {
        const char* constant;  // the right operand leaf
        const char* branch;
    };
    const Case cases[] = {
        {"b0 b6 N0 l32768 b0 b0", "\tblo\tL5\n"},   // long
        {"b0 b8 N0 l40000 b0 b0", "\tblo\tL5\n"},   // unsigned long
        {"b0 b6 N0 l100 b0 b0", "\tblo\tL5\n"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        auto g = generate(dir,
                          std::string("HDR FILE t\"t.c\" DATA b0 n\"u\" RESERVE l2 DEND "
                                      "FUNC fn\"g\" w0x0800 l0 RANGE l1 l2 ARGBYTES l0 "
                                      "BLT w5 b0 b5 n\"u\" l0 b0 b1 ") +
                              c.constant + " RETURN LABEL w5 l0 RETURN FEND",
                          {"-no"});
        ASSERT_EQ(g.status, 0) << g.err;
        EXPECT_NE(g.text.find(c.branch), std::string::npos) << c.constant << "\n" << g.text;
        EXPECT_EQ(g.text.find("\tblt\t"), std::string::npos) << c.constant;
    }
}

}  // namespace
