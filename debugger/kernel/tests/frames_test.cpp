// Call frames and variable scopes: pushing at a function's start and
// inside it, recursion, the frame-ready flag that hides locals before the
// entry code, qualified names, frame selection (move), the caller lines
// (frame), leaving temporarily activated functions; and the monitor list.
#include "debugger/kernel/tests/load_fixture.h"

#include "debugger/kernel/debug_searches.h"
#include "debugger/kernel/expression.h"
#include "debugger/kernel/frames.h"
#include "debugger/kernel/monitors.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/variable_lookup.h"

namespace {

using load_test::DebugProgram;
using load_test::File;
using load_test::Function;
using load_test::LoadTest;

class Frames : public LoadTest {
protected:
    void SetUp() override
    {
        LoadTest::SetUp();
        Function main{"main", 6, 0x80000018, 2, 6};
        main.symbols = {{"m", 3, "2", 24, {}}};
        main.code = "\tnop\n\t.dline\t\"f.c:4\"\n\tnop\n";
        Function f{"f", 6, 0x80000018, 8, 14};
        f.symbols = {{"x", 7, "0", 24, {}}, {"y", 2, "2", 24, {}}, {"loc", 3, "2", 24, {}}};
        f.code = "\tpshd\n\t.dline\t\"f.c:10\"\n\tnop\n";
        File file{"f.c", {main, f}};
        file.fileScope = {{"g", 1, "$1000", 24, {}}};
        file.lineCount = 16;
        std::string source;
        for (int i = 1; i <= 16; ++i)
            source += "line " + std::to_string(i) + "\n";
        dir.write("f.c", source);
        frame.settings.searchPath = dir.path().string();
        std::string out = load(assemble("f", DebugProgram({file})));
        ASSERT_TRUE(frame.errorBoxes.empty()) << out;
        // The tests build their own frames: none from the stop at the load.
        ClearCallFrames();
        target.put(0x1000, {0x00, 0x2A});
        set_sp(0x3F00);
    }
    void set_sp(uint16_t sp)
    {
        target.registers.sp = sp;
        RefreshRegisters();
    }
    // The line node of a function after its start.
    static DebugNode* inside(const char* name)
    {
        FunctionRecord* fn = function(name);
        for (DebugNode* n = fn->startNode; n != nullptr; n = n->next)
            if (n->kind == DK_LINE && n->address != fn->startNode->address)
                return n;
        return nullptr;
    }
    static int depth()
    {
        int n = 0;
        for (FunctionFrame* f = InnermostFrame(0); f != nullptr; f = f->next)
            ++n;
        return n;
    }
    struct Result {
        int error = 0;
        uint32_t address = 0;
        int32_t value = 0;
        uint8_t storageClass = 0;
    };
    static Result value(const char* text)
    {
        Result r;
        const char* at = text;
        ValueBlock* v = xexpr(&at, &r.error, 1);
        r.address = v->address;
        r.value = v->value.integer;
        r.storageClass = v->storageClass;
        xfree(v);
        return r;
    }
};

TEST_F(Frames, PushingAtTheStartAndRecursion)
{
    FunctionRecord* f = function("f");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(variable(f, "x")->storageClass, SC_FIRSTARG);  // the prologue pushes it
    EXPECT_EQ(PushFunctionFrame(0, f->startNode, 0), 1);
    EXPECT_EQ(depth(), 1);
    FunctionFrame* top = InnermostFrame(0);
    EXPECT_EQ(top->frameBase, 0x3EFEu);  // SP less the pushed first argument
    EXPECT_EQ(top->ready, 0);
    EXPECT_EQ(top->stackKey, 0x3F00u);
    EXPECT_EQ(SelectedFrame(0), top);
    // The same entry with the same stack pointer pushes nothing.
    EXPECT_EQ(PushFunctionFrame(0, f->startNode, 0), 0);
    EXPECT_EQ(depth(), 1);
    // A recursive entry has a stack pointer of its own.
    set_sp(0x3EF0);
    EXPECT_EQ(PushFunctionFrame(0, f->startNode, 0), 1);
    EXPECT_EQ(depth(), 2);
    EXPECT_EQ(PushFunctionFrame(0, nullptr, 1), 0);  // only the main core has frames
    EXPECT_EQ(LeaveFunctionFrame(0), 1);
    EXPECT_EQ(depth(), 1);
    EXPECT_EQ(LastPoppedFrame()->stackKey, 0x3EF0u);
    EXPECT_EQ(LeaveFunctionFrame(0), 1);
    EXPECT_EQ(LeaveFunctionFrame(0), 1);  // an empty stack
    EXPECT_FALSE(HasCurrentFrame());
}

TEST_F(Frames, LocalsAreHiddenUntilTheEntryCodeHasRun)
{
    FunctionRecord* f = function("f");
    ASSERT_EQ(PushFunctionFrame(0, f->startNode, 0), 1);
    target.registers.a = 0x01;
    target.registers.b = 0x02;
    RefreshRegisters();
    // The first argument is still in D; the second lies above the return address.
    Result x = value("x");
    EXPECT_EQ(x.error, 0);
    EXPECT_EQ(x.value, 0x0102);
    EXPECT_EQ(x.address, static_cast<uint32_t>(REG_D));
    Result y = value("y");
    EXPECT_EQ(y.address, 0x3F02u);
    EXPECT_EQ(value("loc").error, 54);
    // Past the entry the frame is ready: x lies on the stack, loc below it.
    MarkFrameEntry(InnermostFrame(0)->frameBase, f->entryNode, 0);
    EXPECT_EQ(InnermostFrame(0)->ready, 1);
    target.put(0x3EFE, {0x12, 0x34});
    x = value("x");
    EXPECT_EQ(x.address, 0x3EFEu);
    EXPECT_EQ(x.value, 0x1234);
    EXPECT_EQ(x.storageClass, SC_FIX);
    EXPECT_EQ(value("loc").address, 0x3EFCu);
    EXPECT_EQ(value("&loc").value, 0x3EFC);
    EXPECT_EQ(value("&x").value, 0x3EFE);
}

TEST_F(Frames, QualifiedNamesAndTheirErrors)
{
    EXPECT_EQ(value("f.c:g").value, 42);  // file scope with no frame
    EXPECT_EQ(value("f():y").error, 54);  // no frame of f
    PushFunctionFrame(0, function("f")->startNode, 0);
    EXPECT_EQ(value("f():y").address, 0x3F02u);
    EXPECT_EQ(value("main():m").error, 54);
    frame.errorBoxes.clear();
    EXPECT_EQ(value("nofunc():y").error, 52);
    EXPECT_EQ(value("nofile.c:g").error, 52);
    ASSERT_EQ(frame.errorBoxes.size(), 2u);
    EXPECT_EQ(frame.errorBoxes[0], "nofunc(): function not found\n");
    EXPECT_EQ(frame.errorBoxes[1], "nofile.c: file not found\n");
}

TEST_F(Frames, MoveSelectsFramesAndFramePrintsTheCallers)
{
    // main stands at line 4, f (called from it) at line 10.
    ASSERT_EQ(PushFunctionFrame(0, inside("main"), 0), 1);
    set_sp(0x3EF0);
    ASSERT_EQ(PushFunctionFrame(0, inside("f"), 0), 1);
    FunctionFrame* f = InnermostFrame(0);
    FunctionFrame* main = f->next;
    EXPECT_EQ(f->line, 10u);
    EXPECT_EQ(main->line, 4u);
    EXPECT_EQ(main->ready, 1);
    EXPECT_EQ(run("move /U"), "");
    EXPECT_EQ(SelectedFrame(0), main);
    run("move /u");  // at the outermost frame the selection stays
    EXPECT_EQ(SelectedFrame(0), main);
    run("move /b");
    EXPECT_EQ(SelectedFrame(0), f);
    run("move /t");
    EXPECT_EQ(SelectedFrame(0), main);
    run("move /d");
    EXPECT_EQ(SelectedFrame(0), f);
    run("move /u f.c:4");
    EXPECT_EQ(SelectedFrame(0), main);
    run("move /b; move /u nothere()");
    EXPECT_EQ(SelectedFrame(0), f);
    EXPECT_EQ(run("frame"), "| main():4|line 4\n");
    EXPECT_EQ(SelectedFrame(0), f);
    // The call chain with the arguments read in their frames.
    target.put(f->frameBase, {0x00, 0x01});
    target.put(f->frameBase + 4, {0x00, 0x02});
    EXPECT_EQ(run("stack"), "f(x=1,y=2)\nmain()\n");
    frame.errorBoxes.clear();
    run("move");
    ASSERT_EQ(frame.errorBoxes.size(), 1u);
    EXPECT_EQ(frame.errorBoxes[0], "usage: i[udtb] (Up Down Top Bottom)\n");
    run("move /q");
    EXPECT_EQ(frame.output.substr(frame.output.size() - 17), "Unknown Option q\n");
    // A frame with only itself prints nothing.
    ClearCallFrames();
    PushFunctionFrame(0, inside("main"), 0);
    EXPECT_EQ(run("frame"), "");
}

TEST_F(Frames, LeavingATemporarilyActivatedFunctionDeactivatesIt)
{
    FunctionRecord* f = function("f");
    f->active = 2;
    f->linesPlanted = 1;
    PushFunctionFrame(0, f->startNode, 0);
    LeaveFunctionFrame(0);
    ASSERT_EQ(frame.warnings.size(), 1u);
    EXPECT_EQ(frame.warnings[0], "f() is now DEACTIVATED !!");
    EXPECT_EQ(f->active, 0);
    EXPECT_EQ(f->linesPlanted, 0);
    PushFunctionFrame(0, f->startNode, 0);
    LeaveFunctionFrame(0);
    EXPECT_EQ(frame.warnings.size(), 1u);
    // Stepping over calls into an inactive function keeps its frame.
    RunFlags().over = 1;
    set_sp(0x3E00);
    EXPECT_EQ(PushFunctionFrame(0, f->startNode, 0), 0);
    EXPECT_EQ(RunFlags().levels, 1);
    RunFlags().over = 0;
}

TEST_F(Frames, VarsOpensTheBrowserOfTheCurrentFunction)
{
    PushFunctionFrame(0, inside("main"), 0);
    EXPECT_EQ(run("vars /a /v"), "");
    EXPECT_EQ(run("vars"), "");
    EXPECT_EQ(frame.variableBrowsers, (std::vector<std::string>{"630 &p main"}));  // once
    run("vars /x");
    EXPECT_EQ(frame.variableBrowsers.size(), 1u);
}

// ---------------------------------------------------------------- monitors

class Monitors : public KernelTest {
protected:
    void monit(const std::string& text) { run("monit " + text); }
    std::vector<std::string> list()
    {
        std::vector<std::string> out;
        for (const MonitorEntry& m : ::Monitors())
            out.push_back(std::to_string(m.number) + " " + m.text + " " + m.format);
        return out;
    }
};

TEST_F(Monitors, NumbersFillTheFirstGapAndTheListStaysInOrder)
{
    monit("1");
    monit("2");
    monit("3");
    monit("4");
    RemoveMonitor(3);
    EXPECT_EQ(list(), (std::vector<std::string>{"1 1  ", "2 2  ", "4 4  "}));
    monit("/x 5");
    EXPECT_EQ(list(), (std::vector<std::string>{"1 1  ", "2 2  ", "3 5 x", "4 4  "}));
    // The same text again only changes the format letter.
    monit("/S 2");
    EXPECT_EQ(MonitorCount(), 4u);
    EXPECT_EQ(list()[1], "2 2 S");
    frame.errorBoxes.clear();
    RemoveMonitor(9);
    ASSERT_EQ(frame.errorBoxes.size(), 1u);
    EXPECT_EQ(frame.errorBoxes[0], "monitor not found\n");
    EXPECT_EQ(RemoveMonitorByText("5"), 1);
    EXPECT_EQ(RemoveMonitorByText("5"), 0);
    RemoveMonitor(-1);
    EXPECT_TRUE(list().empty());
    frame.errorBoxes.clear();
    RemoveMonitor(-1);  // on an empty list: nothing, no message
    EXPECT_TRUE(frame.errorBoxes.empty());
}

TEST_F(Monitors, WrittenBackAsCommandsAndMemoryMonitors)
{
    monit("/s $pc");
    monit("1 + 1, 2");
    AddMemoryMonitor("0x800", 0x800, 928);
    AddMemoryMonitor("0x900", 0x900, 927);
    std::vector<std::string> want{"1 $pc S", "2 1 + 1  ", "3 2  ", "4 [0x800].w x", "5 [0x900].b x"};
    EXPECT_EQ(list(), want);
    run("write /m " + dir.file("m.cmd"));
    EXPECT_EQ(dir.read("m.cmd"), "monit /s $pc\nmonit 1 + 1\nmonit 2\nmonit /x [0x800].w\nmonit /x [0x900].b\n");
    // The window's value texts.
    target.put(0x800, {0x12, 0x34});
    MonitorEntry& word = const_cast<MonitorEntry&>(*std::next(::Monitors().begin(), 3));
    EvaluateMonitor(word);
    EXPECT_EQ(word.valueText, "0x1234");
    EXPECT_EQ(word.changed, 1);
    EvaluateMonitor(word);
    EXPECT_EQ(word.changed, 0);
    // A failing expression adds nothing and stops the command.
    monit("7, 1/0, 8");
    EXPECT_EQ(MonitorCount(), 6u);
}

}  // namespace

// A function start whose debug table is missing cannot be entered: the
// debugger ends, and its status says it failed.
TEST_F(Frames, AStartWithoutItsDebugTableEndsTheDebuggerWithAFailure)
{
    DebugNode* start = function("main")->startNode;
    ASSERT_NE(start, nullptr);
    start->functionName = "ghost";
    EXPECT_EQ(UpdatePositionAtNode(start), 0);
    EXPECT_EQ(frame.exitCodes, std::vector<int>{1});
    ASSERT_EQ(frame.errorBoxes.size(), 2u);
    EXPECT_EQ(frame.errorBoxes[0], "can't locate debug tables for: f.c ghost");
    EXPECT_EQ(InnermostFrame(0), nullptr);
}
