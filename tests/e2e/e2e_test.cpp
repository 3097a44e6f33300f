// The end-to-end suite: every program of programs/ is compiled by vtm12 for
// each processor type it is marked for, with the optimiser on and off and
// with each set of parser options below, linked by vbind with the run-time
// library and run on vsim under a cycle limit. Its output and exit status
// must be those of programs/NAME.expected and of its "status:" mark.
//
// Marks in a program's first comment lines:
//   /* targets: 3 */    processor types it runs on (default: 2 3)
//   /* status: 134 */   exit status it ends with (default: 0)
//   /* options: -gck */ more compiler driver options
// A file NAME.input beside it is its serial input (vsim's standard input).
//
// known_failures.txt lists cases the compiler does not yet get right, one
// "program type on|off reason..." line each ("on_np" for the run with the
// parser's optional passes off); they are reported as skipped with the
// reason, and as skipped with "passes now" once they pass.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_run.h"

namespace {

namespace fs = std::filesystem;

const std::string kSuiteDir = std::string(VT_SOURCE_DIR) + "/tests/e2e";

// Parser option sets: each adds one run of every program and type. The
// second turns the parser's optional passes off: no flow analysis of locals
// (so locals do not share frame space), no constant propagation or const
// replacement, locals kept in declaration order. The parser's output then
// differs from its usual one, while the code generator and optimiser are
// the same, so that run is made with the optimiser on only (it would add
// the most cases and the least new code with it off).
struct ParserVariant {
    const char* name;  // suffix of the case name and of its known-failure key
    std::vector<std::string> options;
    bool optimiser_off_too;
};
const ParserVariant kParserVariants[] = {
    {"", {}, true},
    {"_np", {"-ns", "-nc", "-s"}, false},
};

struct Case {
    std::string program;  // base name
    int type;
    bool optimise;
    size_t parser_variant;
    int expected_status;
    std::vector<std::string> driver_options;
    std::string input;
};

using e2e::Program;

std::vector<Program> scan_programs() { return e2e::scan_programs(kSuiteDir + "/programs"); }

std::vector<Case> all_cases() {
    std::vector<Case> cases;
    for (const Program& p : scan_programs())
        for (int type : p.types)
            for (bool optimise : {true, false})
                for (size_t v = 0; v < std::size(kParserVariants); ++v)
                    if (optimise || kParserVariants[v].optimiser_off_too)
                        cases.push_back({p.name, type, optimise, v, p.status, p.options, p.input});
    return cases;
}

std::string case_key(const Case& c) {
    return c.program + " " + std::to_string(c.type) + " " + (c.optimise ? "on" : "off") +
           kParserVariants[c.parser_variant].name;
}

// "program type on|off" -> reason
std::map<std::string, std::string> known_failures() {
    std::map<std::string, std::string> known;
    std::istringstream in(e2e::read_file(kSuiteDir + "/known_failures.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string program, type, opt, reason;
        words >> program >> type >> opt;
        std::getline(words, reason);
        reason.erase(0, reason.find_first_not_of(' '));
        known[program + " " + type + " " + opt] = reason;
    }
    return known;
}

void PrintTo(const Case& c, std::ostream* os) { *os << case_key(c); }

// A short reason for a failing case: the first error message of the stage
// that failed, or the first lines the program printed.
std::string failure_summary(const e2e::RunResult& r, int expected_status) {
    std::string text = r.failed_stage.empty() ? r.out : r.log;
    std::string first;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.back() == ':') continue;
        if (r.failed_stage.empty() || line.find("#error") != std::string::npos || first.empty()) first = line;
        if (!r.failed_stage.empty() && line.find("#error") != std::string::npos) break;
        if (r.failed_stage.empty()) break;
    }
    if (!r.failed_stage.empty()) return r.failed_stage + ": " + first;
    return "run: status " + std::to_string(r.status) + " (expected " + std::to_string(expected_status) + "), " +
           (first.empty() ? "no output" : first);
}

class EndToEnd : public ::testing::TestWithParam<Case> {};

