// The C library on the simulated chips against the host's: each program of
// clib/ is compiled by the kit for the HCS12 and the HCS12X, with the
// optimiser on and off, linked with the run-time library and run on vsim;
// the same program, compiled by the host's compiler into this test over
// the host's C library, gives the text the chips must print.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/e2e/e2e_run.h"

extern "C" {
void clib_strings(void);
void clib_ctype(void);
void clib_stdlib(void);
void clib_out(int c);
int max(int a, int b);
int min(int a, int b);
}

namespace {

std::string host_output;

struct Program {
    const char* name;  // clib/NAME.c
    void (*host)(void);
};
const Program kPrograms[] = {
    {"strings", clib_strings},
    {"ctype", clib_ctype},
    {"stdlib", clib_stdlib},
};

struct Case {
    const Program* program;
    int type;
    bool optimise;
};

class ClibOnTheChips : public ::testing::TestWithParam<Case> {};

TEST_P(ClibOnTheChips, PrintsWhatTheHostLibraryPrints) {
    const Case& c = GetParam();
    host_output.clear();
    c.program->host();
    ASSERT_FALSE(host_output.empty());

    e2e::Kit kit = e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR);
    std::string dir = std::string(VT_BUILD_DIR) + "/clib_tests/" + c.program->name + "_t" + std::to_string(c.type) +
                      (c.optimise ? "_opt" : "_noopt");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    e2e::BuildOptions options;
    options.type = c.type;
    options.optimise = c.optimise;
    options.cycle_limit = 200000000;
    e2e::RunResult r = e2e::compile_link_run(
        kit, std::string(VT_SOURCE_DIR) + "/runtime/tests/clib/" + c.program->name + ".c", dir, options);
    ASSERT_EQ(r.failed_stage, "") << r.log;
    EXPECT_EQ(r.status, 0) << r.log;
    // Where the texts part, rather than two long texts.
    size_t at = 0;
    while (at < r.out.size() && at < host_output.size() && r.out[at] == host_output[at]) ++at;
    size_t line = host_output.rfind('\n', at == 0 ? 0 : at - 1);
    line = line == std::string::npos ? 0 : line + 1;
    const size_t from = std::max(line, at > 60 ? at - 60 : 0);
    EXPECT_EQ(r.out.substr(from, 120), host_output.substr(from, 120)) << "at byte " << at;
    EXPECT_EQ(r.out.size(), host_output.size());
    if (!HasFailure()) std::filesystem::remove_all(dir);
}

std::vector<Case> all_cases() {
    std::vector<Case> cases;
    for (const Program& p : kPrograms)
        for (int type : {2, 3})
            for (bool optimise : {true, false}) cases.push_back({&p, type, optimise});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Programs, ClibOnTheChips, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<Case>& i) {
                             return std::string(i.param.program->name) + "_t" + std::to_string(i.param.type) +
                                    (i.param.optimise ? "_opt" : "_noopt");
                         });

}  // namespace

// The output of the programs compiled here.
extern "C" void clib_out(int c) { host_output.push_back(char(c)); }

// max and min are the kit's own; the host's library has none.
extern "C" int max(int a, int b) { return a > b ? a : b; }
extern "C" int min(int a, int b) { return a < b ? a : b; }
