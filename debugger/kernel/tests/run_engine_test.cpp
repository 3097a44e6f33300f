// The run and step engine and the events on the simulated chip: a C
// program compiled by the kit is stepped line by line against the trail
// of lines it records itself, run to breakpoints with counts and command
// texts, and watched; after every sequence the code bytes equal the loaded
// image (the planted bgnd opcodes never show and never stay behind).
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <sstream>
#include <vector>

#include "debugger/kernel/command_table.h"
#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/events.h"
#include "debugger/kernel/frames.h"
#include "debugger/kernel/kernel.h"
#include "debugger/kernel/monitors.h"
#include "debugger/kernel/program_commands.h"
#include "debugger/kernel/program_lookups.h"
#include "debugger/kernel/run_commands.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/kernel/testing/sim_target_layer.h"
#include "debugger/kernel/tests/load_fixture.h"
#include "tests/support/scratch_dir.h"

namespace {

const std::string kStepping = std::string(VT_SOURCE_DIR) + "/debugger/kernel/tests/transcripts/stepping.c";

const load_test::Built& stepping_program()
{
    static const load_test::Built built =
        load_test::build(kStepping, test_support::process_scratch_directory("vt-stepping"), 2);
    return built;
}

class RunEngine : public ::testing::Test {
public:
    void SetUp() override
    {
        kernel = std::make_unique<SimKernel>(false);
        const load_test::Built& built = stepping_program();
        ASSERT_FALSE(built.program.empty()) << built.log;
        std::string out = run("load " + built.program);
        ASSERT_TRUE(kernel->frame.exitCodes.empty()) << out;
        // The code as loaded, for the bgnd invariant.
        for (SourceFileRecord* f = Tables().files; f != nullptr; f = f->next)
            for (FunctionRecord* fn = f->functions; fn != nullptr; fn = fn->next)
                if (fn->startNode != nullptr && fn->endNode != nullptr)
                    for (uint32_t a = fn->startNode->address; a <= fn->endNode->address; ++a)
                        image[a] = kernel->chip.read_paged(a);
        ASSERT_FALSE(image.empty());
    }
    void TearDown() override { kernel.reset(); }
    // The output of a command line, the program's directory dropped from
    // its file names.
    std::string run(const std::string& line)
    {
        size_t before = kernel->frame.output.size();
        RunCommandLine(line.c_str(), 1);
        std::string out = kernel->frame.output.substr(before);
        const std::string dir = kStepping.substr(0, kStepping.rfind('/') + 1);
        for (size_t at; (at = out.find(dir)) != std::string::npos;)
            out.erase(at, dir.size());
        return out;
    }
    int global(const std::string& name, int index = 0)
    {
        uint32_t address = 0;
        EXPECT_EQ(getsymbolvalue(name.c_str(), &address), 1) << name;
        return static_cast<int16_t>(ReadTargetWord(address + static_cast<uint32_t>(index) * 2));
    }
    uint32_t line() { return SelectedFrame(0) != nullptr ? SelectedFrame(0)->line : 0; }
    static FunctionRecord* function_record(const std::string& name) { return FindFunctionByName(name, nullptr); }
    std::string function()
    {
        FunctionFrame* f = SelectedFrame(0);
        return f != nullptr && f->function != nullptr ? f->function->name : "";
    }
    // No read shows a planted byte; with the table emptied the target's
    // own bytes are the image's.
    void expect_image_intact()
    {
        for (auto [address, byte] : image) {
            bool ok = false;
            ASSERT_EQ(ReadTargetByte(address, &ok), byte) << std::hex << address;
        }
        kernel->target.RemoveTargetBreakpoints();
        for (auto [address, byte] : image)
            ASSERT_EQ(kernel->chip.read_paged(address), byte) << std::hex << address;
    }

