// Programs compiled with the debug tables on (-x, -xx) by the whole kit and
// run on the simulated chips: the tables must assemble and link beside the
// code and leave the program's results as they are without them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/e2e_run.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(DebugRun, ProgramsWithDebugTablesKeepTheirResults) {
    e2e::Kit kit = e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR);
    if (!fs::exists(kit.bin + "/vsim") || !fs::exists(kit.lib + "/hcs12.lkf"))
        GTEST_SKIP() << "the simulator or the run-time library is not built";
    struct Variant {
        int type;
        bool optimise;
        std::vector<std::string> parser_options;
    } variants[] = {
        {2, true, {"-x"}},
        {2, false, {"-xx"}},
        {3, true, {"-x", "-xp"}},
    };
    const std::string folder = std::string(VT_SOURCE_DIR) + "/tools/parser/tests/debug_programs/";
    const std::string expected = e2e::read_file(folder + "described.expected");
    for (const Variant& v : variants) {
        test_support::ScratchDir work("vpm12-debug-run");
        e2e::BuildOptions options;
        options.type = v.type;
        options.optimise = v.optimise;
        options.parser_options = v.parser_options;
        e2e::RunResult r = e2e::compile_link_run(kit, folder + "described.c", work.path().string(), options);
        std::string label = "type " + std::to_string(v.type) + (v.optimise ? " on " : " off ") + v.parser_options[0];
        EXPECT_EQ(r.failed_stage, "") << label << "\n" << r.log;
        EXPECT_EQ(r.status, 0) << label << "\n" << r.log;
        EXPECT_EQ(r.out, expected) << label;
    }
}

}  // namespace
