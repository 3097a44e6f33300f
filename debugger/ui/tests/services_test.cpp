// View hosts and child menu bars, the small services, the application map
// and the splash layout.
#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/target/target_host.h"
#include "debugger/ui/model/app_map.h"
#include "debugger/ui/model/frame_target_host.h"
#include "debugger/ui/model/frame_command.h"
#include "debugger/ui/model/menu_model.h"
#include "debugger/ui/model/small_services.h"
#include "debugger/ui/model/splash.h"
#include "debugger/ui/model/view_hosts.h"
#include "debugger/ui/tests/ui_fixture.h"

namespace {
class ServicesTest : public UiTest {};
}  // namespace

TEST(ViewHosts, ClassTable)
{
    ASSERT_EQ(HostClasses().size(), 15u);
    int two_pane = 0;
    for (const HostClass& c : HostClasses())
        two_pane += c.coreBit != 0;
    EXPECT_EQ(two_pane, 7);
    const HostClass* reg = FindHostClass("REGHOST");
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(reg->proc, HostProc::Register);
    EXPECT_TRUE(HostHasTwoPanes(*reg, 0x10));
    EXPECT_FALSE(HostHasTwoPanes(*reg, 0x01));
    EXPECT_FALSE(HostHasTwoPanes(*FindHostClass("CMDHOST"), 0xFFFFFFFF));
    EXPECT_TRUE(HostHasTwoPanes(*FindHostClass("KIVVHOST"), 0x04));
    EXPECT_EQ(FindHostClass("NOSUCH"), nullptr);
    // The register host's maximum height allows two register blocks.
    EXPECT_EQ(RegisterHostMaxHeight(40, 20, 4, true), 20 + 80 + 8);
    EXPECT_EQ(RegisterHostMaxHeight(40, 20, 4, false), 20 + 40 + 8);
}

TEST(ViewHosts, PaneGeometry)
{
    const Rect client{0, 0, 300, 201};
    HostLayout one = LayoutHost(client, 20, false, true, true);
    EXPECT_EQ(one.bar1, (Rect{0, 0, 300, 20}));
    EXPECT_EQ(one.pane1, (Rect{0, 20, 300, 201}));
    EXPECT_FALSE(one.pane2);
    // A plain host pane without a bar fills the client area; the others keep
    // the bar's room.
    EXPECT_EQ(LayoutHost(client, 20, false, false, true).pane1, client);
    EXPECT_EQ(LayoutHost(client, 20, false, false, false).pane1, (Rect{0, 20, 300, 201}));
    HostLayout two = LayoutHost(client, 20, true, true, false);
    EXPECT_EQ(two.bar1, (Rect{0, 0, 300, 20}));
    EXPECT_EQ(two.pane1, (Rect{0, 20, 300, 20 + 80}));
    EXPECT_EQ(two.bar2, (Rect{0, 100, 300, 120}));
    EXPECT_EQ(two.pane2, (Rect{0, 120, 300, 120 + 81}));
}

TEST(ViewHosts, Wheel)
{
    const std::pair<int, WheelScroll> cases[] = {{240, {2, false}}, {-120, {1, true}}, {-360, {3, true}},
                                                 {60, {0, false}},  {-239, {1, true}}};
    for (auto [delta, expected] : cases) {
        WheelScroll w = WheelLines(delta);
        EXPECT_EQ(w.lines, expected.lines) << delta;
        EXPECT_EQ(w.down, expected.down) << delta;
    }
}