    std::unique_ptr<SimKernel> kernel;
    std::map<uint32_t, uint8_t> image;
};

// The lines a step stops at, outside the functions' first lines (the
// start of a called function is a stop of its own), until the program
// left main.
std::vector<int> step_to_the_end(RunEngine& t, const std::string& command)
{
    std::vector<int> lines;
    for (int i = 0; i < 200 && !StopRequested(); ++i) {
        t.run(command);
        FunctionFrame* f = SelectedFrame(0);
        if (f == nullptr || f->function == nullptr)
            break;
        if (f->line != f->function->firstLine)
            lines.push_back(static_cast<int>(f->line));
    }
    return lines;
}

std::vector<int> trail(RunEngine& t)
{
    std::vector<int> seen;
    for (int i = 0; i < t.global("_count"); ++i)
        seen.push_back(t.global("_seen", i));
    return seen;
}

TEST_F(RunEngine, StepVisitsTheLinesOfTheProgramsTrail)
{
    std::vector<int> lines = step_to_the_end(*this, "step");
    ASSERT_EQ(global("_count"), 19);
    EXPECT_EQ(lines, trail(*this));
    EXPECT_TRUE(kernel->frame.errorBoxes.empty());
    expect_image_intact();
}

TEST_F(RunEngine, OstepStepsOverTheCallsTheTrailShowsAndFinishReturnsToTheCaller)
{
    // ostep: main's lines only, each in its order.
    run("step");
    std::vector<int> lines = step_to_the_end(*this, "ostep");
    std::vector<int> in_main;
    for (int l : trail(*this))
        if (l >= 15)
            in_main.push_back(l);
    EXPECT_EQ(lines, in_main);

    // finish from the first line of square: the caller's next line, and
    // square ran to its end.
    run("zero");
    run("break square():11");
    run("go");
    ASSERT_EQ(function(), "square");
    EXPECT_EQ(line(), 11u);
    run("del *");
    run("finish");
    EXPECT_EQ(function(), "main");
    EXPECT_EQ(line(), 20u);
    EXPECT_EQ(trail(*this).back(), 12);
    expect_image_intact();
}

TEST_F(RunEngine, StepWithACountStopsAfterThatManyPositions)
{
    run("step 3");
    EXPECT_EQ(function(), "main");
    EXPECT_EQ(line(), 18u);  // main's start, 17, 18
    EXPECT_EQ(RunFlags().stepsDone, 3);
    run("step 2");
    EXPECT_EQ(function(), "square");  // the start of square counts as one
    EXPECT_EQ(trail(*this), (std::vector<int>{17, 18, 19}));
}

TEST_F(RunEngine, ABreakpointWithACountStopsOnItsPassAndCountsAgain)
{
    EXPECT_EQ(run("break /C:3 main():19"), "(1)   stepping.c main():19  {} (user) (count = 3, left = 3) (on)\n");
    run("break main():20");
    run("go");
    EXPECT_EQ(line(), 20u);  // the first pass of line 19 counted
    EXPECT_EQ(run("break"), "(1)    stepping.c main():19  {} (user) (count = 3, left = 2) (on)\n"
                            "(2)    stepping.c main():20  {} (user) (count = 1, left = 1) (on)\n");
    run("del 2");
    run("go");
    EXPECT_EQ(line(), 19u);
    EXPECT_EQ(run("eval i"), "    i = 2\n");  // the third pass
    EXPECT_EQ(run("break"), "(1)    stepping.c main():19  {} (user) (count = 3, left = 3) (on)\n");
    // The hit of another event; line 19 has no pass left after it.
    run("break /C:1 main():20");
    EXPECT_EQ(run("break"), "(1)    stepping.c main():19  {} (user) (count = 3, left = 3) (on)\n"
                            "(2)    stepping.c main():20  {} (user) (count = 1, left = 1) (on)\n");
    run("go");
    EXPECT_EQ(line(), 20u);
    run("del 2");
    run("go");
    EXPECT_EQ(global("_count"), 19);  // ran to the end
    expect_image_intact();
}

TEST_F(RunEngine, CommandTextsRunAtEachHitAndGoInsideThemResumes)
{
    run("watch main():20 {eval i}");
    run("break main():22 {eval total; go}");
    run("break main():23");
    std::string out = run("go");
    EXPECT_EQ(out, "    i = 0\n    i = 1\n    i = 2\n***** breakpoint stepping.c main():22\n    total = 8\n"
                   "***** breakpoint stepping.c main():23\n");
    EXPECT_EQ(line(), 23u);
    EXPECT_EQ(Events().front().hits, 3u);
    expect_image_intact();
}

TEST_F(RunEngine, ADestinationLeavesNoEventBehind)
{
    run("go main():22");
    EXPECT_EQ(line(), 22u);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(run("go nofile.c:3"), "[Error] nofile.c: file not found\n");
    EXPECT_EQ(run("go main():99"), "[Error] main():99: line not found\n");
    EXPECT_EQ(line(), 22u);  // no run
    run("go @0x4000");  // never reached: removed after the run
    EXPECT_TRUE(Events().empty());
    expect_image_intact();
    // A symbols-only load over planted breakpoints leaves the code as it was.
    run("zero");
    run("break main():19, main():22");
    run("go");
    ASSERT_EQ(kernel->target.breakpoints().size(), 2u);  // 22 is planted
    run("load /S " + stepping_program().program);
    for (auto [address, byte] : image)
        ASSERT_EQ(kernel->chip.read_paged(address), byte) << std::hex << address;
}

TEST_F(RunEngine, AWriteDataBreakStopsAtTheStoreThatChangesTheVariable)
{
    EXPECT_EQ(run("dbreak /t:w changed"), "(1)   changed (write)   {} (user) (count = 1, left = 1) (on)\n");
    std::string out = run("go");
    EXPECT_EQ(out, "***** breakpoint: changed (write) \n");
    EXPECT_EQ(global("_changed"), 8);
    EXPECT_EQ(trail(*this).back(), 22);  // the line that stores it
    EXPECT_EQ(function(), "main");
    // A local cannot be watched.
    run("del *");
    run("zero");
    run("go main():19");
    EXPECT_EQ(run("dbreak i"), "[Error] Illegal argument for Variable break (dynamic allocation)\n");
    EXPECT_TRUE(Events().empty());
}

TEST_F(RunEngine, EscapeEndsTheRunAndIstepOpensTheDisassembly)
{
    run("break main():23");
    kernel->views.stopAtPoll = kernel->views.polls + 3;  // the command's own poll, then two in the run
    kernel->target.pollInterval = 8;
    kernel->frame.leftStatus.clear();
    run("go");
    EXPECT_NE(line(), 23u);  // stopped before it
    EXPECT_EQ(kernel->frame.leftStatus.back(), "Command");
    kernel->views.stopAtPoll = 0;
    kernel->frame.windows.disassemblyWindowShown = false;
    const uint32_t pc = ReadPagedPC();
    run("istep");
    EXPECT_NE(ReadPagedPC(), pc);
    EXPECT_TRUE(kernel->frame.windows.disassemblyWindowShown);
    expect_image_intact();
}

TEST_F(RunEngine, EventsTakeTheLowestFreeNumberAndAnUpdateKeepsIt)
{
    EXPECT_EQ(run("break"), "[Error] no breakpoint\n");
    run("break main():17, main():18");
    run("watch main():20");
    run("del 2");
    EXPECT_EQ(run("break main():22"), "(2)   stepping.c main():22  {} (user) (count = 1, left = 1) (on)\n");
    // The same line again: count and command text change, the number stays.
    EXPECT_EQ(run("break /C:4 main():22 {eval i}"),
              " stepping.c main():22  {eval i} (user) (count = 4, left = 4) (on)\n");
    run("break /i main():23");
    EXPECT_EQ(run("break"), "(1)    stepping.c main():17  {} (user) (count = 1, left = 1) (on)\n"
                            "(2)    stepping.c main():22  {eval i} (user) (count = 4, left = 4) (on)\n"
                            "(4)    stepping.c main():23  {} (user) (count = 1, left = 1) (off)\n");
    EXPECT_EQ(run("watch"), "(3)    stepping.c main():20  {} (user) (count = 1, left = 1) (on)\n");
    run("break /S *");
    run("break /A 1, 4");
    EXPECT_EQ(run("break"), "(1)    stepping.c main():17  {} (user) (count = 1, left = 1) (on)\n"
                            "(2)    stepping.c main():22  {eval i} (user) (count = 4, left = 4) (off)\n"
                            "(4)    stepping.c main():23  {} (user) (count = 1, left = 1) (on)\n");
    // /E: a function's first line only; without it, all its lines.
    EXPECT_EQ(run("break /E main()"), "(5)   stepping.c main():15  {} (user) (count = 1, left = 1) (on)\n");
    EXPECT_EQ(run("watch square"), "(6)   stepping.c square():9:13  {} (user) (count = 1, left = 1) (on)\n");
    // Errors: each creates nothing.
    const struct {
        const char* line;
        const char* out;
    } errors[] = {
        {"break main():99", "[Error] main():99: line not found\n"},
        {"break nofile.c:3", "[Error] nofile.c: file not found\n"},
        {"break nothing()", "[Error] nothing(): function not found\n"},
        {"break main():16", "[Error] stepping.c:16: no code at that location\n"},
        {"break 12", "[Error] Missing File/function specification for Breakpoint\n"},  // no frame
        {"break nothing", "[Error] variable can't be accessed: nothing\n"},
        {"break (3 + 4)", "[Error] illegal breakpoint: (3 + 4)\n"},
        {"break /C main()", "[Error] Wrong option C main()\n"},
        {"break /q main()", "[Error] Unknown Option q main()\n"},
        {"break /A x", "[Error] incorrect argumentfor:  Break/Watch activate \n"},
        {"del 9", "[Error] breakpoint not found\n"},
        {"del main():21", "Unknown Code Event: main():21\n"},
        {"del @0x4321", "Unknown Absolute Event: @0x4321\n"},
        {"dbreak nothing", "[Error] Incorrect argument for Variable break\n"},
        {"deact nothing()", "nothing(): function not found\n"},
        {"activ", "Missing function for activate \n"},
    };
    const size_t count = Events().size();
    for (const auto& e : errors)
        EXPECT_EQ(run(e.line), e.out) << e.line;
    EXPECT_EQ(Events().size(), count);
    EXPECT_EQ(run("del 5, main():17, @0x4000"), "Unknown Absolute Event: @0x4000\n");
    EXPECT_EQ(run("del 6"), "");
    EXPECT_EQ(Events().size(), 3u);
    run("del *");
    EXPECT_EQ(run("del *"), "[Error] no breakpoint\n");
}

// Every change of the events shows the count of the enabled code events
// (the data events beside it), whichever command or window made it.
TEST_F(RunEngine, EveryChangeOfTheEventsShowsTheActiveCodeEventCount)
{
    const struct {
        const char* line;
        std::pair<int, int> shown;
    } steps[] = {
        {"break main():17", {1, 0}},
        {"break main():18", {2, 0}},
        {"dbreak /t:w changed", {2, 1}},
        {"break /S 1", {1, 1}},
        {"break /A 1", {2, 1}},
        {"watch square():11", {3, 1}},
        {"del 2", {2, 1}},
        {"del *", {0, 0}},
    };
    for (const auto& s : steps) {
        kernel->target.eventCounts.clear();
        run(s.line);
        ASSERT_FALSE(kernel->target.eventCounts.empty()) << s.line;
        EXPECT_EQ(kernel->target.eventCounts.back(), s.shown) << s.line;
    }
}

TEST_F(RunEngine, WriteThenInputRestoresEveryEventWithItsCount)
{
    run("break /C:3 main():19");
    run("watch /C:2 main():20 {eval i; eval total}");
    run("break square():11:12");
    run("break @0x4000");
    run("dbreak /t:w changed");
    run("dwatch /C:2 total");
    run("watch changed");
    run("break /S 3");
    const std::string before = run("break") + run("watch");
    test_support::ScratchDir dir("vt-events");
    run("write /E " + dir.file("events.cmd"));
    // Each line makes its event again: the count, the accesses of a data
    // event, a suspended event suspended.
    EXPECT_EQ(dir.read("events.cmd"), "break /C:3 main():19\n"
                                      "watch /C:2 main():20 {eval i; eval total}\n"
                                      "break /I square():11:12\n"
                                      "break @0x4000   \n"
                                      "dbreak /T:W changed\n"
                                      "dwatch /C:2 total\n"
                                      "watch changed\n");
    run("del *");
    run("input " + dir.file("events.cmd"));
    EXPECT_EQ(run("break") + run("watch"), before);
}

TEST_F(RunEngine, DeactivatedFunctionsRunAtFullSpeedAndFramesOnTheStackStayActive)
{
    run("go main():19");
    EXPECT_EQ(run("deact *"), "main(): function in stack frame\n");
    EXPECT_EQ(function_record("square")->active, 0);
    EXPECT_EQ(function_record("main")->active, 1);
    run("step");
    EXPECT_EQ(function(), "main");
    EXPECT_EQ(line(), 20u);  // square ran without a stop
    run("activ square()");
    run("step; step; step");  // 18, 19, square
    EXPECT_EQ(function(), "square");
    EXPECT_EQ(run("deact square()"), "square(): function in stack frame\n");
    run("finish");
    EXPECT_EQ(function(), "main");
    // A stop inside an inactive function, reached through an event, is
    // accepted with its frame.
    EXPECT_EQ(run("deact square()"), "");
    run("break square():12");
    run("go");
    EXPECT_EQ(function(), "square");
    EXPECT_EQ(line(), 12u);
    expect_image_intact();
}

TEST_F(RunEngine, AReloadKeepsTheUserEventsAndMonitorsThatStillResolve)
{
    run("break /C:5 main():19 {eval i}");
    run("break /S 1");
    run("watch main():20");
    run("monit /x total, count");
    run("go main():22");  // an internal destination, removed at its hit
    run("break main():23");
    run("del 2");
    run("dwatch /T:R /C:2 total");
    const std::string events = run("break") + run("watch");
    ASSERT_EQ(events, "(1)    stepping.c main():19  {eval i} (user) (count = 5, left = 5) (off)\n"
                      "(3)    stepping.c main():23  {} (user) (count = 1, left = 1) (on)\n"
                      "(2)    total (read)   {} (user) (count = 2, left = 2) (on)\n");
    ReloadProgram(stepping_program().program);
    // Re-created in order under the lowest free numbers, a data-access
    // event as one of the same accesses.
    EXPECT_EQ(run("break") + run("watch"),
              "(1)    stepping.c main():19  {eval i} (user) (count = 5, left = 5) (off)\n"
              "(3)    stepping.c main():23  {} (user) (count = 1, left = 1) (on)\n"
              "(2)    total (read)   {} (user) (count = 2, left = 2) (on)\n");
    ASSERT_EQ(::Monitors().size(), 2u);
    EXPECT_EQ(::Monitors().front().text, "total");
    EXPECT_EQ(::Monitors().front().format, 'x');
    EXPECT_EQ(::Monitors().back().text, "count");
    run("go");
    EXPECT_EQ(line(), 23u);
    expect_image_intact();
}

// Random sequences of break, go, step and delete (a fixed seed): after
// each command no read shows a planted byte, and at the end, with the
// table emptied, the code is the loaded image byte for byte.
TEST_F(RunEngine, NoSequenceOfRunsAndEventsLeavesAPlantedByteBehind)
{
    std::mt19937 random(12);
    const char* commands[] = {"go", "step", "istep", "ostep", "finish", "del *", "zero", "break /S *", "break /A *"};
    for (int i = 0; i < 150; ++i) {
        const unsigned pick = random() % 12;
        std::string line;
        if (pick < 9)
            line = commands[pick];
        else if (pick == 9)
            line = "break main():" + std::to_string(17 + random() % 7);
        else if (pick == 10)
            line = "watch square():" + std::to_string(11 + random() % 2);
        else
            line = "del " + std::to_string(1 + random() % 4);
        SCOPED_TRACE(line);
        run(line);
        for (auto [address, byte] : image)
            ASSERT_EQ(ReadTargetByte(address), byte) << std::hex << address;
    }
    expect_image_intact();
}

TEST_F(RunEngine, TheStatusBarCountsThePassesOfAStepWithACount)
{
    kernel->frame.leftStatus.clear();
    run("step 3");
    std::vector<std::string> passes;
    for (const std::string& t : kernel->frame.leftStatus)
        if (t.rfind(" Stepping:", 0) == 0)
            passes.push_back(t);
    EXPECT_EQ(passes, (std::vector<std::string>{" Stepping: 1 out of 3 ", " Stepping: 2 out of 3 ",
                                                " Stepping: 3 out of 3 "}));
    EXPECT_EQ(kernel->frame.leftStatus.back(), "Command");
    // ostep never shows " out of ".
    kernel->frame.leftStatus.clear();
    run("ostep");
    for (const std::string& t : kernel->frame.leftStatus)
        EXPECT_EQ(t.find(" out of "), std::string::npos) << t;
    // go with a number: that many halts (here at a watch, which stops
    // nothing itself).
    run("watch main():20 {eval i}");
    EXPECT_EQ(run("go 2"), "    i = 0\n    i = 1\n");
    EXPECT_EQ(line(), 20u);
    EXPECT_EQ(Events().front().hits, 2u);
}

TEST_F(RunEngine, ASymbolDestinationLeavesItsUserEventAndWithoutAProgramStepIsAnInstruction)
{
    EXPECT_EQ(run("go _square"), "(1)   at: _square (0x403f)  {} (user) (count = 1, left = 1) (on)\n"
                                 "***** breakpoint at absolute address: 0x403f   \n");
    EXPECT_EQ(Events().size(), 1u);
    EXPECT_EQ(ReadPagedPC(), 0x403Fu);
    expect_image_intact();

    // No program: step is istep, and the disassembly window opens.
    ResetKernel();
    kernel->frame.windows.disassemblyWindowShown = false;
    SetPagedPC(0x4000);
    run("step");
    EXPECT_NE(ReadPagedPC(), 0x4000u);
    EXPECT_TRUE(kernel->frame.windows.disassemblyWindowShown);
}

// What a command line printed.
std::string run_engine_output(SimKernel& kernel, const std::string& line)
{
    size_t before = kernel.frame.output.size();
    RunCommandLine(line.c_str(), 1);
    return kernel.frame.output.substr(before);
}

// The last case's break makes no code: the return after the switch owns
// its address, so a breakpoint on the return's line is planted and hit,
// on both chips.
TEST(RunEngineLines, TheReturnAfterASwitchTakesABreakpoint)
{
    const std::string source = std::string(VT_SOURCE_DIR) + "/debugger/kernel/tests/transcripts/switch_return.c";
    for (int type : {2, 3}) {
        SCOPED_TRACE(type);
        const load_test::Built built = load_test::build(
            source, test_support::process_scratch_directory("vt-switch-return-" + std::to_string(type)), type);
        ASSERT_FALSE(built.program.empty()) << built.log;
        SimKernel kernel(type == 3);
        auto run = [&](const std::string& line) { return run_engine_output(kernel, line); };
        run("load " + built.program);
        const std::string planted = run("break pick():9");
        EXPECT_EQ(planted.find("no code"), std::string::npos) << planted;
        run("go");
        ASSERT_NE(SelectedFrame(0), nullptr);
        EXPECT_EQ(SelectedFrame(0)->line, 9u);
        EXPECT_EQ(run("eval k"), "    k = 2\n");
        run("go");
        ASSERT_NE(SelectedFrame(0), nullptr);
        EXPECT_EQ(SelectedFrame(0)->line, 9u);
        EXPECT_EQ(run("eval k"), "    k = 1\n");
    }
}

// Statements that make no code (break, continue, goto and its label, an
// empty statement, empty branches, declarations without a value, the ends
// of loops and functions) leave the address after them to the statement
// whose code is there: stepping through the program stops at the lines it
// records as it runs, in their order, and at the jumps its source marks,
// and each of them takes a breakpoint; on both chips, with the optimiser
// and without.
TEST(RunEngineLines, StatementsWithoutCodeLeaveTheirAddressToTheNext)
{
    const std::string source = std::string(VT_SOURCE_DIR) + "/debugger/kernel/tests/programs/nocode.c";
    std::set<int> jumps;
    std::istringstream lines(test_support::read_file(source));
    int number = 0;
    for (std::string text; std::getline(lines, text);)
        if (++number, text.find("/* jump */") != std::string::npos)
            jumps.insert(number);
    ASSERT_EQ(jumps.size(), 3u);
    for (int type : {2, 3})
        for (bool optimise : {true, false}) {
            SCOPED_TRACE(std::to_string(type) + (optimise ? "" : " -no"));
            const load_test::Built built =
                load_test::build(source, test_support::process_scratch_directory("vt-nocode"), type, optimise);
            ASSERT_FALSE(built.program.empty()) << built.log;
            SimKernel kernel(type == 3);
            auto run = [&](const std::string& line) { return run_engine_output(kernel, line); };
            run("load " + built.program);
            std::vector<int> stops;
            for (int i = 0; i < 400 && !StopRequested(); ++i) {
                run("step");
                FunctionFrame* f = SelectedFrame(0);
                if (f == nullptr || f->function == nullptr)
                    break;
                if (f->line != f->function->firstLine)
                    stops.push_back(static_cast<int>(f->line));
            }
            std::set<int> jumped;
            for (size_t i = 0; i < stops.size();)
                if (jumps.count(stops[i])) {
                    jumped.insert(stops[i]);
                    stops.erase(stops.begin() + static_cast<long>(i));
                } else {
                    ++i;
                }
            EXPECT_EQ(jumped, jumps);
            std::vector<int> seen;
            const int count = std::stoi(run("eval count").substr(12));
            for (int i = 0; i < count; ++i) {
                const std::string value = run("eval seen[" + std::to_string(i) + "]");
                seen.push_back(std::stoi(value.substr(value.find('=') + 1)));
            }
            ASSERT_GT(count, 60);
            auto text = [](const std::vector<int>& lines) {
                std::string t;
                for (int l : lines)
                    t += " " + std::to_string(l);
                return t;
            };
            EXPECT_EQ(text(stops), text(seen));
            jumped.insert(seen.begin(), seen.end());
            for (int line : jumped) {
                const std::string planted = run("break nocode.c:" + std::to_string(line));
                EXPECT_EQ(planted.find("#error"), std::string::npos) << planted;
            }
        }
}

// The rows of the run commands: one per command word, in the order of
// their handlers, with the cells that tell the commands apart.
TEST(RunCommands, EachRowIsTheRowOfItsCommandWord)
{
    const CommandHandler handlers[] = {HandleGoCommand,    HandleTgoCommand,   HandleTigoCommand,
                                       HandleStepCommand,  HandleIstepCommand, HandleMstepCommand,
                                       HandleOstepCommand, HandleFinishCommand};
    std::span<const RunCommandRow> rows = RunCommandTable();
    ASSERT_EQ(rows.size(), 8u);
    std::string free_running, stepping, kept, boundary;
    for (size_t i = 0; i < rows.size(); ++i) {
        const CommandTableEntry* entry = FindCommand(rows[i].name);
        ASSERT_NE(entry, nullptr) << rows[i].name;
        EXPECT_EQ(entry->handler, handlers[i]) << rows[i].name;
        free_running += std::to_string(rows[i].freeRunning);
        stepping += std::to_string(rows[i].stepping);
        kept += rows[i].keptInsideRun ? "k" : "-";
        boundary += rows[i].over == RunSetting::Boundary ? "b" : "-";
    }
    EXPECT_EQ(free_running, "11100000");
    EXPECT_EQ(stepping, "00011111");
    EXPECT_EQ(kept, "k--kkk--");
    EXPECT_EQ(boundary, "------bb");
    EXPECT_EQ(rows[7].levels, RunSetting::On);          // finish leaves one level
    EXPECT_EQ(rows[3].instructionStep, RunSetting::NoDebugList);  // step without debug information
    EXPECT_EQ(rows[2].secondTrace, 1);
    EXPECT_EQ(rows[5].maskedStep, 1);
}

// A step that starts in an inactive function activates it for the time
// of its frame; the table is planted again after every change of events.
TEST_F(RunEngine, AStepInAnInactiveFunctionActivatesItUntilItsFrameIsLeft)
{
    run("deact square()");
    run("break square():11");
    run("go");
    auto addresses = [this] {
        std::vector<uint32_t> a;
        for (const auto& e : kernel->target.breakpoints())
            a.push_back(e.address);
        return a;
    };
    // A free run plants the events only.
    EXPECT_EQ(addresses().size(), 1u);
    ASSERT_EQ(function(), "square");
    run("step");
    EXPECT_EQ(kernel->frame.warnings, std::vector<std::string>{"square() is now ACTIVE !!\n"});
    EXPECT_EQ(line(), 12u);
    EXPECT_GT(addresses().size(), 1u);  // stepping plants the starts, entries, quits and lines too
    run("step");
    EXPECT_EQ(function(), "main");
    EXPECT_EQ(line(), 20u);
    EXPECT_EQ(kernel->frame.warnings.back(), "square() is now DEACTIVATED !!");
    EXPECT_EQ(function_record("square")->active, 0);
    run("del *");
    run("go");
    EXPECT_TRUE(addresses().empty());
    expect_image_intact();
}

}  // namespace
