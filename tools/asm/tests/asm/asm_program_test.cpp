// The program: options, file names, exit status, error forms and files.
#include <gtest/gtest.h>

#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"
#include "tools/asm/tests/asm/asm_test_util.h"

namespace {

TEST(Program, OneSourceWithOutputOrListingName) {
    AsmResult run = run_vam12({{"a.s", ""}, {"b.s", ""}}, "-o x.o a.s b.s");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "#error vam12 a.s:0 only one source file with -o option\n");
    EXPECT_FALSE(run.exists("x.o") || run.exists("a.o"));
    run = run_vam12({{"a.s", ""}, {"b.s", ""}}, "-ge +l x.ls a.s b.s");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "a.s:1 only one source file with +l option\n");
}

TEST(Program, HelpVersionAndBareCall) {
    AsmResult run = run_vam12({}, "-help");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("68HC12 Macro-Assembler V4.7.8"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("usage: vam12 [options] files"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("absolute assembler"), std::string::npos);
    EXPECT_EQ(run.err.find("verilog"), std::string::npos);  // hidden option
    run = run_vam12({}, "-vers");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("68HC12 Macro-Assembler V4.7.8 - Win32"), std::string::npos) << run.err;
    run = run_vam12({}, "");
    EXPECT_EQ(run.status, 1);
}

TEST(Program, ObjectAndListingNames) {
    AsmResult run = run_vam12({{"src/prog", "\tnop\n"}, {"x.vt9/c.s", "\tnop\n"}}, "-l src/prog x.vt9/c.s");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.exists("src/prog.o"));
    EXPECT_TRUE(run.exists("src/prog.ls"));
    EXPECT_TRUE(run.exists("x.vt9/c.o"));
    run = run_vam12({{"t.s", "\tnop\n"}}, "-o out.obj -l t.s");
    EXPECT_TRUE(run.exists("out.obj"));
    EXPECT_TRUE(run.exists("out.ls"));
    run = run_vam12({{"t.s", "\tnop\n"}}, "+l named.lst t.s");
    EXPECT_TRUE(run.exists("named.lst"));
}

TEST(Program, EditorFormOfErrors) {
    std::string source;
    for (int i = 1; i < 12; ++i) source += "\tnop\n";
    AsmResult run = run_vam12({{"a.s", source + "\tbogus\n"}}, "-ge a.s");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "a.s:12:1: unknown instruction bogus\n");
}

TEST(Program, ErrorFile) {
    AsmResult run = run_vam12({{"t.s", "\tbogus\n"}}, "+e errs.txt t.s");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.read("errs.txt"), "#error vam12 t.s:1\tunknown instruction bogus\n");
    EXPECT_EQ(run.err, "errors reported in errs.txt\n");
    run = run_vam12({{"t.s", "\tnop\n"}}, "+e errs.txt t.s");
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(run.exists("errs.txt"));
    run = run_vam12({{"t.s", "\tnop\n"}}, "+e nodir/errs.txt t.s");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "can't create nodir/errs.txt\n");
}

TEST(Program, CommandLineDefinitions) {
    AsmResult run = run_vam12({{"a.s", "\tdc.b\tAA,BB,__VRNL__\n"}, {"b.s", "\tdc.b\tAA\n"}}, "-dAA=2+3 -dBB a.s b.s");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(section_bytes(run.object("a.o"), ".text"), hex("05 01 01"));
    EXPECT_EQ(section_bytes(run.object("b.o"), ".text"), hex("05"));
    run = run_vam12({{"a.s", ""}}, "-d=3 a.s");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("#error vam12 command_line:0\t"), std::string::npos) << run.err;
    EXPECT_FALSE(run.exists("a.o"));
}

TEST(Program, SymbolsDoNotLeakBetweenSources) {
    AsmResult run = run_vam12({{"a.s", "x1:\tnop\n"}, {"b.s", "\tdc.w\tx1\n"}}, "a.s b.s");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.exists("a.o"));
    EXPECT_FALSE(run.exists("b.o"));
    EXPECT_NE(run.err.find("b.s:1\tsymbol x1 not defined"), std::string::npos) << run.err;

    // A source of many symbols before: the next ones start from the
    // command-line symbols alone, whatever storage the first one used.
    std::string many;
    for (int i = 0; i < 600; ++i) many += "s" + std::to_string(i) + ":\tdc.b\tAA\n";
    run = run_vam12({{"a.s", many}, {"b.s", "s1:\tdc.b\tAA\n\tdc.w\ts1,s599\n"}, {"c.s", "s5:\tequ\t1\n\tdc.b\tAA,s5\n"}},
                    "-dAA=7 a.s b.s c.s");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(section_bytes(run.object("a.o"), ".text"), std::vector<uint8_t>(600, 7));
    EXPECT_FALSE(run.exists("b.o"));
    EXPECT_NE(run.err.find("b.s:2\tsymbol s599 not defined"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("s1 "), std::string::npos) << run.err;
    EXPECT_EQ(section_bytes(run.object("c.o"), ".text"), hex("07 01"));
}

TEST(Program, VerboseNamesEachSource) {
    AsmResult run = run_vam12({{"a.s", ""}, {"b.s", ""}}, "-v a.s b.s");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "a.s:\nb.s:\n");
}

