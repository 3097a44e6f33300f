// The menu command dispatcher: every id of the main menu reaches its action,
// the commands refused while the target runs are refused, and the frame's
// own menu state follows its commands.
#include "debugger/ui/model/frame_command.h"
#include "debugger/ui/model/menu_model.h"

#include "debugger/kernel/run_state.h"

#include "debugger/ui/tests/ui_fixture.h"

namespace {

class FrameCommandTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // These are the seven names that the table's "docmd" rows expect to run; go and step are
        // each reached from more than one id, such as 201, 207 and 208 for go.
        extensions.commandNames = {"go", "step", "istep", "ostep", "mstep", "mcstep", "zero"};
    }
    // The log lines and kernel commands one dispatch produced.
    std::vector<std::string> dispatch(uint32_t first, const CommandParam& second = {})
    {
        // Both records are emptied first, so the lines returned come from this dispatch and not
        // from SetUp or an earlier command.
        ui.log.clear();
        extensions.commandsRun.clear();
        FrameCommand(first, second);
        std::vector<std::string> lines = ui.log;
        // The log lines come first and the kernel commands after them, so the order between the
        // two kinds is lost. Tests therefore look for a line with has() or ask whether the result
        // is empty.
        for (const std::string& c : extensions.commandsRun)
            lines.push_back("docmd " + c);
        return lines;
    }
    // Compares whole lines, so arguments and trailing blanks count: "ShowHelpPage contents " is
    // found with its last blank and not without it.
    bool has(const std::vector<std::string>& lines, const std::string& line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

// One action per id: the line the action leaves in the log.
struct Case {
    // Passed as the dispatcher's first parameter with no high word set.
    uint32_t id;
    // The full line, arguments included. Other lines may stand beside it in the log.
    const char* action;
};
// The rows hold for a freshly set up frame. 390, for instance, is a toggle and logs "ShowStatusBar
// 1" because the bar is hidden at the start; after an earlier 390 it would hide the bar instead.
constexpr Case cases[] = {
    {1, "FocusMainWindow"},
    {101, "LoadProgramDialog 101"},
    {103, "LoadProgramDialog 103"},
    {104, "ShowStartFromDialog 0"},
    {107, "docmd zero"},
    {113, "ShowAboutBox"},
    {117, "RequestClose"},
    {118, "SendToActiveChild 118"},
    {121, "SendToActiveChild 121"},
    {126, "ShowSearchWindow 0"},
    {130, "ShowApplicationMapWindow 0"},
    {131, "SessionMenuCommand 131 1"},
    {132, "SessionMenuCommand 132 1"},
    {133, "SessionMenuCommand 133 0"},
    {134, "SessionMenuCommand 134 0"},
    {145, "RequestClose"},
    {146, "ShowSegmentLoadDialog"},
    {180, "OpenRecentFile 180"},
    {184, "OpenRecentFile 184"},
    {189, "ReloadProgram"},
    {190, "CascadeChildren"},
    {191, "TileChildren horizontal"},
    {192, "TileChildren vertical"},
    {201, "docmd go"},
    {202, "GoStepDialog 202"},
    {203, "docmd step"},
    {204, "docmd istep"},
    {205, "docmd ostep"},
    {206, "GoStepDialog 206"},
    {207, "docmd go"},
    {208, "docmd go"},
    {209, "TargetMenuCommand 20040"},
    {210, "docmd step"},
    {211, "docmd mstep"},
    {212, "GoStepDialog 212"},
    {213, "GoStepDialog 213"},
    {214, "DataRefreshCommand 214"},
    {215, "DataRefreshCommand 215"},
    {216, "docmd mcstep"},
    {300, "ShowCommandWindow 1"},
    {301, "ToggleProjectBrowser"},
    {310, "ShowRegisterWindow 1"},
    {320, "ShowDisassemblyWindow 1"},
    {335, "ToggleLocalsWindow"},
    {336, "ToggleGlobalsWindow"},
    {340, "ShowMonitorWindow 1"},
    {360, "OpenMemoryWindowDialog"},
    {382, "OpenFunctionBrowserCommand 382"},
    {384, "OpenFunctionBrowserCommand 384"},
    {390, "ShowStatusBar 1"},
    {392, "ShowToolBar 1"},
    {401, "FontChanged 5"},
    {402, "FontChanged 0"},
    {409, "FontChanged 7"},
    {411, "RepaintView 0"},
    {412, "RepaintView 1"},
    {416, "UpdateAllMemoryWindows 0"},
    {417, "RepaintSourceViews"},
    {422, "KivCodeMemUpdate 0"},
    {440, "ForgetFirstPaneFile"},
    {452, "InsertEventBreakpoints 0"},
    {460, "SetDefaultRadix 460"},
    {463, "SetDefaultRadix 463"},
    {620, "FileBrowserDialog"},
    {621, "OpenEventsList"},
    {622, "FunctionBrowserDialog"},
    {625, "OpenSourceBrowserDialog"},
    {626, "BuildProjectTrees 1"},
    {630, "OpenVariablesBrowser 630 1 0"},
    {632, "OpenVariablesBrowser 632 1 0"},
    {640, "OpenFileBrowser"},
    {650, "OpenFunctionBrowser"},
    {670, "OpenSymbolBrowserDialog"},
    {671, "OpenSymbolListWindow 671"},
    {672, "OpenSymbolListWindow 672"},
    {703, "MonitorSelection"},
    {804, "OpenBreakpointDialog 804"},
    {807, "OpenBreakpointDialog 807"},
    {1100, "CommandWindowCommand 1100"},
    {1310, "RunKeyBindingDialog"},
    {1350, "ShowAvailableExtensions"},
    {1351, "ShowLoadedExtensions"},
    {1352, "EditExtensionPath"},
    {10000, "RepaintSourceViews"},
    {13001, "ShowHelpPage contents "},
    {13002, "ShowHelpPage c "},
    {13003, "ShowHelpPage clib "},
    {14000, "LaunchCommand xdg-open http://www.varnel.example/"},
    {20030, "TargetMenuCommand 20030"},
    {20214, "TargetMenuCommand 20214"},
    {25000, "DefaultCommand 25000"},
    {10010, "DefaultCommand 10010"},
    {13004, "DefaultCommand 13004"},
};

}  // namespace