TEST_P(EndToEnd, PrintsItsExpectedOutput) {
    const Case& c = GetParam();
    e2e::Kit kit = e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR);
    std::string dir = std::string(VT_BUILD_DIR) + "/e2e_work/" + c.program + "_t" + std::to_string(c.type) +
                      (c.optimise ? "_opt" : "_noopt") + kParserVariants[c.parser_variant].name;
    fs::remove_all(dir);
    fs::create_directories(dir);

    e2e::BuildOptions options;
    options.type = c.type;
    options.optimise = c.optimise;
    options.parser_options = kParserVariants[c.parser_variant].options;
    options.driver_options = c.driver_options;
    options.input = c.input;
    e2e::RunResult r = e2e::compile_link_run(kit, kSuiteDir + "/programs/" + c.program + ".c", dir, options);

    std::string expected = e2e::read_file(kSuiteDir + "/programs/" + c.program + ".expected");
    bool passed = r.failed_stage.empty() && r.status == c.expected_status && r.out == expected;

    auto known = known_failures();
    auto k = known.find(case_key(c));
    if (k != known.end()) {
        if (passed) GTEST_SKIP() << "passes now: remove it from known_failures.txt";
        GTEST_SKIP() << "known failure: " << k->second;
    }
    if (!passed)
        std::cout << "known-failure line: " << case_key(c) << " "
                  << std::regex_replace(failure_summary(r, c.expected_status),
                                        std::regex("/[^ :]*/|vt\\w{6}vt[12]:[0-9]+\\s*"), "")
                  << "\n";
    ASSERT_EQ(r.failed_stage, "") << r.log;
    EXPECT_EQ(r.status, c.expected_status) << r.log;
    EXPECT_EQ(r.out, expected);
    if (passed) fs::remove_all(dir);
}

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    const Case& c = info.param;
    std::string name = c.program + "_t" + std::to_string(c.type) + (c.optimise ? "_opt" : "_noopt") +
                       kParserVariants[c.parser_variant].name;
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Programs, EndToEnd, ::testing::ValuesIn(all_cases()), case_name);

// The kit's example program prints what its expected file says on the HCS12.
TEST(Example, HelloRunsOnTheSimulatedChip) {
    e2e::Kit kit = e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR);
    std::string dir = std::string(VT_BUILD_DIR) + "/e2e_work/example_hello";
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string example = std::string(VT_SOURCE_DIR) + "/examples/hello/";
    e2e::RunResult r = e2e::compile_link_run(kit, example + "hello.c", dir, e2e::BuildOptions{});
    ASSERT_EQ(r.failed_stage, "") << r.log;
    EXPECT_EQ(r.status, 0) << r.log;
    EXPECT_EQ(r.out, e2e::read_file(example + "hello.expected"));
    EXPECT_GT(r.cycles, 0);
}

// The kit's link files bound every RAM segment by the end of its RAM: data
// one byte too large fails the link with the segment's overflow instead of
// running into the registers or the next page.
TEST(LinkFiles, DataBeyondTheRamFailsTheLink) {
    e2e::Kit kit = e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR);
    struct Case {
        const char* name;
        int type;
        const char* source;
        const char* message;
    } cases[] = {
        {"bss_hcs12", 2, "char big[12289];\nint main(void) { big[0] = 1; return big[0] - 1; }\n",
         "segment .bss size overflow (1)"},
        {"bss_hcs12x", 3, "char big[8193];\nint main(void) { big[0] = 1; return big[0] - 1; }\n",
         "segment .bss size overflow (1)"},
        // Initialised data comes first: the zeroed data gets what is left.
        {"data_bss_hcs12x", 3, "int d[2000] = {1};\nchar b[4193];\nint main(void) { return d[0] + b[0] - 1; }\n",
         "segment .bss size overflow (1)"},
        {"far_hcs12x", 3, "@far char f[4097];\nint main(void) { f[0] = 1; return f[0] - 1; }\n",
         "segment .fdata size overflow (1)"},
    };
    for (const Case& c : cases) {
        std::string dir = std::string(VT_BUILD_DIR) + "/e2e_work/ram_bound_" + c.name;
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::string source = dir + "/" + c.name + ".c";
        {
            std::ofstream out(source);
            out << c.source;
        }
        e2e::BuildOptions options;
        options.type = c.type;
        e2e::RunResult r = e2e::compile_link_run(kit, source, dir, options);
        EXPECT_EQ(r.failed_stage, "link") << c.name << "\n" << r.log;
        EXPECT_NE(r.log.find(c.message), std::string::npos) << c.name << "\n" << r.log;
        if (r.failed_stage == "link") fs::remove_all(dir);
    }
}

