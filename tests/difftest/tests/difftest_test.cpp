// The parts of the differential test that decide what a run says: the
// mending of the generator's mixed-sign pointer operands, the reading of
// the tools' results, the verdict on six builds, the known-fault list, and
// the platform header's arithmetic on the chips and the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/difftest/difftest.h"
#include "tests/support/scratch_dir.h"

namespace {

using namespace difftest;

// One compiler error and the line it is reported on. The column counts from 1, as gcc's does: in
// the first case 14 is the first character of "!=".
struct CastCase {
    const char* line;
    int column;
    const char* message;
    const char* expected;  // nullptr: not mended
};

// What the column points at depends on the message. For comparisons and assignments it is the
// operator, and the cast goes after it; for a return or an initialization it is already the first
// character of the operand. For an argument it may lie inside the expression: column 22 is the "["
// after l_7, and the cast has to go back to the "&" at column 18.
TEST(CastMixedPointers, PutsTheCastOnTheRightOperand) {
    const CastCase cases[] = {
        {"    x = (p_1 != l_2);", 14, "comparison of distinct pointer types lacks a cast",
         "    x = (p_1 != (void*) l_2);"},
        {"    x = ((&g_1 == &g_2[1]) || 1);", 16, "comparison of distinct pointer types lacks a cast",
         "    x = ((&g_1 == (void*) &g_2[1]) || 1);"},
        {"    l_3 = (l_4 = &g_5);", 16,
         "pointer targets in assignment from 'int16_t *' to 'uint16_t *' differ in signedness",
         "    l_3 = (l_4 = (void*) &g_5);"},
        // An argument: from where the error points back to its start.
        {"    f(a, g((b)), &l_7[1][2], c);", 22,
         "pointer targets in passing argument 3 of 'f' differ in signedness",
         "    f(a, g((b)), (void*) &l_7[1][2], c);"},
        {"    return l_180;", 12, "pointer targets in returning 'int32_t *' from a function with return type "
                                    "'uint32_t *' differ in signedness",
         "    return (void*) l_180;"},
        {"    uint16_t *l_9 = &g_3;", 21, "pointer targets in initialization of 'uint16_t *' from 'int16_t *' "
                                          "differ in signedness",
         "    uint16_t *l_9 = (void*) &g_3;"},
        // An ordered comparison cannot take void *, and other errors are not the generator's.
        {"    x = (p_1 < l_2);", 14, "comparison of distinct pointer types lacks a cast", nullptr},
        {"    x = y z;", 11, "expected ';' before 'z'", nullptr},
    };
    for (const CastCase& c : cases) {
        SCOPED_TRACE(c.line);
        std::string source = std::string("int a;\n") + c.line + "\n";
        bool mended = cast_mixed_pointers(source, {{2, c.column, c.message}});
        // The return value tells whether anything was mended, so an error of another kind must
        // give false.
        ASSERT_EQ(mended, c.expected != nullptr);
        if (mended) {
            EXPECT_EQ(source, std::string("int a;\n") + c.expected + "\n");
        }
    }
}

// Each cast adds 8 characters to the line. Mended from the left, the cast at column 4 would move
// the "!=" from 16 to 24 and the column of the second error would no longer fit; from the right,
// the columns still to be used stay valid.
TEST(CastMixedPointers, TakesSeveralErrorsOfOneLineFromTheRight) {
    std::string source = "(a == b) && (c != d) && (e = f);\n";
    std::vector<Diagnostic> errors = parse_diagnostics(
        "p.c:1:4: error: comparison of distinct pointer types lacks a cast\n"
        "p.c:1:16: error: comparison of distinct pointer types lacks a cast\n"
        "p.c: In function 'main':\n"
        "p.c:1:28: error: pointer targets in assignment from 'a' to 'b' differ in signedness [-Wpointer-sign]\n"
        "p.c:1:4: error: comparison of distinct pointer types lacks a cast\n");
    // Five lines give four entries: the "In function" line has no position and is dropped, while
    // the repeated error at 1:4 is kept. That it must not lead to a second cast is checked on the
    // mended text below.
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_EQ(errors[2].column, 28);
    ASSERT_TRUE(cast_mixed_pointers(source, errors));
    EXPECT_EQ(source, "(a == (void*) b) && (c != (void*) d) && (e = (void*) f);\n");
}

// An int has 16 bits here, so a field of 17 to 32 bits needs long as its base type. Width 16 still
// fits and stays, as does the unnamed field of width 0. The last line has a colon and a 20 too,
// but belongs to a conditional expression and must not be touched.
TEST(WideBitFields, WiderThanIntBecomeLong) {
    std::string source =
        "struct S0 {\n"
        "   signed f0 : 17;\n"
        "   const volatile unsigned f1 : 32;\n"
        "   volatile signed f2 : 16;\n"
        "   unsigned int f3 : 20;\n"
        "   unsigned : 0;\n"
        "};\n"
        "int x = a ? b : 20;\n";
    // The result is the number of fields changed: f0, f1 and f3. For f3 the word int is replaced,
    // as "unsigned int long" would be needlessly odd beside f1.
    EXPECT_EQ(widen_bit_fields(source), 3);
    EXPECT_EQ(source,
              "struct S0 {\n"
              "   signed long f0 : 17;\n"
              "   const volatile unsigned long f1 : 32;\n"
              "   volatile signed f2 : 16;\n"
              "   unsigned long f3 : 20;\n"
              "   unsigned : 0;\n"
              "};\n"
              "int x = a ? b : 20;\n");
}

// The line end counts even where the text stops without one: kLogicalLineWarn - 1 characters at
// the end of the source still fit, one more does not. The long line stands in the middle or at the
// end, so the last line must be measured as well.
TEST(LinesFitParser, ALineBeyondTheParsersBoundIsFound) {
    const std::string at_bound(kLogicalLineWarn - 1, 'x');  // with its line end, at the bound
    const struct {
        std::string source;
        bool fits;
    } cases[] = {
        {"", true},
        {"int a;\n" + at_bound + "\nint b;\n", true},
        {at_bound, true},
        {"int a;\n" + at_bound + "y\nint b;\n", false},
        {"int a;\n" + at_bound + "y", false},
    };
    // A failure prints the size of the source, not its text, which would be a line as long as the
    // bound.
    for (const auto& c : cases) EXPECT_EQ(lines_fit_parser(c.source), c.fits) << c.source.size();
}

// The prototype stays in force beside the rewritten definition. C compares its parameter types
// with the promoted ones of an old-style definition, so an int8_t by value would not be
// compatible, while uint16_t is as wide as int here and passes unchanged. A pointer to int8_t is
// no obstacle, which is why func_14 is rewritten and func_2 is not.
TEST(OldStyleDefinitions, RewritesDefinitionsWithoutCharParameters) {
    std::string source =
        "static union U0  func_5(uint16_t  p_6);\n"
        "static union U0  func_5(uint16_t  p_6)\n"
        "{ /* block id: 0 */\n"
        "    if ((func_5(g_2)))\n"
        "{\n"
        "}\n"
        "static int8_t * const  func_14(const uint16_t  p_15, const int8_t * p_17, struct S0  p_18)\n"
        "{\n"
        "static uint8_t  func_1(void)\n"
        "{\n"
        "static int32_t  func_2(int8_t  p_3, int32_t  p_4)\n"
        "{\n";
    // Counts func_5 and func_14. The prototype ending in a semicolon, the call inside the if and
    // the (void) definition keep their form.
    EXPECT_EQ(old_style_definitions(source), 2);
    EXPECT_EQ(source,
              "static union U0  func_5(uint16_t  p_6);\n"
              "static union U0  func_5(p_6)\n"
              "uint16_t  p_6;\n"
              "{ /* block id: 0 */\n"
              "    if ((func_5(g_2)))\n"
              "{\n"
              "}\n"
              "static int8_t * const  func_14(p_15, p_17, p_18)\n"
              "const uint16_t  p_15;\n"
              "const int8_t * p_17;\n"
              "struct S0  p_18;\n"
              "{\n"
              "static uint8_t  func_1(void)\n"
              "{\n"
              "static int32_t  func_2(int8_t  p_3, int32_t  p_4)\n"
              "{\n");
}

// Both readers work on raw tool output and give an empty string when they find nothing.
TEST(ToolResults, ReadTheChecksumAndTheFirstError) {
    EXPECT_EQ(checksum_of("checksum = 76A39EE\n"), "76A39EE");
    EXPECT_EQ(checksum_of("index = [1]\nchecksum = 0\n"), "0");
    // The word must begin its line; a match in the middle of one is not a result.
    EXPECT_EQ(checksum_of("no checksum = 12\n"), "");
    EXPECT_EQ(checksum_of("checksum = 12"), "12");

    // The first of two errors is taken, and its file and position are dropped. The text serves as
    // a signature, so the same fault in two programs has to read the same.
    EXPECT_EQ(first_error("p.c:\n#error vpm12 /w/p.c:481(736) const assignment\n#error vpm12 /w/p.c:9(1) x\n"),
              "vpm12: const assignment");
    // The number and the function name before PANIC! change from program to program, so they go as
    // well; this line and the next differ only there and give one signature.
    EXPECT_EQ(first_error("#error vgm12 /tmp/vt1:12\t>164<@func_30() PANIC! ARG\n"), "vgm12: PANIC! ARG");
    EXPECT_EQ(first_error("#error vgm12 /tmp/vt1:12\t>574<&func_1() PANIC! ARG\n"), "vgm12: PANIC! ARG");
    EXPECT_EQ(first_error("p.c:\nvom12: bad branch label L\n"), "vom12: bad branch label L");
    EXPECT_EQ(first_error("#error vam12 /tmp/vt2:301 value too large\n"), "vam12: value too large");
    EXPECT_EQ(first_error("p.c:\n"), "");
}

// The failed stage is looked at together with the log: the same stage gives different kinds or
// messages depending on what the tool wrote.
TEST(ToolResults, ClassifyEachStage) {
    e2e::RunResult r;
    r.failed_stage = "link";
    // A segment overflow at link time speaks of the program's size, not of a fault in the kit, so
    // it must be told apart from other link errors such as the undefined symbol below.
    r.log = "vbind status 1\n#error vbind /b/lib/hcs12x.lkf:1 segment .init size overflow (460)\n";
    EXPECT_EQ(classify(r).kind, BuildOutcome::TooBig);
    r.log = "vbind status 1\n#error vbind /b/lib/hcs12.lkf:3 undefined symbol _f\n";
    EXPECT_EQ(classify(r).kind, BuildOutcome::LinkError);
    EXPECT_EQ(classify(r).message, "vbind: undefined symbol _f");

    r = {};
    r.failed_stage = "compile";
    // 124 is the status timeout(1) returns when it ends a command, hence the message about a
    // hanging pass.
    r.log = "vtm12 status 124\n";
    EXPECT_EQ(classify(r).message, "vtm12: time limit (a pass hangs)");
    // A failing status with only the file name echoed leaves no error text to quote, so a fixed
    // message takes its place.
    r.log = "vtm12 status 1\np.c:\n";
    EXPECT_EQ(classify(r).message, "vtm12: a pass stopped without a message");

    r = {};
    r.status = 1;
    // With no failed stage the program was built and started. The simulator's own message marks
    // the cycle limit; without it, output that has no checksum is a run error.
    r.log = "vsim: cycle limit reached\n";
    EXPECT_EQ(classify(r).kind, BuildOutcome::Timeout);
    r.log = "";
    r.out = "garbage";
    EXPECT_EQ(classify(r).kind, BuildOutcome::RunError);
    r.status = 0;
    r.out = "checksum = ABC\n";
    r.cycles = 1234;
    BuildOutcome o = classify(r);
    EXPECT_EQ(o.kind, BuildOutcome::Ran);
    EXPECT_EQ(o.checksum, "ABC");
    EXPECT_EQ(o.cycles, 1234);
}

// An outcome as a finished run leaves it. The status is separate from the checksum because the
// verdict depends on both.
BuildOutcome ran(const char* checksum, int status = 0) {
    BuildOutcome o;
    o.kind = BuildOutcome::Ran;
    o.checksum = checksum;
    o.status = status;
    return o;
}

// An outcome without a checksum, for a build that did not get as far as a result.
BuildOutcome other(BuildOutcome::Kind kind, const char* message = "") {
    BuildOutcome o;
    o.kind = kind;
    o.message = message;
    return o;
}

// An error of the kit outranks a program too big for the chip, which in turn outranks differing
// checksums: {a, a, big, a, b, a} is skipped although A and B disagree. A timeout counts as a
// failure only where other builds end; six timeouts are skipped.
TEST(Judge, GivesOneVerdictForTheSixBuilds) {
    BuildOutcome a = ran("A"), b = ran("B"), hang = other(BuildOutcome::Timeout),
                 big = other(BuildOutcome::TooBig),
                 panic = other(BuildOutcome::CompileError, "vgm12: PANIC! ARG");
    struct Case {
        // The position in the array identifies the build. As the details below show, 0 to 2 are
        // hcs12 on, off and np, and 3 to 5 the same for hcs12x.
        std::array<BuildOutcome, kBuildCount> outcomes;
        Verdict::Kind kind;
        const char* signature;
    } cases[] = {
        {{a, a, a, a, a, a}, Verdict::Clean, ""},
        {{a, b, a, a, a, a}, Verdict::Failed, "checksums differ"},
        {{a, a, a, a, a, ran("A", 3)}, Verdict::Failed, "checksums differ"},
        {{hang, hang, hang, hang, hang, hang}, Verdict::Skipped, "cycle limit"},
        {{a, hang, a, a, a, a}, Verdict::Failed, "hangs where other builds end"},
        {{a, a, big, a, b, a}, Verdict::Skipped, "too big for the chip"},
        // An error of the kit counts before anything else.
        {{big, a, a, panic, a, hang}, Verdict::Failed, "vgm12: PANIC! ARG"},
    };
    for (const Case& c : cases) {
        Verdict v = judge(c.outcomes);
        EXPECT_EQ(v.kind, c.kind) << c.signature;
        EXPECT_EQ(v.signature, c.signature);
    }
    // Builds with the same result share one group, and the groups follow the order in which their
    // results first appear.
    Verdict v = judge({a, b, a, a, b, a});
    EXPECT_EQ(v.detail, "hcs12 on, hcs12 np, hcs12x on, hcs12x np: A; hcs12 off, hcs12x off: B");
    v = judge({panic, a, panic, a, b, panic});
    // With a kit error, the detail names just the builds that show it; the A and B of the others
    // are left out.
    EXPECT_EQ(v.detail, "hcs12 on, hcs12 np, hcs12x np: vgm12: PANIC! ARG");
}

// An entry is a signature, one or more tabs and a reason. Comments and blank lines give no entry,
// and a carriage return at the line end does not become part of the reason.
TEST(KnownFaults, MatchBySignaturePrefix) {
    std::vector<KnownFault> known = parse_known_faults(
        "# comment\n"
        "\n"
        "checksums differ: optimiser rule L7\tthe noa hint\r\n"
        "vpm12: const assignment\t\tconst automatic array\n");
    ASSERT_EQ(known.size(), 2u);
    EXPECT_EQ(known[1].reason, "const automatic array");
    // The entry has to be a prefix of the signature, so text added after it still matches. The
    // reverse does not hold: the bare "checksums differ" is shorter than the entry and finds
    // nothing.
    const KnownFault* k = find_known_fault(known, "checksums differ: optimiser rule L7; hcs12 vs hcs12x");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->reason, "the noa hint");
    EXPECT_EQ(find_known_fault(known, "checksums differ: optimiser rule L6"), nullptr);
    EXPECT_EQ(find_known_fault(known, "checksums differ"), nullptr);
}