TEST(ChildMenuBar, LayoutAndHitTest)
{
    const std::vector<std::string> texts{"&File", "&View", "E&&dit"};
    auto width = [](char) { return 7; };
    std::vector<ChildMenuItemSpan> items = LayoutChildMenu(texts, width);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].left, 0);
    EXPECT_EQ(items[0].right, 12 + 4 * 7);  // "&" counts nothing
    EXPECT_EQ(items[1].left, items[0].right);
    EXPECT_EQ(items[2].right - items[2].left, 12 + 4 * 7);

    ChildMenuBarState bar;
    EXPECT_EQ(ChildMenuHitTest(bar, items, 45), 1);
    EXPECT_EQ(bar.selected, 1);
    EXPECT_EQ(ChildMenuHitTest(bar, items, 50), -1);  // already selected
    // A press right of the last item leaves no item selected.
    EXPECT_EQ(ChildMenuHitTest(bar, items, 500), -1);
    EXPECT_EQ(bar.selected, -2);

    // Moving from an open popup onto the next item of the same bar becomes a
    // press there, which opens that item's popup.
    ChildMenuHitTest(bar, items, 5);
    bar.tracking = true;
    EXPECT_FALSE(ChildMenuTrackMove(bar, 20, 5, 20));  // still on the open item
    EXPECT_FALSE(ChildMenuTrackMove(bar, 60, 25, 20));  // below the bar
    EXPECT_TRUE(ChildMenuTrackMove(bar, 60, 5, 20));
    EXPECT_FALSE(bar.tracking);
    EXPECT_EQ(ChildMenuHitTest(bar, items, 60), 1);

    ChildMenuKillFocus(bar);
    EXPECT_EQ(bar.selected, -1);
    ChildMenuReselect(bar);
    EXPECT_EQ(bar.selected, 1);
    ChildMenuEscape(bar);
    EXPECT_EQ(bar.selected, -1);

    int underlined = 0;
    EXPECT_EQ(ChildMenuDrawnText("E&&dit", underlined), "E&dit");
    EXPECT_EQ(underlined, -1);
    EXPECT_EQ(ChildMenuDrawnText("&Group", underlined), "Group");
    EXPECT_EQ(underlined, 0);
}

TEST_F(ServicesTest, Cursors)
{
    // CursorStd before any CursorWait shows the arrow.
    EXPECT_EQ(CursorStd(), CursorShape::Arrow);
    EXPECT_EQ(CurrentCursor(), CursorShape::Arrow);
    // Two CursorWait calls keep the first saved cursor; one CursorStd restores it.
    CursorWait();
    EXPECT_EQ(CursorWait(), CursorShape::Busy);
    EXPECT_EQ(CurrentCursor(), CursorShape::Busy);
    EXPECT_EQ(CursorStd(), CursorShape::Busy);
    EXPECT_EQ(CurrentCursor(), CursorShape::Arrow);
}

TEST_F(ServicesTest, RunStateGreysMenusAndButtons)
{
    CreateToolBar(28);
    UpdateRunState(true, true);
    EXPECT_TRUE(Frame().windows.running);
    EXPECT_TRUE(TheFrame().refreshRun);
    for (auto positions : {std::vector<size_t>{MENU_DEBUG}, {MENU_FILE}, {MENU_SETUP, 7}, {MENU_EVENTS, 2},
                           {MENU_BROWSE, 10}, {MENU_BROWSE, 12}, {MENU_SETUP, 0}, {MENU_SHOW, 2}, {MENU_SHOW, 3},
                           {MENU_SHOW, 7}}) {
        MenuItem* item = MainMenu().at(positions[0]);
        if (positions.size() > 1)
            item = item->at(positions[1]);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->greyed) << positions[0] << " " << (positions.size() > 1 ? positions[1] : 99);
    }
    // The positions name these items.
    EXPECT_EQ(MenuAt({MENU_SETUP, 7})->id, 440);
    EXPECT_EQ(MenuAt({MENU_EVENTS, 2})->id, 805);
    EXPECT_EQ(MenuAt({MENU_BROWSE, 10})->id, 360);
    EXPECT_EQ(MenuAt({MENU_BROWSE, 12})->text, "&Variables");
    EXPECT_EQ(MenuAt({MENU_SHOW, 3})->id, 320);
    EXPECT_EQ(MenuAt({MENU_SHOW, 7})->id, 330);
    EXPECT_TRUE(MenuItemGreyed(300));  // no command window
    EXPECT_TRUE(logged("NotifyStatusFunctions 1"));
    EXPECT_TRUE(logged("Cursor busy"));
    EXPECT_EQ(TheToolBar().states[11], ToolState::Indeterminate);  // Go

    UpdateRunState(false, false);
    EXPECT_FALSE(Frame().windows.running);
    EXPECT_FALSE(TheFrame().refreshRun);
    EXPECT_FALSE(MenuAt({MENU_DEBUG})->greyed);
    EXPECT_FALSE(MenuItemGreyed(300));
    EXPECT_TRUE(logged("PollStopRequest"));
    // The command item stays usable while its window exists.
    ui.views.insert(ViewKind::Command);
    UpdateRunState(true, false);
    EXPECT_FALSE(MenuItemGreyed(300));
}

