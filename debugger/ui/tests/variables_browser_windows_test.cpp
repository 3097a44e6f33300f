// The variables browser windows over hand-made tables and frames on a fake
// target: the three formats of the item texts, one browser per scope, the
// function, file and global scopes, frozen panes, the two-core panes, and
// the data refresh loop over a scripted host.
#include <gtest/gtest.h>

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/descriptions.h"
#include "debugger/kernel/frames.h"
#include "debugger/kernel/number_text.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/kernel/type_table.h"
#include "debugger/ui/model/frame_services.h"
#include "debugger/ui/model/frame_state.h"
#include "debugger/ui/model/variables_browser_windows.h"
#include "debugger/ui/tests/ui_fixture.h"

namespace {

// Drives the browser windows from opening to closing on symbol records built by hand, and compares
// the text of their trees. The fixture links two source files and two functions into the global
// tables, puts bytes into the fake target and selects a frame; the windows read all of these and
// report to a recording user interface. A test then changes memory or the frame's function and
// refreshes, dropping the cached memory first so that the new bytes are read. Tables, selected
// frame, core flags and refresh frequency are global, so they are put back after use.
constexpr uint32_t ARRAY_OF = LEVEL_ARRAY << 30;

// Leaves the owner unset, because make_function fills it in once the record has its final place.
// The words carry an array's length, such as {3} for v.
VariableRecord variable(const char* name, uint8_t cls, uint32_t type, uint32_t value, std::vector<uint32_t> words = {})
{
    VariableRecord r;
    r.name = name;
    r.storageClass = cls;
    r.type = type;
    r.value = value;
    r.descriptor.words = std::move(words);
    return r;
}

// Turns each call into a line of text, so that a test can compare the calls and their order in one
// step.
class RecordingBrowsers : public VariablesBrowserUi {
public:
    std::vector<std::string> log;
    // Makes creation fail; the attempt is logged all the same.
    bool refuse = false;
    bool CreateVariablesBrowser(int scope, int panes) override
    {
        log.push_back("create " + std::to_string(scope) + " " + std::to_string(panes));
        return !refuse;
    }
    void DestroyVariablesBrowser(int scope) override { log.push_back("destroy " + std::to_string(scope)); }
    void CheckBrowserCommand(int command, bool on) override
    {
        log.push_back("check " + std::to_string(command) + (on ? " on" : " off"));
    }
};

// Function f(a) with the local array v, function g(x), in the file one.c
// with a static and an external variable; two.c with an external one.
class VariablesBrowsers : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The frame's data views: the loop's ticks reach the browsers.
        SetKernelServices({&target, &TheFrameServices(), &views, &extensions});
        ResetVariableWindows();
        SetVariablesBrowserUi(&browsers);
        // One argument each, so the locals start at table[1], which in f is v. ARRAY_OF sets the
        // array level in the top two bits of the type, above the element type.
        make_function(f, "f", {variable("a", SC_ARG, TYPE_INT, 0), variable("v", SC_AUT, TYPE_UCHAR | ARRAY_OF, 4, {3})}, 1);
        make_function(g, "g", {variable("x", SC_ARG, TYPE_INT, 0)}, 1);
        one = NewSourceFile();
        one->name = "one.c";
        FunctionRecord* scope = NewFunctionRecord();
        // One record of each kind that the scopes treat differently: count is static, T is a type
        // and limit is external. The file scope shows the first and last, the global scope only
        // limit.
        make_function(*scope, "", {variable("count", SC_FIX, TYPE_INT, 0x1000), variable("T", SC_TTYPE, TYPE_INT, 0),
                                   variable("limit", SC_FIXEXT, TYPE_UCHAR, 0x1002)}, 0);
        one->functions = scope;
        two = NewSourceFile();
        two->name = "two.c";
        FunctionRecord* scope2 = NewFunctionRecord();
        make_function(*scope2, "", {variable("depth", SC_FIXEXT, TYPE_INT, 0x1004)}, 0);
        two->functions = scope2;
        one->next = two;
        Tables().files = one;
        f.file = one;
        g.file = two;
        // Values are stored high byte first: count at 0x1000 is 0x0100 = 256, limit at 0x1002 is
        // 0x41 = 65, and depth at 0x1004 is 7. The byte at 0x1003 is only a filler.
        target.put(0x1000, {0x01, 0x00, 0x41, 0x00, 0x00, 0x07});
        // The argument a has offset 0 and is read two bytes above the frame base 0x3F00, at
        // 0x3F02, as 10.
        target.put(0x3F02, {0x00, 0x0A});
        // The local v has offset 4 and lies below the base: 0x3F00 - 4 = 0x3EFC, with one byte for
        // each of its three elements.
        target.put(0x3EFC, {5, 6, 7});
        frame.function = &f;
        frame.frameBase = 0x3F00;
        frame.ready = 1;
        SelectFrame(0, &frame);
    }
    void TearDown() override
    {
        // The windows close first, while the recorder they report to and the records their trees
        // were built from still exist. The frame is a member of the fixture, so it must be
        // deselected before the fixture goes.
        CloseVariablesBrowserWindows();
        SelectFrame(0, nullptr);
        Tables().files = nullptr;
        SetTwoCoreFlags(0);
        SetVariablesBrowserUi(nullptr);
        UiTest::TearDown();
    }
    // Fills the record in place, since its three pointers lead into its own table. For f, with one
    // argument and two variables, variables is entry 0, locals entry 1 and variablesEnd entry 2.
    static void make_function(FunctionRecord& fn, const char* name, std::vector<VariableRecord> vars, size_t args)
    {
        fn.name = name;
        fn.table = std::move(vars);
        // A blank record closes the table, and variablesEnd points at it. It must be added before
        // any pointer is taken, because growing the vector can move the records.
        fn.table.push_back(VariableRecord{});
        for (VariableRecord& r : fn.table)
            r.owner = &fn;
        fn.variables = fn.table.data();
        fn.locals = fn.table.data() + args;
        fn.variablesEnd = fn.table.data() + fn.table.size() - 1;
    }
    // Needs a known scope: an unknown one, such as 700, yields a null browser. Pane 1 exists only
    // with two cores.
    static VariablesBrowserPane& pane(int scope, int n = 0) { return *VariablesBrowser(scope)->panes[n]; }
    static std::string text(int scope, int n = 0) { return VariableTreeText(pane(scope, n).tree); }
    // Acts out a stop of the program in the given function. The frame base stays the same, so g's
    // x is read from the same cell, 0x3F02, as f's a.
    void stop_in(FunctionRecord& fn)
    {
        frame.function = &fn;
        InvalidateMemoryReadWindow();
        RefreshVariablesBrowsers();
    }

    KivDataViews views;
    RecordingBrowsers browsers;
    FunctionRecord f, g;
    FunctionFrame frame;
    SourceFileRecord* one = nullptr;
    SourceFileRecord* two = nullptr;
};