// The clean text holds what resembles a splice but is none: real branches, names with such letters
// in them, and branch words in comments.
TEST(Triage, FindsABranchSplicedIntoAnotherLine) {
    const char* clean =
        "L2221:\n\tclra\n\tsex b,d\n\tlbne\tL4141\n\tdbne\ty,L601\n\tibeq\tb,L46\n\ttbne\td,L3\n"
        "L12:\tbra\tL13\n\tjsr\tL301_safe_mul_func_uint16_t_u_u\n\tjsr\tc_eewbfb\n\tldd\t#-19446\n"
        "; bne in a comment\n\tldd\tOFST-2,s\t; beq\n";
    EXPECT_FALSE(has_spliced_branch(clean));
    // The garbled lines have a branch mnemonic inside another instruction, a number or a name, or
    // run into its operand. Each is added after the clean text, so the search must go on past the
    // valid branches.
    for (const char* garbled : {"\tsex bne\tstd\tOFST-290,s\n", "\tldd\t#-19446bne\tldd\t#-21465\n",
                                "\tjsr\t_bne OFST-2,s\n", "\tpshbneb\n", "\tlbneOFST-4,s\n", "\tjsr\tc_lcmbnelt\n"})
        EXPECT_TRUE(has_spliced_branch(std::string(clean) + garbled)) << garbled;
}