TEST_F(ServicesTest, TheKernelsRunStateReachesMenusAndButtons)
{
    // The kernel's run and step commands tell the frame through its
    // services: the menus and the run buttons follow, Stop the other way.
    CreateToolBar(28);
    FrameServices& kernelSide = Frame();
    kernelSide.UpdateRunState(true);
    EXPECT_TRUE(Frame().windows.running);
    EXPECT_TRUE(MenuAt({MENU_DEBUG})->greyed);
    EXPECT_TRUE(MenuAt({MENU_FILE})->greyed);
    EXPECT_EQ(TheToolBar().states[11], ToolState::Indeterminate);  // Go
    EXPECT_EQ(TheToolBar().states[12], ToolState::Enabled);        // Stop
    kernelSide.UpdateRunState(false);
    EXPECT_FALSE(Frame().windows.running);
    EXPECT_FALSE(MenuAt({MENU_DEBUG})->greyed);
    EXPECT_EQ(TheToolBar().states[11], ToolState::Enabled);
    EXPECT_EQ(TheToolBar().states[12], ToolState::Indeterminate);
}

TEST_F(ServicesTest, TargetLayerQuestionsGetTheAnswerAsked)
{
    // The layer's Yes/No questions are the frame's, and the answer goes back
    // to the layer; its boxes are the frame's too.
    const std::string question = "Too Many Breakpoints.\n\nDo You Want To Use Instruction Steps ? ";
    InstallFrameTargetHost(true);
    ui.answerYes = true;
    EXPECT_TRUE(Host().AskYesNo(question));
    ui.answerYes = false;
    EXPECT_FALSE(Host().AskYesNo(question));
    Host().ShowWarningBox("w");
    Host().SetToolbarInfo("2 Breakpoints");
    InstallFrameTargetHost(false);
    EXPECT_EQ(ui.log, (std::vector<std::string>{"AskYesNo " + question, "AskYesNo " + question, "Box Warning: w"}));
    EXPECT_EQ(TheToolBar().info, "2 Breakpoints");
}

TEST_F(ServicesTest, AFileThatIsNoSessionIsReportedAndKept)
{
    // A file without [Windows] Kiv is no session or layout: reading it says
    // so and the file keeps what it holds.
    const std::string saved = "[Load]\nFile=prog.h12\n";
    for (const char* command : {"session /l ", "layout /l "}) {
        SCOPED_TRACE(command);
        dir.write("kept.ssn", saved);
        ui.log.clear();
        docmd((command + dir.file("kept.ssn")).c_str(), 1);
        EXPECT_EQ(dir.read("kept.ssn"), saved);
        size_t refusals = 0;
        for (const std::string& line : ui.log)
            refusals += line.rfind("Box Error: File: ", 0) == 0 && line.find(" Not a Session file") != std::string::npos;
        EXPECT_EQ(refusals, 1u) << ::testing::PrintToString(ui.log);
    }
}

TEST_F(ServicesTest, BoxesAndMdiUpdate)
{
    EXPECT_EQ(JoinTexts({"a", "", "bc"}), "abc");
    ShowErrorBox("e");
    ShowWarningBox("w");
    EXPECT_EQ(ShowInfoBox("i"), 0);
    EXPECT_EQ(ui.log, (std::vector<std::string>{"Box Error: e", "Box Warning: w", "Box Info: i"}));
    // While an extension captures its command's errors nothing is shown.
    extensions.capturing = true;
    ShowErrorBox("captured");
    EXPECT_EQ(extensions.capturedError, "captured");
    EXPECT_EQ(ui.log.size(), 3u);
    ui.answerYes = true;
    EXPECT_EQ(AskYesNo("q"), 1);
    // MDIUpdate tiles only in the tiled arrangements.
    ui.log.clear();
    EXPECT_EQ(MDIUpdate(), 0);
    TheFrame().arrangement = ARRANGE_VERTICAL;
    EXPECT_EQ(MDIUpdate(), 1);
    TheFrame().arrangement = ARRANGE_FREE;
    EXPECT_EQ(MDIUpdate(), 0);
    EXPECT_EQ(ui.log, (std::vector<std::string>{"TileChildren vertical"}));
}

