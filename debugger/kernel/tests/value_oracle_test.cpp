// The evaluator against the program's own printf on the simulated chip: a
// C program compiled by the kit prints globals, structure members, array
// elements, bit-fields, floats, far data, arguments and locals, and stops
// at a breakpoint in checkpoint() reached with go; at each stop `eval` of
// the same expressions in the caller's frame must print the same values.
// On the HCS12X the data sit at global addresses: near data in the fixed
// RAM pages, far data behind RPAGE, code of @far functions behind PPAGE.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>

#include "debugger/kernel/command_files.h"
#include "debugger/kernel/debug_searches.h"
#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/frames.h"
#include "debugger/kernel/kernel.h"
#include "debugger/kernel/program_lookups.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/testing/headless_services.h"
#include "debugger/kernel/testing/sim_target_layer.h"
#include "debugger/kernel/tests/load_fixture.h"

namespace {

const std::string kValues = std::string(VT_SOURCE_DIR) + "/debugger/kernel/tests/programs/values.c";

class ValueOracle : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        kernel = std::make_unique<SimKernel>(GetParam() == 3);
        kernel->chip.sci_output = [this](uint8_t b) { printed += static_cast<char>(b); };
    }
    void TearDown() override { kernel.reset(); }
    std::string run(const std::string& line)
    {
        size_t before = kernel->frame.output.size();
        RunCommandLine(line.c_str(), 1);
        return kernel->frame.output.substr(before);
    }
    // Runs to the next stop at checkpoint() with go, and selects the
    // caller's frame.
    void go_to_checkpoint(const std::string& caller)
    {
        std::string out = run("go");
        ASSERT_EQ(SelectedFrame(0)->function->name, "checkpoint") << out << printed;
        run("move /u");
        ASSERT_EQ(SelectedFrame(0)->function->name, caller) << out;
    }
    // The printed lines not yet compared: eval each with its letter.
    void compare_printed()
    {
        std::istringstream lines(printed.substr(compared));
        compared = printed.size();
        static const std::regex row(R"(^(\S) (.*)=(.*)$)");
        std::smatch m;
        for (std::string line; std::getline(lines, line);) {
            ASSERT_TRUE(std::regex_match(line, m, row)) << line;
            const std::string letter = m[1], expression = m[2], want = m[3];
            SCOPED_TRACE(line);
            std::string command = "eval " + (letter == "-" || letter == "f" ? "" : "/" + letter + " ") + expression;
            std::string out = run(command);
            if (letter == "s") {  // an array: only its value
                EXPECT_EQ(out, "\"" + want + "\"\n");  // eval shows s as S
                ++checked;
                continue;
            }
            const std::string prefix = "    " + expression + " = ";
            ASSERT_EQ(out.compare(0, prefix.size(), prefix), 0) << out;
            std::string got = out.substr(prefix.size());
            if (!got.empty() && got.back() == '\n')
                got.pop_back();
            if (letter == "f") {
                double a = std::stod(got), b = std::stod(want);
                EXPECT_LE(std::fabs(a - b), 1e-9 * std::fabs(b)) << got;
            } else {
                EXPECT_EQ(got, want);
            }
            ++checked;
        }
    }

    std::unique_ptr<SimKernel> kernel;
    std::string printed;
    size_t compared = 0;
    int checked = 0;
};

TEST_P(ValueOracle, EvalAgreesWithThePrograms)
{
    const load_test::Built& built = [] (int type) -> const load_test::Built& {
        static std::map<int, load_test::Built> programs;
        auto it = programs.find(type);
        if (it == programs.end())
            it = programs.emplace(type, load_test::build(kValues, test_support::process_scratch_directory("vt-values"),
                                                         type)).first;
        return it->second;
    }(GetParam());
    ASSERT_FALSE(built.program.empty()) << built.log;
    std::string out = run("load " + built.program);
    ASSERT_TRUE(kernel->frame.errorBoxes.empty()) << out;
    ASSERT_TRUE(kernel->frame.exitCodes.empty()) << out;
    // From reset, as the chip starts, to the first stop: checkpoint
    // called from probe, called from main.
    run("zero");
    run("break checkpoint():30");  // its ++calls
    go_to_checkpoint("probe");
    compare_printed();
    EXPECT_GE(checked, 25);
    EXPECT_EQ(run("stack"), "checkpoint()\nprobe(first=7,second=100000,third=113)\nmain()\n");
    std::string lines = run("frame");
    EXPECT_NE(lines.find("| main():"), std::string::npos) << lines;
    EXPECT_NE(lines.find("probe(7, 100000L, 'q');"), std::string::npos) << lines;
    // Values the program did not print: a slice, a string, a structure.
    EXPECT_EQ(run("eval table[1#3]"), "    table[1#3] = {-20, 30, -40}\n");
    EXPECT_EQ(run("eval /S text"), "\"hello\"\n");
    EXPECT_EQ(run("eval path[0]"), "{x=1, y=2}\n");
    EXPECT_EQ(run("eval rec.at"), "{x=3, y=-4}\n");

    // The second stop: called from leaf, whose first argument stays in D.
    go_to_checkpoint("leaf");
    compare_printed();
    EXPECT_EQ(run("eval kept"), "    kept = 99\n");
}

INSTANTIATE_TEST_SUITE_P(Chips, ValueOracle, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param == 3 ? "HCS12X" : "HCS12"; });

}  // namespace