// The search for an optimiser rule starts with all of them switched off:
// the kit must take that option (the optimiser writes it into the assembly
// text, whose strings have a limit) and still build a program that runs.
TEST(Triage, EveryRuleSwitchedOffAtOnceStillBuilds) {
    std::vector<std::string> ids = optimiser_rule_ids();
    ASSERT_GT(ids.size(), 40u);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "Z0"), 0);  // a variant that -d switches on
    std::string all;
    // The ids are joined without a separator, since they all follow a single -d in one option.
    for (const std::string& id : ids) all += id;
    test_support::ScratchDir dir("vt-difftest");
    e2e::Kit kit = e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR);
    for (int type : {2, 3}) {
        e2e::BuildOptions options;
        options.type = type;
        options.driver_options = {"-o-d" + all};
        e2e::RunResult r =
            e2e::compile_link_run(kit, std::string(VT_SOURCE_DIR) + "/examples/hello/hello.c", dir.path().string(), options);
        // An empty stage name means that compiling, linking and running were all reached. The
        // checks do not stop the test, so the second type is tried even when the first fails.
        EXPECT_EQ(r.failed_stage, "") << r.log;
        EXPECT_EQ(r.status, 0) << type;
    }
}

// A failure that a rebuild does not show again (here: outcomes no build of
// the program gives, as a pass that could not be started on a loaded
// machine leaves) is said to be so, not put on the first rule of the
// search, which every such failure met before.
TEST(Triage, AFailureARebuildDoesNotShowIsNotPutOnARule) {
    test_support::ScratchDir dir("vt-difftest");
    Config config;
    config.kit = e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR);
    config.include_dir = std::string(VT_SOURCE_DIR) + "/tests/difftest/include";
    const std::string source = (dir.path() / "p.c").string();
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before triage compiles it.
    std::ofstream(source) << "#include <stdio.h>\nint main(void) { printf(\"checksum = 600DF00D\\n\"); return 0; }\n";
    // The same checksum the program above prints, so a rebuild agrees with these five builds and
    // not with the first outcome.
    const BuildOutcome good = ran("600DF00D");
    struct Case {
        BuildOutcome first;
        const char* signature;
    } cases[] = {
        {other(BuildOutcome::CompileError, "vtm12: a pass stopped without a message"),
         "vtm12: a pass stopped without a message (not reproduced on a rebuild)"},
        {ran("0BADCAFE"), "checksums differ: not reproduced on a rebuild"},
    };
    for (const Case& c : cases) {
        const std::array<BuildOutcome, kBuildCount> outcomes = {c.first, good, good, good, good, good};
        Verdict v = judge(outcomes);
        // Triage needs a failure to work on; if judge gave another verdict, the checks after it
        // would say nothing.
        ASSERT_EQ(v.kind, Verdict::Failed);
        // Triage changes the verdict in place. It may add to the signature, but a failure that
        // does not come back remains a failure.
        triage(config, source, dir.path().string(), outcomes, v);
        EXPECT_EQ(v.kind, Verdict::Failed);
        EXPECT_EQ(v.signature, c.signature);
    }
}