TEST_F(FrameCommandTest, EveryIdReachesItsAction)
{
    for (const Case& c : cases) {
        // Sets the fixture up again for each row, on top of the call the test framework made, so
        // that toggles and modes left by one row do not reach the next. No TearDown runs in
        // between, so SetUp has to bear being repeated.
        SetUp();
        std::vector<std::string> lines = dispatch(c.id);
        // Asks whether the line is among those logged, not whether it is the sole one: 101, for
        // instance, also logs "MinimiseView 1" when there is no source pane.
        EXPECT_TRUE(has(lines, c.action)) << "id " << c.id << " should reach " << c.action;
        EXPECT_EQ(ui.beeps, 0) << c.id;
    }
}

TEST_F(FrameCommandTest, EveryMenuCommandHasAHandler)
{
    // Each id of the menu is taken by a row, by the Target menu, or (the code
    // coverage items) by the default handling, which changes nothing.
    for (int id : MainMenuCommandIds()) {
        // Both ends of the range count as Target ids. These have no row of their own to find, so
        // the lookup below may give null for them.
        bool target = id >= MENU_TARGET_FIRST && id <= MENU_TARGET_LAST;
        bool coverage = id >= 10010 && id <= 10013;
        // Asks for the row without dispatching the command, so an id added to the menu without a
        // row fails here even if the table above was not extended.
        EXPECT_TRUE(FindFrameCommand(id) != nullptr || target || coverage) << id;
    }
}

TEST_F(FrameCommandTest, RefusedWhileRunning)
{
    // The refused commands beep and do nothing else; the others still run.
    constexpr uint32_t refused[] = {101, 102, 103, 104, 107, 109, 110, 117, 146, 201, 202, 203, 204,
                                    205, 206, 207, 208, 209, 211, 212, 213, 214, 216};
    for (uint32_t id : refused) {
        // Set again for each id rather than once before the loop, so that no dispatch can change
        // the condition for the next one.
        Frame().windows.running = true;
        ui.beeps = 0;
        std::vector<std::string> lines = dispatch(id);
        // dispatch() joins the log and the kernel commands, so an empty result rules out both
        // kinds of action.
        EXPECT_TRUE(lines.empty()) << id << ": " << (lines.empty() ? "" : lines.front());
        // The count was zeroed before the dispatch, so this asks for exactly one beep per refused
        // command.
        EXPECT_EQ(ui.beeps, 1) << id;
    }
    Frame().windows.running = true;
    // 145 asks for the same close as 117, yet 117 is in the refused list and 145 goes through. In
    // the same way 214 is refused and 215 runs.
    EXPECT_TRUE(has(dispatch(1), "FocusMainWindow"));
    EXPECT_TRUE(has(dispatch(215), "DataRefreshCommand 215"));
    EXPECT_TRUE(has(dispatch(145), "RequestClose"));
    // 189 and 210 do nothing while running, without a beep.
    ui.beeps = 0;
    // This is a third outcome beside running and being refused. 210 runs step as 203 does when the
    // target is stopped, but 203 beeps while it runs and 210 stays silent.
    EXPECT_FALSE(has(dispatch(189), "ReloadProgram"));
    EXPECT_FALSE(has(dispatch(210), "docmd step"));
    EXPECT_EQ(ui.beeps, 0);
}