// The address part that the full format puts before a declaration, made with the program's own
// number formatting.
std::string at(uint32_t address) { return std::string("     at ") + FormatHexAlt(address) + " "; }

TEST_F(VariablesBrowsers, TheThreeFormatsOfTheFunctionBrowser)
{
    // The declarations come from the describing function itself, so this test checks only how the
    // lines are put together.
    const std::string a = DescribeVariableBrief(f.table[0]);
    const std::string v = DescribeVariableBrief(f.table[1]);
    const struct {
        int command;
        std::string text;
    } cases[] = {
        {FUNCTION_BROWSER_BRIEF, "f()\n\t" + a + "\n\t" + v + "\n"},
        {FUNCTION_BROWSER_STANDARD, "f()\n\t" + a + " = 10\n\t" + v + "\n"},  // no value for an array
        {FUNCTION_BROWSER_FULL, "f()\n\t" + at(0x3F02) + a + " = 10\n\t" + at(0x3EFC) + v + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // Each round must log exactly four calls, so entries from the round before have to go.
        browsers.log.clear();
        ASSERT_TRUE(OpenFunctionVariablesBrowser(c.command));
        EXPECT_EQ(text(SCOPE_FUNCTION), c.text);
        // A second open of the same scope does nothing.
        EXPECT_TRUE(OpenVariablesBrowserWindow(SCOPE_FUNCTION, FormatForCommand(FUNCTION_BROWSER_FULL)));
        EXPECT_EQ(text(SCOPE_FUNCTION), c.text);
        CloseVariablesBrowserWindow(SCOPE_FUNCTION);
        EXPECT_FALSE(VariablesBrowser(SCOPE_FUNCTION)->open);
        // The log also shows that the second open created nothing and did not move the check mark
        // to the full format's command. 630 is the function scope and 1 its number of panes.
        EXPECT_EQ(browsers.log, (std::vector<std::string>{"create 630 1", "check " + std::to_string(c.command) + " on",
                                                          "check " + std::to_string(c.command) + " off", "destroy 630"}));
    }
}

TEST_F(VariablesBrowsers, ArraysOpenIntoElementsAndStringsShowTheirText)
{
    OpenVariablesBrowserWindow(SCOPE_FUNCTION, FormatForCommand(FUNCTION_BROWSER_STANDARD));
    VariablesBrowserPane& p = pane(SCOPE_FUNCTION);
    // The root item is the line of f; its children follow the table, so a is 0 and v is 1.
    VariableTreeNode& v = *p.tree.rootItem->children[1];
    ExpandVariableItem(p.tree, v);
    ASSERT_EQ(v.children.size(), 3u);
    // The third element lies two bytes after 0x3EFC and holds the 7 put there in SetUp.
    EXPECT_EQ(v.children[2]->data->effectiveAddress, 0x3EFEu);
    EXPECT_NE(text(SCOPE_FUNCTION).find("v[2] = 7\n"), std::string::npos) << text(SCOPE_FUNCTION);
    // String on a character array: the text shows and the item closes.
    target.put(0x3EFC, {'h', 'i', 0});
    // Without this the string could be made from the cached 5, 6, 7 instead of the new bytes.
    InvalidateMemoryReadWindow();
    SetVariableItemPattern(p.tree, v, PATTERN_STRING);
    EXPECT_FALSE(v.expanded);
    EXPECT_NE(v.text.find(" = "), std::string::npos) << v.text;
    EXPECT_NE(v.text.find("hi"), std::string::npos) << v.text;
    // The saved text holds no placeholder.
    EXPECT_EQ(text(SCOPE_FUNCTION).find("Dummy"), std::string::npos);
}

TEST_F(VariablesBrowsers, FrozenPanesKeepTheirValuesAndAutoRefreshFollowsTheProgram)
{
    OpenVariablesBrowserWindow(SCOPE_FUNCTION, FormatForCommand(FUNCTION_BROWSER_STANDARD));
    EXPECT_STREQ(SetBrowserAutoRefresh(SCOPE_FUNCTION, 0, false), "Frozen");
    target.put(0x3F02, {0x00, 0x0B});
    // Memory now holds 11, but the frozen pane must still show 10 after a stop.
    stop_in(f);
    EXPECT_NE(text(SCOPE_FUNCTION).find("= 10\n"), std::string::npos) << text(SCOPE_FUNCTION);
    stop_in(g);  // frozen: not rebuilt either
    EXPECT_EQ(text(SCOPE_FUNCTION).substr(0, 4), "f()\n");
    EXPECT_STREQ(SetBrowserAutoRefresh(SCOPE_FUNCTION, 0, true), "Auto Refresh");
    stop_in(f);
    EXPECT_NE(text(SCOPE_FUNCTION).find("= 11\n"), std::string::npos) << text(SCOPE_FUNCTION);
    stop_in(g);  // another function: rebuilt
    // The 11 is now g's argument x, read from the cell that a had.
    EXPECT_EQ(text(SCOPE_FUNCTION), "g()\n\t" + DescribeVariableBrief(g.table[0]) + " = 11\n");
    // No position: an empty tree.
    SelectFrame(0, nullptr);
    RefreshVariablesBrowsers();
    EXPECT_EQ(text(SCOPE_FUNCTION), "");
}

TEST_F(VariablesBrowsers, FileAndGlobalScopes)
{
    OpenVariablesBrowserWindow(SCOPE_FILE, FormatForCommand(FUNCTION_BROWSER_STANDARD));
    OpenVariablesBrowserWindow(SCOPE_GLOBAL, FormatForCommand(FUNCTION_BROWSER_STANDARD));
    // Index 1 is the type T, which neither scope lists, so limit is entry 2.
    const std::string count = DescribeVariableBrief(one->functions->table[0]);
    const std::string limit = DescribeVariableBrief(one->functions->table[2]);
    const std::string depth = DescribeVariableBrief(two->functions->table[0]);
    // The current file: every variable but the type; the globals: the
    // external definitions of every file.
    EXPECT_EQ(text(SCOPE_FILE), "one.c\n\t" + count + " = 256\n\t" + limit + " = 65\n");
    EXPECT_EQ(text(SCOPE_GLOBAL), "one.c\n\t" + limit + " = 65\n" + "two.c\n\t" + depth + " = 7\n");
    // A stop in a function of the other file rebuilds the file browser.
    stop_in(g);
    EXPECT_EQ(text(SCOPE_FILE), "two.c\n\t" + depth + " = 7\n");
    // Without the two-core flag a browser has a single pane, even with two files in it.
    EXPECT_EQ(VariablesBrowser(SCOPE_GLOBAL)->paneCount(), 1);
    // Before a load the trees let go of the program's records.
    ForgetVariablesBrowserItems();
    EXPECT_EQ(text(SCOPE_GLOBAL), "");
}

TEST_F(VariablesBrowsers, TwoCoresGiveTwoPanesAndAWindowThatCannotBeMadeSaysSo)
{
    // This flag is what makes a browser open with a second pane, for core 1.
    SetTwoCoreFlags(0x80);
    ASSERT_TRUE(OpenVariablesBrowserWindow(SCOPE_GLOBAL, FormatForCommand(FUNCTION_BROWSER_BRIEF)));
    EXPECT_EQ(VariablesBrowser(SCOPE_GLOBAL)->paneCount(), 2);
    EXPECT_EQ(pane(SCOPE_GLOBAL, 1).tree.core, 1);
    EXPECT_EQ(text(SCOPE_GLOBAL, 1), "");  // no file of core 1
    CloseVariablesBrowserWindows();

    // A refused window must leave the browser closed and report the error, not just return false.
    browsers.refuse = true;
    EXPECT_FALSE(OpenVariablesBrowserWindow(SCOPE_FILE, FormatForCommand(FUNCTION_BROWSER_BRIEF)));
    EXPECT_FALSE(VariablesBrowser(SCOPE_FILE)->open);
    EXPECT_TRUE(logged("Box Error: Can't create Variable window for BROWSING"));
    EXPECT_EQ(VariablesBrowser(700), nullptr);
}

// A host that runs the timer's ticks by hand and stops after a count.
class ScriptedRefresh : public DataRefreshHost {
public:
    uint32_t interval = 0;
    bool timerOn = false;
    int pumps = 0;
    // The pump on which the stop is requested, counted from 1.
    int stopAfter = 3;
    bool runningSeen = false;
    bool readableSeen = false;
    // Makes the first pump return false, which ends the loop without any stop request.
    bool endLoop = false;
    void StartTimer(uint32_t ms) override
    {
        interval = ms;
        timerOn = true;
    }
    void StopTimer() override { timerOn = false; }
    // One turn of the loop, with the tick called by hand so that no real time passes. The running
    // flag is sampled here because it is already off again when RunDataRefresh returns. With
    // stopAfter 3 the third pump requests the stop and still returns true, so it is the flag that
    // ends the loop.
    bool Pump() override
    {
        ++pumps;
        runningSeen = Frame().windows.running;
        DataRefreshTick();
        if (endLoop)
            return false;
        if (pumps == stopAfter)
            RequestStop();
        return true;
    }
};

TEST_F(VariablesBrowsers, TheDataRefreshLoopTicksUntilTheStopFlag)
{
    OpenVariablesBrowserWindow(SCOPE_GLOBAL, FormatForCommand(FUNCTION_BROWSER_STANDARD));
    // A frequency of 0 still starts the timer, with an interval of 1. In the last case the host
    // ends the loop, after one pump instead of three.
    const struct {
        uint32_t frequency;
        uint32_t interval;
        bool endLoop;
        int pumps;
    } cases[] = {{1000, 1000, false, 3}, {25, 25, false, 3}, {0, 1, false, 3}, {1000, 1000, true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frequency);
        RefreshFrequency() = c.frequency;
        ScriptedRefresh host;
        host.endLoop = c.endLoop;
        RequestStop();  // a stale request does not end the loop at once
        RunDataRefresh(host);
        EXPECT_EQ(host.interval, c.interval);
        EXPECT_EQ(host.pumps, c.pumps);
        EXPECT_FALSE(host.timerOn);
        EXPECT_TRUE(host.runningSeen);
        EXPECT_FALSE(Frame().windows.running);
        EXPECT_FALSE(DataRefreshRunning());
    }
    // Each tick refreshes the data views: a changed value shows.
    target.put(0x1005, {0x09});
    InvalidateMemoryReadWindow();
    ScriptedRefresh host;
    host.stopAfter = 1;
    RunDataRefresh(host);
    EXPECT_NE(text(SCOPE_GLOBAL).find(" = 9\n"), std::string::npos) << text(SCOPE_GLOBAL);
    EXPECT_FALSE(DataRefreshing());
    // The setting is global and the loop above left its own values in it, so 1000 is put back for
    // later tests.
    RefreshFrequency() = 1000;
}

}  // namespace