TEST_F(ServicesTest, HelpLookUps)
{
    EXPECT_EQ(CKeywords().size(), 32u);
    EXPECT_EQ(PreprocessorDirectives().size(), 11u);
    EXPECT_EQ(CLibraryFunctions().size(), 88u);
    // Case-sensitive: "If" is not "if".
    EXPECT_EQ(ShowKeywordHelp("If", true), 0);
    EXPECT_EQ(ShowKeywordHelp("volatile", false), 8);
    EXPECT_TRUE(ui.log.empty());
    EXPECT_EQ(ShowKeywordHelp("while", true), 5);
    EXPECT_TRUE(logged("ShowHelpPage c kw-while"));
    ui.log.clear();
    // Directives have no pop-up context: measured, nothing shown.
    EXPECT_EQ(ShowDirectiveHelp("#include", true), 8);
    EXPECT_TRUE(ui.log.empty());
    // Library functions: the message dialog first, unless bit 4 asks for the help at once.
    EXPECT_EQ(ShowLibraryFunctionHelp("strtol", true, 0), 6);
    EXPECT_EQ(ui.log, std::vector<std::string>{"MessageDialog Library Function"});
    ui.log.clear();
    EXPECT_EQ(ShowLibraryFunctionHelp("abort", true, 0x10), 5);
    EXPECT_EQ(ui.log, std::vector<std::string>{"ShowHelpPage clib abort"});
    EXPECT_EQ(ShowLibraryFunctionHelp("nosuch", true, 0), 0);
    const LibraryHelp& asm_row = CLibraryFunctions().front();
    EXPECT_STREQ(asm_row.name, "_asm");
    EXPECT_STREQ(asm_row.returnType, "");
    EXPECT_STREQ(asm_row.description, "\n\n\x01\x02" "Generate Inline Assembly Code");
}

TEST_F(ServicesTest, PauseShellAndWeb)
{
    HandlePause(250);
    EXPECT_EQ(ui.log, (std::vector<std::string>{"Cursor busy", "Sleep 250", "Cursor arrow"}));
    ui.log.clear();
    HandlePause(std::nullopt);
    EXPECT_EQ(ui.log, std::vector<std::string>{"WaitForKey"});

    // The shell: an empty text opens an interactive interpreter.
    EXPECT_EQ(ShellCommandLine(""), "x-terminal-emulator");
    EXPECT_EQ(ShellCommandLine("ls -l"), "/bin/sh -c ls -l");
    // The line holds 512 bytes, its NUL included.
    EXPECT_EQ(ShellCommandLine(std::string(500, 'a'))->size(), SHELL_LINE_SIZE - 1);
    EXPECT_EQ(ShellCommandLine(std::string(501, 'a')), std::nullopt);
    ui.log.clear();
    ui.launchResult = 2;
    RunShellCommand("nosuch");
    EXPECT_TRUE(logged("Box Error: /bin/sh -c nosuch  Error:2 File not Found"));
    ui.launchResult = 7;
    RunShellCommand("x");
    EXPECT_TRUE(logged("Box Error: /bin/sh -c x  Error:7 "));
    ui.log.clear();
    RunShellCommand(std::string(600, 'b'));
    ASSERT_EQ(ui.log.size(), 1u);
    EXPECT_EQ(ui.log[0].rfind("Box Error: Command Line Too Long: ", 0), 0u);

    // The web command: the address replaces the last "-" option, else is appended.
    EXPECT_EQ(WebPageCommand("browser -nohome", 1), "browser http://www.varnel.example/");
    EXPECT_EQ(WebPageCommand("browser.exe", 33), "browser.exehttp://www.varnel.example/fr/");
    EXPECT_EQ(WebPageCommand("a -x -y", 49), "a -x http://www.varnel.example/de/");
    EXPECT_EQ(FitListBoxExtent(100, 300, 200), 300);
    EXPECT_EQ(FitListBoxExtent(400, 300, 200), 400);
    EXPECT_EQ(FitListBoxExtent(0, 150, 200), 0);
}

TEST_F(ServicesTest, SymbolPopups)
{
    MenuItem* lbl = PopupMenu("LBLPOPUP");
    ASSERT_NE(lbl, nullptr);
    AppendMenuItem(lbl, "Address &of", 960);
    ShowLabelPopup("main");
    EXPECT_EQ(lbl->items[0]->text, "Address &of main");
    EXPECT_EQ(PopupMenuNames().size(), 12u);
    EnableBrowseMenu(true);
    EXPECT_FALSE(MenuAt({MENU_BROWSE})->greyed);
}