TEST_F(FrameCommandTest, ResultsAndTargetIds)
{
    // The result does not follow from the action: 201, 207 and 208 all run go, yet 201 returns 0
    // and the other two return 1.
    for (uint32_t id : {107u, 207u, 208u, 209u})
        EXPECT_EQ(FrameCommand(id), 1) << id;
    EXPECT_EQ(FrameCommand(201), 0);
    // The Target range is tested on the whole first parameter: 20050 with a
    // high word set is dispatched by its low word and ends in the default.
    EXPECT_TRUE(has(dispatch(20050), "TargetMenuCommand 20050"));
    // 65536 + 20050 = 85586, the number the default action logs: it is given the whole parameter,
    // not the low word that chose it.
    std::vector<std::string> high = dispatch((1u << 16) | 20050u);
    // When this check fails the list may be empty, and front() on an empty vector is undefined,
    // hence the guard in the message.
    EXPECT_TRUE(has(high, "DefaultCommand 85586")) << (high.empty() ? "" : high.front());
    EXPECT_FALSE(has(high, "TargetMenuCommand 20050"));
    // A high word does not hide an ordinary command.
    EXPECT_TRUE(has(dispatch((1u << 16) | 113u), "ShowAboutBox"));
    // 102 carries the program file; 208 sets the go-from-reset flag around go.
    EXPECT_TRUE(has(dispatch(102, CommandParam{0, "hello.h12"}), "LoadProgramDialog 102 hello.h12"));
    // 208 was dispatched in the loop at the top of this test, so the flag must be down again once
    // its go has run.
    EXPECT_FALSE(GoFromResetRequested());
}

TEST_F(FrameCommandTest, LoadOptionRenamesItems)
{
    // 109 and 110 are a pair: choosing one checks it, clears the other and rewrites two texts,
    // that of item 101 and that of the first entry in the Setup popup.
    FrameCommand(110);
    EXPECT_EQ(TheFrame().loadOption, 0);
    EXPECT_TRUE(MenuItemChecked(110));
    EXPECT_FALSE(MenuItemChecked(109));
    EXPECT_EQ(MenuItemText(101), "&Load (Symbols Only)");
    // Reached by its position in the popup, not by a command id, so an entry placed before it in
    // the Setup popup would break this line.
    EXPECT_EQ(MenuAt({MENU_SETUP, 0})->text, "Load &Options  (Symbols Only)");
    // Going back shows that both texts are rewritten in each direction and not just once.
    FrameCommand(109);
    EXPECT_EQ(MenuItemText(101), "&Load (Code and Symbols)");
    EXPECT_EQ(MenuAt({MENU_SETUP, 0})->text, "Load &Options  (Code and Symbols)");
}