// A constant table reached with global addressing may be larger than the
// 64 KB page GPAGE opens and run across pages: a constant offset reads its
// own byte (GPAGE gets the page of the byte's whole address) and so does a
// row of more than 32 KB indexed at run time (scaled in long arithmetic),
// as is an int index into a table larger than 64 KB (its elements lie in
// more than one page). The kit's link file keeps global data in RAM; this
// one puts the far global data into flash, at its global address across
// 0x790000.
TEST(LinkFiles, GlobalTableInFlashIsReadAcrossItsPages) {
    e2e::Kit kit = e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR);
    std::string dir = std::string(VT_BUILD_DIR) + "/e2e_work/global_flash_table";
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ifstream shipped(kit.lib + "/hcs12x.lkf");
    std::ofstream link(dir + "/flash.lkf");
    for (std::string line; std::getline(shipped, line);) {
        if (line.rfind("+seg .fgdata ", 0) == 0) line = "+seg .fgdata -b0x78c000 -o0xc000 -m0x30000 -n .fgdata";
        if (line.rfind("+seg .gbss ", 0) == 0) line = "+seg .gbss -a .gdata -m0x2000 -n .gbss";
        link << line << "\n";
    }
    link.close();
    std::ofstream source(dir + "/table.c");
    source << "struct Row { unsigned char v[35000]; };\n"
              "@far @gpage const volatile struct Row t[3] = {{{1, 2, 3}}, {{4, 5, 6}}, {{7, 8, 9}}};\n"
              "@far @gpage const volatile long w[17000] = {\n";
    for (int k = 0; k < 17000; ++k) source << 3 * k + 1 << ",\n";
    source << "};\n"
              "int row(int i) { return i; }\n"
              "int main(void) {\n"
              "    int i;\n"
              "    if (t[0].v[1] != 2) return 1;\n"
              "    if (t[1].v[2] != 6) return 2;\n"   // 0x790000 lies between
              "    if (t[2].v[0] != 7) return 3;\n"   // 70000: beyond 64 KB
              "    for (i = 0; i < 3; ++i)\n"
              "        if (t[row(i)].v[1] != 3 * i + 2) return 4 + i;\n"
              "    for (i = 0; i < 17000; i += 4249)\n"  // 0, 4249, .., 16996: beyond 64 KB
              "        if (w[row(i)] != 3L * i + 1) return 7;\n"
              "    return 0;\n"
              "}\n";
    source.close();
    for (bool optimise : {true, false}) {
        e2e::BuildOptions options;
        options.type = 3;
        options.optimise = optimise;
        options.link_file = dir + "/flash.lkf";
        e2e::RunResult r = e2e::compile_link_run(kit, dir + "/table.c", dir, options);
        ASSERT_EQ(r.failed_stage, "") << r.log;
        EXPECT_EQ(r.status, 0) << (optimise ? "optimised" : "not optimised") << "\n" << r.log;
    }
}

// Every program has its expected output, every mark names a type the suite
// runs, and every known failure names a case that exists.
TEST(EndToEndSuite, ProgramsAndListsAreConsistent) {
    auto programs = scan_programs();
    std::map<std::string, bool> cases;
    for (const Case& c : all_cases()) cases[case_key(c)] = true;
    for (const Program& p : programs) {
        EXPECT_TRUE(fs::exists(kSuiteDir + "/programs/" + p.name + ".expected")) << p.name;
        for (int t : p.types) EXPECT_NE(e2e::chip_type(t), nullptr) << p.name << " type " << t;
    }
    for (const auto& [key, reason] : known_failures()) EXPECT_TRUE(cases.count(key)) << "unknown case: " << key;
}

}  // namespace