// Only lines with the green colour code are the program's output. The code before the text and the
// dot at the end are removed; the second output line starts with two codes, the reset of the line
// before and its own. The loader's line and the final lone reset have no green code and are
// dropped.
TEST(Reference, ReadsTheLinesSimavrShows) {
    std::string messages =
        "Loaded 1768 .text at address 0x0\n"
        "\x1b[32mchecksum = DEADBEEF.\n\x1b[0m\x1b[32m-5 2.\n\x1b[0m";
    EXPECT_EQ(reference_output(messages), "checksum = DEADBEEF\n-5 2\n");
    EXPECT_EQ(checksum_of(reference_output(messages)), "DEADBEEF");
}

// The platform header's wrappers and checksum give the same values on both
// chips and on the host (the host run with the undefined-behaviour checks).
class PlatformHeader : public ::testing::TestWithParam<int> {};

// Both directories are include paths for the chip build and the host build of the same wrappers.c,
// which includes csmith.h and check.h.
const std::string kHeaderDir = std::string(VT_SOURCE_DIR) + "/tests/difftest/include";
const std::string kCheckDir = std::string(VT_SOURCE_DIR) + "/tests/e2e/programs";
const std::string kProgram = std::string(VT_SOURCE_DIR) + "/tests/difftest/tests/wrappers.c";

