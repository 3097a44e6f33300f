// Programs that the narrowing pass, loop unrolling, the switch rules and
// inline expansion rewrite, compiled by the whole kit and run on the simulated chips: each
// run_programs/X.c must print X.expected and end with status 0, with the
// optimiser on and off and with the parser's optional passes off.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/e2e_run.h"

namespace {

namespace fs = std::filesystem;

struct Program {
    const char* name;
    std::vector<std::string> parser_options;  // its own, before the variant's
};
const Program kPrograms[] = {
    {"narrowing", {}}, {"unrolling", {}}, {"char_switch", {}}, {"inline_calls", {"-c99"}}, {"byte_masks", {}}, {"long_index", {}}, {"pointer_fields", {}}, {"compare_chars", {}},
    {"shift_widening", {}}, {"unrolled_bodies", {}},
};

struct Variant {
    int type;
    bool optimise;
    std::vector<std::string> parser_options;
};

TEST(RunPrograms, NarrowedAndUnrolledCodeKeepsItsResults) {
    e2e::Kit kit = e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR);
    if (!fs::exists(kit.bin + "/vsim") || !fs::exists(kit.lib + "/hcs12.lkf"))
        GTEST_SKIP() << "the simulator or the run-time library is not built";
    const Variant variants[] = {
        {2, true, {}}, {2, false, {}}, {3, true, {}}, {2, true, {"-ns", "-nc", "-s"}},
    };
    const std::string folder = std::string(VT_SOURCE_DIR) + "/tools/parser/tests/run_programs/";
    for (const Program& program : kPrograms) {
        const std::string name = program.name;
        std::string expected = e2e::read_file(folder + name + ".expected");
        for (const Variant& v : variants) {
            fs::path work = fs::temp_directory_path() / ("vpm12-run-" + name + "-" +
                                                         std::to_string(v.type) + (v.optimise ? "o" : "n") +
                                                         std::to_string(v.parser_options.size()));
            fs::remove_all(work);
            fs::create_directories(work);
            e2e::BuildOptions options;
            options.type = v.type;
            options.optimise = v.optimise;
            options.parser_options = program.parser_options;
            options.parser_options.insert(options.parser_options.end(), v.parser_options.begin(),
                                          v.parser_options.end());
            e2e::RunResult r = e2e::compile_link_run(kit, folder + name + ".c", work.string(), options);
            std::string label = name + " type " + std::to_string(v.type) + (v.optimise ? " on" : " off") +
                                (v.parser_options.empty() ? "" : " passes off");
            EXPECT_EQ(r.failed_stage, "") << label << "\n" << r.log;
            EXPECT_EQ(r.status, 0) << label << "\n" << r.log;
            EXPECT_EQ(r.out, expected) << label;
            fs::remove_all(work);
        }
    }
}

}  // namespace