TEST_F(FrameCommandTest, ExecutionModeRenamesItsSubmenuAndPlantsAnewWhenStepsEnd)
{
    // The Target popup's position 11 is the submenu of 451 and 452.
    MenuItem* mode = MenuAt({MENU_TARGET, TARGET_EXEC_MODE_POSITION});
    // The pointer is kept for the whole test and its text read after each dispatch, so the item
    // has to be renamed in place; a rebuilt menu would leave it dangling.
    ASSERT_NE(mode, nullptr);
    ASSERT_TRUE(mode->popup);
    // The title before any choice names both modes. Neither 451 nor 452 brings this text back.
    EXPECT_EQ(mode->text, "Execution &Mode (Use Step/Breakpoints)");
    EXPECT_TRUE(MenuItemChecked(MENU_USE_BREAKPOINTS));

    // Entering the step mode plants as before; leaving it makes the next
    // run plant its breakpoints anew (the kernel's planted mode 0xFF).
    struct Step {
        int id;
        const char* title;
        // The planted mode expected after the command, which starts from 0 in each round; 0
        // therefore means that the command left it alone.
        uint8_t plantedAfter;
    };
    // The rows build on each other and must keep their order. The third finds the step mode set by
    // the second and leaves it, which marks the planting stale; the fourth finds the breakpoint
    // mode already set and changes nothing.
    constexpr Step steps[] = {
        {MENU_USE_STEP, "Execution &Mode (Use Step)", 0},
        {MENU_USE_STEP, "Execution &Mode (Use Step)", 0},
        {MENU_USE_BREAKPOINTS, "Execution &Mode (Use Breakpoints)", PLANTED_STALE},
        {MENU_USE_BREAKPOINTS, "Execution &Mode (Use Breakpoints)", 0},  // no step mode to leave
    };
    for (const Step& step : steps) {
        // Cleared in each round, or the stale mark from the third row would still be there in the
        // fourth and hide whether that command set it.
        RunFlags().plantedMode = 0;
        EXPECT_TRUE(has(dispatch(static_cast<uint32_t>(step.id)), "InsertEventBreakpoints 0")) << step.id;
        EXPECT_EQ(mode->text, step.title) << step.id;
        EXPECT_EQ(RunFlags().plantedMode, step.plantedAfter) << step.id;
        EXPECT_EQ(MenuItemChecked(MENU_USE_STEP), step.id == MENU_USE_STEP);
        EXPECT_EQ(MenuItemChecked(MENU_USE_BREAKPOINTS), step.id == MENU_USE_BREAKPOINTS);
    }
}

TEST_F(FrameCommandTest, ChecksFollowTheirCommands)
{
    // Arrangements: one of 190-193 checked.
    for (uint32_t id : {191u, 193u, 192u, 190u}) {
        // Starts at 191 because a fresh frame is cascaded (190), so each round, the first
        // included, changes the arrangement.
        FrameCommand(id);
        // Looks at all four items, so a check left behind on the former arrangement fails as well
        // as one missing on the new.
        for (int other = 190; other <= 193; ++other)
            EXPECT_EQ(MenuItemChecked(other), other == static_cast<int>(id)) << id << " " << other;
        EXPECT_EQ(TheFrame().arrangement, static_cast<int>(id));
    }
    // The variable formats write the setting and move the check.
    FrameCommand(635);
    // 635 sets both format flags, while 633 clears varStandardOrFull. The choice is kept in these
    // two fields and in the settings text, and the two have to change together.
    EXPECT_TRUE(MenuItemChecked(635));
    EXPECT_FALSE(MenuItemChecked(634));
    EXPECT_EQ(TheFrame().varStandardOrFull, 1);
    EXPECT_EQ(TheFrame().varFull, 1);
    FrameCommand(633);
    EXPECT_EQ(TheFrame().varStandardOrFull, 0);
    // The new value is in the settings text right after the command, without the save command 111.
    EXPECT_NE(ini().find("VarFormat=BRIEF"), std::string::npos) << ini();
    FrameCommand(634);
    EXPECT_NE(ini().find("VarFormat=Standard"), std::string::npos);
    // Integer formats.
    FrameCommand(462);
    EXPECT_TRUE(MenuItemChecked(462));
    EXPECT_FALSE(MenuItemChecked(460));
    EXPECT_NE(ini().find("DefIntFormat=Hexadecimal"), std::string::npos);
    // Toggles: 112, 10000, 10014.
    FrameCommand(112);
    // 112, 10000 and 10014 all start switched on, so one dispatch has to turn them off. For 112
    // the check mark and the setting behind it must agree.
    EXPECT_FALSE(MenuItemChecked(112));
    EXPECT_FALSE(TheDisplaySettings().saveOnExit);
    FrameCommand(10000);
    EXPECT_FALSE(MenuItemChecked(10000));
    FrameCommand(10014);
    EXPECT_FALSE(TheFrame().sourceAddressColumn);
    // The code-coverage items change nothing.
    FrameCommand(10012);
    // 10010 keeps the check it had, although 10012 was the item chosen.
    EXPECT_TRUE(MenuItemChecked(10010));
    EXPECT_FALSE(MenuItemChecked(10012));
}