TEST(ApplicationMap, Text)
{
    EXPECT_EQ(FormatHexWidth(0x8000, 8), "0x00008000");
    EXPECT_EQ(FormatHexWidth(0xabc, 2), "*overflow*(0xabc)");
    EXPECT_EQ(FormatHexWidth(0, 1), "0x0");
    const MapSection sections[] = {{".text", 0x8000, 0xBFFF}, {"a_name_of_twenty_chr", 0x3F8000, 0x3F8000}};
    EXPECT_EQ(BuildApplicationMap(sections),
              "  \x01\x03.text" + std::string(11, ' ') + " \x01\x01" "0x00008000  0x0000bfff (\x01\x02" "16384\x01\x01 bytes) \n"
              "  \x01\x03" "a_name_of_twenty \x01\x01" "0x003f8000  0x003f8000 (\x01\x02" "1\x01\x01 bytes) \n");
    EXPECT_EQ(BuildApplicationMap({}), "");
}

TEST_F(ServicesTest, MapWindowOpensEmptyWithoutAProgram)
{
    SetMapSectionSource(nullptr);
    FrameCommand(MENU_APPLICATION_MAP);
    EXPECT_TRUE(logged("ShowApplicationMapWindow 0"));
    SetMapSectionSource([] { return std::vector<MapSection>{{".data", 0x1000, 0x10FF}}; });
    FrameCommand(MENU_APPLICATION_MAP);
    const MapSection data[] = {{".data", 0x1000, 0x10FF}};
    EXPECT_TRUE(logged("ShowApplicationMapWindow " + std::to_string(BuildApplicationMap(data).size())));
    SetMapSectionSource(nullptr);
}

TEST_F(ServicesTest, MapShowsTheLoadedSections)
{
    // With no other source the map lists the kernel's loaded sections.
    LoadedSection* text = NewLoadedSection();
    *text = LoadedSection{nullptr, 0, 0, ".text", 0x4000, 0x4000, 0x10, 0x100, 0x40FF};
    LoadedSection* data = NewLoadedSection();
    *data = LoadedSection{nullptr, 0, 1, ".data", 0x1000, 0x1000, 0, 0x20, 0x101F};
    text->next = data;
    Tables().sections = text;
    FrameCommand(MENU_APPLICATION_MAP);
    const MapSection expected[] = {{".text", 0x4000, 0x40FF}, {".data", 0x1000, 0x101F}};
    EXPECT_TRUE(logged("ShowApplicationMapWindow " + std::to_string(BuildApplicationMap(expected).size())))
        << ::testing::PrintToString(ui.log);
}

TEST(Splash, Layout)
{
    SplashInput in;
    in.widths = {200, 300, 150, 100};
    in.heights = {60, 30, 15, 15};
    SplashLayout l = LayoutSplash(in);
    // At least half the desktop less the frame and margin; centred.
    EXPECT_GE(l.window.width(), 1024 / 2 - 32);
    EXPECT_GE(l.window.height(), 768 / 2 - 32);
    EXPECT_EQ(l.window.left, (1024 - l.window.width()) / 2);
    EXPECT_EQ(l.window.top, (768 - l.window.height()) / 2);
    // Content 474 x 346, A = 490, B = 362, gap = (362 - 60 - 30 - 15) / 4 = 64.
    EXPECT_EQ(l.window, (Rect{256, 192, 768, 576}));
    EXPECT_EQ(l.texts[0], (Rect{153, 72, 353, 132}));
    EXPECT_EQ(l.icon, (Rect{64, 86, 96, 118}));
    EXPECT_EQ(l.texts[1], (Rect{103, 196, 403, 226}));
    EXPECT_EQ(l.texts[2], (Rect{178, 290, 328, 305}));
    EXPECT_EQ(l.texts[3], (Rect{203, 315, 303, 330}));
    // Without an icon the first row is exactly as tall as the version text.
    in.icon = false;
    SplashLayout n = LayoutSplash(in);
    EXPECT_EQ(n.icon, Rect{});
    EXPECT_EQ(n.texts[1].top - n.texts[0].bottom, (362 - 60 - 30 - 15) / 4);
    // A missing third text widens the gaps.
    in.present[2] = false;
    SplashLayout m = LayoutSplash(in);
    EXPECT_EQ(m.texts[1].top - m.texts[0].bottom, (362 - 60 - 30) / 3);
    EXPECT_EQ(m.texts[3].top, m.texts[1].bottom + 10);
}
