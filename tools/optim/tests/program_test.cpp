// The vom12 program run as a process: options, files, messages and statuses,
// and the reader's handling of line ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "tools/common/fatal.h"
#include "tools/common/options.h"
#include "tools/optim/tests/fixture.h"

using namespace optim_test;
namespace fs = std::filesystem;

namespace {

// The status is the exit code, or -1 if the command did not end by exiting; out and err hold
// everything written to the two streams.
struct RunResult {
    int status;
    std::string out, err;
};

// Each test gets an empty directory for its inputs, its outputs and the captured streams, and runs
// the real binary through the shell.
struct ProgramTest : testing::Test {
    fs::path dir;
    void SetUp() override {
        // The process id keeps test processes that run at the same time apart. Tests within one
        // process reuse the same path one after the other, so each relies on TearDown having
        // emptied it.
        dir = fs::temp_directory_path() / ("vom12_test_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Binary mode keeps line ends as given. The temporary stream is closed at the end of its
    // statement, so the text is on disk before the path is returned to be put into a command.
    std::string write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    }
    // A file that cannot be opened reads as an empty string, so a comparison with "" does not
    // prove that the file exists.
    static std::string slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The arguments are pasted into a shell command unquoted: a caller must quote what the shell
    // would otherwise change. Both streams go to files that the next run in the same test
    // overwrites.
    RunResult run(const std::string& arguments) {
        std::string out = (dir / "stdout").string(), err = (dir / "stderr").string();
        std::string command = std::string(VT_BIN_DIR) + "/vom12 " + arguments + " >" + out + " 2>" + err;
        int raw = std::system(command.c_str());
        // std::system returns a wait status, not an exit code, so it has to be unpacked first.
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
    }
};

const char* const kHeaderAndInfo =
    "; C Compiler for 68HC12 [VARNEL Software]\n"
    "; Parser V1 - 1 Jan 2015\n"
    "; Generator V4.8.11 - 24 Mar 2015\n"
    "\t.info\t\"vpm12 V1:\"\n"
    "\t.info\n"
    "\t.info\t\"vgm12 V4.8.11:\"\n"
    "\t.info\n";

// The jump goes to the very next line, so B4 removes it, and then nothing reads the flags of cmpa.
// With -c the removed jump still shows in the output as a comment that names the rule.
TEST_F(ProgramTest, InfoLinesAndStatistics) {
    std::string in = write("a.s", std::string(kHeaderAndInfo) +
                                      "_f:\nFL:\n\tldaa\t#1\n\tcmpa\t#2\n\tjbeq\tL1\nL1:\n\tnof\n\trts\nFL:\n");
    RunResult r = run("-c -d L1 -v " + in);
    EXPECT_EQ(r.status, 0);
    // The program's own lines must follow the generator's last pair without a gap: its version,
    // one line for each listed option, then a bare .info. The -v option is not listed.
    const std::string info =
        "\t.info\t\"vgm12 V4.8.11:\"\n"
        "\t.info\n"
        "\t.info\t\"vom12 V4.7.10:\"\n"
        "\t.info\t\" -c\"\n"
        "\t.info\t\" -d L1\"\n"
        "\t.info\n";
    EXPECT_NE(r.out.find(info), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(";***** jbeq L1 ***** B4\n"), std::string::npos) << r.out;
    // The branch and the compare go; A stays live at the return (nof frees only the flags).
    EXPECT_EQ(r.err, "opt: 2 destructions, 0 modifications\n");
}

// The second operand must leave no trace: b.s is readable, but its text appears in neither output.
TEST_F(ProgramTest, OutputFileAndOnlyTheFirstOperand) {
    std::string a = write("a.s", "; one\n\tend\n");
    std::string b = write("b.s", "; two\n");
    // "\\" separates path parts as "/" does.
    std::string a_backslash = a;
    // Only the last separator is replaced. The single quotes in the command below keep the shell
    // from consuming the backslash.
    a_backslash[a_backslash.rfind('/')] = '\\';
    RunResult r = run("-o '" + (dir / "out.s").string() + "' '" + a_backslash + "' " + b);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(slurp(dir / "out.s"), "; one\n\tend\n");
}

TEST_F(ProgramTest, FailuresAndTheirMessages) {
    // No line defines L9, so this block fails while it is being optimised, after the input was
    // opened without trouble.
    std::string bad = write("bad.s", "_f:\nFL:\n\tldaa\t#1\n\tjbne\tL9\n\trts\nFL:\n");
    std::string good = write("good.s", "; x\n");
    struct Case {
        std::string arguments;
        int status;
        std::string err;
    };
    // An option without any file succeeds silently, even with -v. The failing cases all give
    // status 1 and one line on stderr that starts with the program name.
    const Case cases[] = {
        {"-v", 0, ""},
        {(dir / "none.s").string(), 1, "vom12: can't open " + (dir / "none.s").string() + "\n"},
        {dir.string(), 1, "vom12: " + dir.string() + " is a directory, not a file to read\n"},
        {"-o " + (dir / "no" / "out.s").string() + " " + good, 1,
         "vom12: can't create " + (dir / "no" / "out.s").string() + "\n"},
        {"-o " + (dir / "half.s").string() + " " + bad, 1, "vom12: bad branch label L9\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        RunResult r = run(c.arguments);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    // A run that fails midway must not leave a partial output file that a later build step could
    // take for a finished one.
    EXPECT_FALSE(fs::exists(dir / "half.s"));
}

// The copy is not exact: the XL and VL lines and one of the two blank lines go, and jbr becomes
// bra. No rule runs outside a pair of FL lines, so the jump to the next line stays, unlike the one
// in LineEndsAndLongLines.
TEST(Reader, FileWithoutBlocksIsCopied) {
    const std::string input =
        "; one\n\t.info\nXL:\n;glued\n\nXL:\n\n\tswitch\t.data\n_x:\n\tdc.b\t1\nVL:\n\tldaa\t_x\n\tjbr\tL1\nL1:\n";
    // The blank line is the third other line: the header comment follows it.
    const std::string want =
        "; one\n\t.info\n;glued\n\n; Optimizer V4.7.10 - 24 Mar 2015\n\tswitch\t.data\n_x:\n\tdc.b\t1\n"
        "\tldaa\t_x\n\tbra\tL1\nL1:\n";
    EXPECT_EQ(optimize_text(input, {}), want);
}

// The optimiser's comment comes after the third line. The first text has exactly three and gets it
// at the end; the second has two and comes back unchanged.
TEST(Reader, ShortHeadersGetNothingAdded) {
    const std::string input = "; one\n\t.info\n\tend\n";
    EXPECT_EQ(optimize_text(input, {}), "; one\n\t.info\n\tend\n; Optimizer V4.7.10 - 24 Mar 2015\n");
    EXPECT_EQ(optimize_text("; one\n\t.info\n", {}), "; one\n\t.info\n");
}

TEST(Reader, LineEndsAndLongLines) {
    std::string long_operand(2000, 'x');
    // The last line has no line end, yet the expected output has one. The jump to L1 is inside a
    // block here, so it goes together with its label.
    const std::string lf = "; a\n; b\n; c\n_f:\nFL:\n\tldaa\t_" + long_operand + "\n\tjbr\tL1\nL1:\n\trts\nFL:\n\tend";
    std::string crlf;
    // Each line feed becomes a carriage return and a line feed; both forms must give the same
    // output, with plain line feeds.
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::string want = "; a\n; b\n; c\n; Optimizer V4.7.10 - 24 Mar 2015\n_f:\n\tldaa\t_" +
                             long_operand + "\n\trts\t\n\tend\n";
    EXPECT_EQ(optimize_text(lf, {}), want);
    EXPECT_EQ(optimize_text(crlf, {}), want);
}

// The returned text is ignored, as the test reads the list that the run leaves behind. Names enter
// it through xref.b, bsct, a .ubsct section, or a switch back to a section defined that way (.zp).
// An equ counts when its value fits in a byte: 255 does, 256 does not. The order is that of the
// input.
TEST(Reader, ZeroPageNames) {
    optimize_text(
        "\txref.b\t_zx\n\tbsct\n_za:\n\tswitch\t.data\n_d:\n.zp:\tsection\t.ubsct\n_zb:\n"
        ".far:\tsection\t.data\n_f:\n\tswitch\t.zp\n_zc:\n_c0:\tequ\t255\n_c1:\tequ\t256\n",
        {});
    std::vector<std::string> want = {"_zx", "_za", "_zb", "_zc", "_c0"};
    EXPECT_EQ(zero_page_names(), want);
}

TEST(DisableOption, LettersAndDigits) {
    struct Case {
        const char* text;
        std::vector<const char*> off;
        std::vector<const char*> on;
    };
    // Pairs of a letter and a digit may be separated by a comma, a space or nothing, in either
    // case. Text that names no such rule, such as Z9, or a letter without a digit, leaves the
    // listed rules on.
    const Case cases[] = {
        {"L1,C0", {"L1", "C0"}, {"L0", "C1"}},
        {"L1C0", {"L1", "C0"}, {"L0"}},
        {"l1 c0", {"L1", "C0"}, {"L2"}},
        {"Z9", {}, {"Z0", "Z1"}},
        {"b4", {"B4"}, {"B0", "B5"}},
        {"A8B", {}, {"A0", "B0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The table is shared by the whole process and would carry the previous case's rules into
        // this one.
        clear_disable_table();
        parse_disable_option(c.text);
        for (const char* id : c.off) EXPECT_TRUE(rule_switched_off(id[0], id[1] - '0')) << id;
        for (const char* id : c.on) EXPECT_FALSE(rule_switched_off(id[0], id[1] - '0')) << id;
    }
    // Later tests in this process must again find every rule on.
    clear_disable_table();
}

TEST(FatalDeath, EmptyArgument) {
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the test program. The
    // name set here becomes the prefix of the message that the pattern matches.
    program_name = "vom12";
    EXPECT_EXIT(report_fatal("no input"), testing::ExitedWithCode(1), "^vom12: no input\n$");
}

}  // namespace