TEST(Program, FailedObjectWriteIsAnError) {
    AsmResult run = run_vam12({{"t.s", "\tnop\n"}}, "-o nodir/t.o t.s");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "#error vam12 nodir/t.o:0 can't create nodir/t.o\n");
}

TEST(Program, FailedSourceLeavesAnOlderObjectAlone) {
    AsmResult run = run_vam12({{"t.s", "\tbogus\n"}, {"t.o", "old"}}, "t.s");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.read("t.o"), "old");
}

TEST(Program, InterruptEndsWithStatus2) {
    // A long run: the source includes a file of 50,000 statements 4,000 times
    // (seconds of work on the fastest machine). The interrupt comes once the
    // assembler catches it.
    test_support::ScratchDir dir;
    std::string statements, source;
    for (int i = 0; i < 50000; ++i) statements += "val:\tset\t1\n";
    for (int i = 0; i < 4000; ++i) source += "\tinclude\t\"long.inc\"\n";
    ASSERT_TRUE(dir.write("long.inc", statements));
    ASSERT_TRUE(dir.write("t.s", source));
    test_support::ProgramRun run;
    run.argv = {std::string(VT_BIN_DIR) + "/vam12", "t.s"};
    run.directory = dir.path().string();
    run.interrupt_when = [] { return true; };
    run.interrupt_once_caught = true;
    test_support::ProgramOutcome out = test_support::run_program(run);
    EXPECT_EQ(out.status, 2) << out.err;
    EXPECT_FALSE(dir.exists("t.o"));
}

}  // namespace

namespace {

// Faulty sources: the message in both forms, status 1, no object, and an
// error file that holds the message.
TEST(Program, BadInputInBothForms) {
    std::string many;
    for (int i = 0; i < 64; ++i) many += (i ? "," : "") + std::to_string(i);
    const struct {
        std::string source;
        int line;
        std::string message;
    } cases[] = {
        {"\tinclude\t\"none.s\"\n", 1, "can't open none.s"},
        {"\tif\t1\n\tnop\n", 2, "unclosed if"},
        {"\tmexit\n", 1, "no macro in expansion"},
        {"m:\tmacro\n\tdc.b\t\\1\n\tendm\n\tm\t" + many + "\n", 4, "too many arguments"},
        {"v:\tnop\nv:\tnop\n", 2, "symbol v multiply defined"},
        {"\tnop\n\tnop\n\torg\t1\n", 3, "cannot move back current pc"},
        {"\tdc.b\t300\n", 1, "value too large"},
    };
    for (const auto& c : cases) {
        AsmResult plain = assemble(c.source);
        EXPECT_EQ(plain.status, 1) << c.source;
        EXPECT_NE(plain.err.find("#error vam12 t.s:" + std::to_string(c.line) + "\t" + c.message + "\n"),
                  std::string::npos)
            << c.source << plain.err;
        EXPECT_FALSE(plain.exists("t.o")) << c.source;
        AsmResult editor = run_vam12({{"t.s", c.source}}, "-ge +e errs t.s");
        EXPECT_EQ(editor.status, 1) << c.source;
        EXPECT_NE(editor.read("errs").find("t.s:" + std::to_string(c.line) + ":1: " + c.message + "\n"),
                  std::string::npos)
            << c.source << editor.read("errs");
        EXPECT_FALSE(editor.exists("t.o")) << c.source;
    }
}

}  // namespace

namespace {

// Each branch's target moves out of reach when the branch is short and back
// into reach when it is long, so sizing alone would flip it in every pass
// (the assembly used to end with "branch sizes do not settle"). After some
// passes the sizes only grow: the branch stays long, the target settles where
// the long form puts it and the long form reaches it.
TEST(Program, BranchSizesThatFlipEndAsTheLongerForm) {
    auto flipping = [](const std::string& branch, int factor) {
        return "code:\tsection\nLb:\t" + branch + "\tFar\nLe:\tnop\nFar:\tequ\tLe+300-" +
               std::to_string(factor) + "*(Le-Lb-2)\n";
    };
    const struct {
        std::string source;
        std::string bytes;
    } cases[] = {
        // lbne +100 (target Le+300-2*100).
        {flipping("bne", 100), "18 26 00 64 a7"},
        // jmp Le+100 with Le = 3 (extended address 0x67), likewise jsr.
        {flipping("bra", 200), "06 00 67 a7"},
        {flipping("jsr", 200), "16 00 67 a7"},
        // lbsr as jsr n16,pc: offset 100 from the end of the 4-byte form.
        {flipping("lbsr", 100), "15 fa 00 64 a7"},
        // Two branches, each one's target moved by the other's size: both
        // short or both long in turn. Both end long, targets at Le+100 = 108:
        // lbne +104 from 4 and lbne +100 from 8.
        {"code:\tsection\nLa:\tbne\tFa\nLb:\tbne\tFb\nLe:\tnop\n"
         "Fa:\tequ\tLe+300-100*(Le-Lb-2)\nFb:\tequ\tLe+300-100*(Lb-La-2)\n",
         "18 26 00 68 18 26 00 64 a7"},
    };
    for (const auto& c : cases) {
        AsmResult run = assemble(c.source);
        ASSERT_EQ(run.status, 0) << c.source << run.err;
        EXPECT_EQ(section_bytes(run.object(), "code"), hex(c.bytes)) << c.source;
    }
}

}  // namespace