TEST_P(PlatformHeader, WrappersGiveTheirValuesOnTheChip) {
    test_support::ScratchDir dir("vt-difftest");
    e2e::Kit kit = e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR);
    e2e::BuildOptions options;
    options.type = GetParam();
    options.driver_options = {"-i" + kHeaderDir, "-i" + kCheckDir};
    e2e::RunResult r = e2e::compile_link_run(kit, kProgram, dir.path().string(), options);
    ASSERT_EQ(r.failed_stage, "") << r.log;
    // What comes before "wrappers:" is not compared. The total is fixed, 47 signed, 23 unsigned
    // and 2 checksum checks, so a change in the number of CHECKs in wrappers.c has to be made here
    // and in the host test too.
    EXPECT_EQ(r.out.substr(r.out.find("wrappers:")), "wrappers: 72 checks, 0 failed\n") << r.out;
    EXPECT_EQ(r.status, 0);
}

// The same two types as in the test of the switched-off rules.
INSTANTIATE_TEST_SUITE_P(Chips, PlatformHeader, ::testing::Values(2, 3));

// With -fno-sanitize-recover=all the first undefined operation ends the program with a failing
// status instead of only printing a report. Warnings are errors, except for unused functions.
TEST(PlatformHeaderOnTheHost, WrappersHaveNoUndefinedBehaviour) {
    test_support::ScratchDir dir("vt-difftest");
    std::string exe = dir.file("wrappers");
    std::string cmd = "gcc -std=c99 -Wall -Wextra -Werror -Wno-unused-function -fsanitize=undefined "
                      "-fno-sanitize-recover=all -I" +
                      e2e::quote(kHeaderDir) + " -I" + e2e::quote(kCheckDir) + " -o " + e2e::quote(exe) + " " +
                      e2e::quote(kProgram) + " > " + e2e::quote(dir.file("log")) + " 2>&1";
    ASSERT_EQ(e2e::shell(cmd), 0) << dir.read("log");
    // Standard error goes into the same file, so a sanitizer report appears in the failure
    // message, and the comparison below also demands that nothing else was printed.
    ASSERT_EQ(e2e::shell(e2e::quote(exe) + " > " + e2e::quote(dir.file("out")) + " 2>&1"), 0) << dir.read("out");
    EXPECT_EQ(dir.read("out"), "wrappers: 72 checks, 0 failed\n");
}

}  // namespace