TEST_F(FrameCommandTest, StatusBarTwiceHidesAndShows)
{
    FrameCommand(390);
    EXPECT_TRUE(TheStatusBar().exists);
    // Kept from the first showing instead of written as a number, so that the third dispatch has
    // to bring back the same height whatever it is.
    int height = TheFrame().statusBarHeight;
    EXPECT_GT(height, 0);
    FrameCommand(390);
    EXPECT_FALSE(TheStatusBar().exists);
    // A hidden bar must give up its height as well as cease to exist, since the two are kept in
    // separate places.
    EXPECT_EQ(TheFrame().statusBarHeight, 0);
    FrameCommand(390);
    EXPECT_EQ(TheFrame().statusBarHeight, height);
    // The tool bar: 28 pixels when on, none when off.
    FrameCommand(392);
    EXPECT_EQ(TheFrame().toolBarHeight, 28);
    EXPECT_TRUE(TheToolBar().exists);
    FrameCommand(392);
    EXPECT_EQ(TheFrame().toolBarHeight, 0);
    EXPECT_FALSE(TheToolBar().exists);
}

TEST_F(FrameCommandTest, SaveConfigurationWritesLayoutAndSettings)
{
    FrameCommand(111);
    std::string text = ini();
    EXPECT_NE(text.find("[LayOut]"), std::string::npos);
    // CASCADE is what a frame writes when none of 190 to 193 has been chosen.
    EXPECT_NE(text.find("Tile=CASCADE"), std::string::npos);
    // The text searched for includes the remark after the value and the blanks between them, so a
    // change in how the file is laid out fails here as well as a wrong number.
    EXPECT_NE(text.find("Left=10    /* Left side of Main Window */"), std::string::npos) << text;
    EXPECT_NE(text.find("Bottom=740    /* Bottom of Main Window */"), std::string::npos);
}

TEST_F(FrameCommandTest, PreparingTheViews)
{
    // Without a source pane the disassembly window is minimised before a load.
    std::vector<std::string> lines = dispatch(101);
    EXPECT_TRUE(has(lines, "MinimiseView 1"));
    // Adding the kind to this set is how the test makes the frame believe that a source pane is
    // open.
    ui.views.insert(ViewKind::Source);
    lines = dispatch(101);
    EXPECT_FALSE(has(lines, "MinimiseView 1"));
    EXPECT_TRUE(has(lines, "RepaintView 0"));
}

TEST(WindowMenu, NineChildrenAndThenMoreWindows)
{
    // Makes the titles w1 to wn. Titles count from 1 and child indexes from 0, so w12 is child 11.
    auto titles = [](size_t n) {
        std::vector<std::string> t;
        for (size_t i = 1; i <= n; ++i)
            t.push_back("w" + std::to_string(i));
        return t;
    };
    // Joins text and child index into one string, so a single comparison checks both: "&9 w9=8" is
    // the ninth place, showing child 8.
    auto texts = [](const std::vector<WindowMenuEntry>& entries) {
        std::vector<std::string> t;
        for (const WindowMenuEntry& e : entries)
            t.push_back(e.text + "=" + std::to_string(e.child));
        return t;
    };
    // No children give no entries at all, not even More Windows; -1 stands for no active child.
    EXPECT_TRUE(WindowMenuEntries({}, -1).empty());
    // Nine children just fit, so no More Windows entry is added even though the last child is the
    // active one.
    const std::vector<std::string> nine = texts(WindowMenuEntries(titles(9), 8));
    ASSERT_EQ(nine.size(), 9u);
    EXPECT_EQ(nine.front(), "&1 w1=0");
    EXPECT_EQ(nine.back(), "&9 w9=8");
    // Twelve: nine and More Windows; the active twelfth takes the ninth place.
    const std::vector<std::string> twelve = texts(WindowMenuEntries(titles(12), 3));
    // Nine children and one More Windows entry. The active child 3 is among the first nine, so the
    // ninth place stays with w9.
    ASSERT_EQ(twelve.size(), 10u);
    EXPECT_EQ(twelve[8], "&9 w9=8");
    EXPECT_EQ(twelve[9], std::string(MORE_WINDOWS_TEXT) + "=-1");
    const std::vector<std::string> later = texts(WindowMenuEntries(titles(12), 11));
    EXPECT_EQ(later[7], "&8 w8=7");
    // The place keeps its mnemonic 9 but carries child 11, so choosing it must go by the child
    // index and not by the number shown. The eight places before it are unchanged.
    EXPECT_EQ(later[8], "&9 w12=11");
}
