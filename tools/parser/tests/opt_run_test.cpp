// Programs that the narrowing pass, loop unrolling, the switch rules and
// inline expansion rewrite, compiled by the whole kit and run on the simulated chips: each
// run_programs/X.c must print X.expected and end with status 0, with the
// optimiser on and off and with the parser's optional passes off.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/e2e_run.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

struct Program {
    const char* name;
    std::vector<std::string> parser_options;  // its own, before the variant's
};
const Program kPrograms[] = {
    {"narrowing", {}}, {"unrolling", {}}, {"char_switch", {}}, {"inline_calls", {"-c99"}}, {"byte_masks", {}}, {"long_index", {}}, {"pointer_fields", {}}, {"compare_chars", {}},
    {"shift_widening", {}}, {"unrolled_bodies", {}}, {"local_externs", {}}, {"loop_entry_effects", {}},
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
            test_support::ScratchDir work("vpm12-run");
            e2e::BuildOptions options;
            options.type = v.type;
            options.optimise = v.optimise;
            options.parser_options = program.parser_options;
            options.parser_options.insert(options.parser_options.end(), v.parser_options.begin(),
                                          v.parser_options.end());
            e2e::RunResult r = e2e::compile_link_run(kit, folder + name + ".c", work.path().string(), options);
            std::string label = name + " type " + std::to_string(v.type) + (v.optimise ? " on" : " off") +
                                (v.parser_options.empty() ? "" : " passes off");
            EXPECT_EQ(r.failed_stage, "") << label << "\n" << r.log;
            EXPECT_EQ(r.status, 0) << label << "\n" << r.log;
            EXPECT_EQ(r.out, expected) << label;
        }
    }
}

// A name declared extern inside a function and defined later in the unit is
// the unit's own: the assembly makes it public once and never refers to it
// as an external as well.
TEST(RunPrograms, LocalExternsOfLaterDefinitionsAreOnlyDefined) {
    e2e::Kit kit = e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR);
    test_support::ScratchDir scratch("vpm12-run-local-externs");
    const fs::path& work = scratch.path();
    e2e::BuildOptions options;
    options.driver_options = {"-s"};
    // The assembly text is written beside the source: compile a copy in the
    // scratch directory.
    std::string source = e2e::read_file(std::string(VT_SOURCE_DIR) + "/tools/parser/tests/run_programs/local_externs.c");
    const std::string relative = "\"../../../../tests/e2e/programs/check.h\"";
    ASSERT_NE(source.find(relative), std::string::npos);
    source.replace(source.find(relative), relative.size(),
                   "\"" + std::string(VT_SOURCE_DIR) + "/tests/e2e/programs/check.h\"");
    ASSERT_TRUE(scratch.write("local_externs.c", source));
    std::string log;
    int status = e2e::compile_only(kit, (work / "local_externs.c").string(), work.string(), options, &log);
    ASSERT_EQ(status, 0) << log;
    std::string text = e2e::read_file((work / "local_externs.s").string());
    ASSERT_FALSE(text.empty()) << log;
    for (const char* name : {"_q", "_twice", "_pr", "_make", "_big"}) {
        std::string defined = std::string("\txdef\t") + name + "\n";
        std::string referenced = std::string("\txref\t") + name + "\n";
        size_t first = text.find(defined);
        EXPECT_NE(first, std::string::npos) << name << "\n" << text;
        EXPECT_EQ(text.find(defined, first + 1), std::string::npos) << name;
        EXPECT_EQ(text.find(referenced), std::string::npos) << name << "\n" << text;
    }
}

}  // namespace
