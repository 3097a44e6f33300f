// Start-up and shutdown as calls on the window layer, the kernel and the
// target: their order, the settings applied as menu commands, the quit
// point, and the failures with their exit statuses.
#include "debugger/ui/model/startup.h"

#include "debugger/kernel/dispatch.h"
#include "debugger/ui/model/frame_command.h"
#include "debugger/ui/model/settings_file.h"
#include "debugger/ui/tests/ui_fixture.h"

namespace {

class NoConnection : public FakeTargetLayer {
public:
    bool ConnectTarget() override { return false; }
};

class StartupTest : public UiTest {
protected:
    int start(const std::vector<std::string>& args)
    {
        ResetMenusAndBars();
        return RunDebugger(args, "/opt/kit/bin/kivdebug");
    }
    void ResetMenusAndBars() { ui.log.clear(); }
    // True when the lines appear in the log in this order (others between).
    bool in_order(const std::vector<std::string>& lines)
    {
        size_t at = 0;
        for (const std::string& line : ui.log)
            if (at < lines.size() && line == lines[at])
                ++at;
        return at == lines.size();
    }
    size_t count(const std::string& prefix)
    {
        size_t n = 0;
        for (const std::string& line : ui.log)
            n += line.rfind(prefix, 0) == 0;
        return n;
    }
};

}  // namespace

TEST(StartupTables, ClassesAndDirectories)
{
    ASSERT_EQ(WindowClassRows().size(), 27u);
    EXPECT_STREQ(WindowClassRows()[2].failure, "Can't Register HOSTMENU Class ");
    EXPECT_STREQ(WindowClassRows()[11].failure, "Can't Register KIVWND Class ");
    EXPECT_STREQ(WindowClassRows()[26].failure, "Can't Register TREE Classes ");
    EXPECT_EQ(ExtensionDirectories().size(), 8u);
}

TEST_F(StartupTest, OrderOfStartAndShutdown)
{
    EXPECT_EQ(start({"-b", "prog.h12"}), 0);
    EXPECT_TRUE(in_order({"InitExtensionInterface", "RegisterWindowClass KIV", "RegisterWindowClass TREE",
                          "CreateMainWindow", "ReadPathSettings", "PumpMessages", "CascadeChildren",
                          "SetDefaultRadix 460", "InstallMessageFilter", "Cursor busy", "EnableMainWindow 0",
                          "SearchExtensionDir IOREGS", "SearchExtensionDir PANELS",
                          "SearchExtensionDir 68HCS12(Paged)-EXTENSIONS", "SearchExtensionPath",
                          "EnableMainWindow 1", "Cursor arrow", "LoadProgramDialog 102 prog.h12", "RunMessageLoop",
                          "DestroyMainWindow", "CloseExtensions", "UnregisterWindowClass ASM",
                          "UnregisterWindowClass GAUGE", "UnregisterWindowClass DEBUGWIN",
                          "UnregisterWindowClass TREE"}))
        << ::testing::PrintToString(ui.log);
    EXPECT_EQ(count("RegisterWindowClass "), 27u);
    EXPECT_EQ(count("SearchExtensionDir "), 9u);
    EXPECT_EQ(count("ShowSplash"), 0u);
    EXPECT_EQ(TheFrame().programDir, "/opt/kit/bin/");
    // The shutdown saved the settings and the key bindings.
    EXPECT_EQ(ReadSetting("KeyBindings", "<F1>", ""), "13001,0,0,0");
    EXPECT_NE(ReadSetting("Colors", "Source", ""), "");
    // The status bar read "Command" once the filter was in place.
    EXPECT_EQ(TheStatusBar().texts[0], " Command");
}

TEST_F(StartupTest, TheSourceHostFillsTheMdiClient)
{
    // Without an MDI client of the window layer's own the source host
    // fills the main window's client (1000 by 700) between the bars; with
    // one (beside the project browser, between the bars) it fills that.
    const struct {
        Rect mdi;
        std::string created;
    } cases[] = {
        {{}, ",1000,677"},
        {{0, 0, 750, 649}, "CreateSourceWindow 0,0,750,649"},
        {{0, 0, 1000, 872}, "CreateSourceWindow 0,0,1000,872"},
    };
    for (const auto& c : cases) {
        ui.mdi = c.mdi;
        EXPECT_EQ(start({"-b"}), 0);
        std::vector<std::string> created;
        for (const std::string& line : ui.log)
            if (line.rfind("CreateSourceWindow", 0) == 0)
                created.push_back(line);
        ASSERT_EQ(created.size(), 1u);
        EXPECT_TRUE(created[0].ends_with(c.created)) << created[0];
    }
}

TEST_F(StartupTest, SplashStaysTwoSeconds)
{
    EXPECT_EQ(start({}), 0);
    EXPECT_TRUE(in_order({"ShowSplash", "Sleep 50", "CreateMainWindow", "DestroySplash", "InstallMessageFilter"}));
    // The fake clock advances a twentieth of a second per sleep.
    EXPECT_GE(count("Sleep "), 40u - 20u);
    EXPECT_LE(count("Sleep "), 40u);
}

TEST_F(StartupTest, MinimisedStartHasNoSplash)
{
    start({"-m"});
    EXPECT_EQ(count("ShowSplash"), 0u);
    EXPECT_FALSE(TheFrame().normalShow);
}

TEST_F(StartupTest, SettingsBecomeMenuCommands)
{
    write_ini("[Options]\nTile=Vertical\nVarFormat=full\nLOAD_SYMB_ONLY=y\nDefIntFormat=hex\nAUTOCMD=Yes\n"
              "[Load]\nCode=no\n");
    start({"-b"});
    EXPECT_TRUE(logged("TileChildren vertical"));
    EXPECT_TRUE(MenuItemChecked(192));
    EXPECT_TRUE(MenuItemChecked(635));
    EXPECT_TRUE(MenuItemChecked(110));
    EXPECT_TRUE(MenuItemChecked(462));
    EXPECT_TRUE(TheFrame().autocmd);
    EXPECT_FALSE(Frame().settings.loadCode);
    EXPECT_EQ(MenuItemText(101), "&Load (Symbols Only)");
    // The shutdown writes the load option back.
    EXPECT_EQ(ReadSetting("Options", "LOAD_SYMB_ONLY", ""), "Y");
}

TEST_F(StartupTest, StartCommandFileAndQuit)
{
    // The start command file runs before the loop; quit ends at the quit
    // point: no loop, the main window destroyed without a close request.
    dir.write("start.cmd", "x 1\nquit\nx 2\n");
    extensions.commandNames = {"x 2"};
    EXPECT_EQ(start({"-b", "-i", dir.file("start.cmd")}), 0);
    EXPECT_TRUE(TheFrame().quitRequested);
    EXPECT_EQ(count("RunMessageLoop"), 0u);
    EXPECT_EQ(count("RequestClose"), 0u);
    EXPECT_TRUE(in_order({"QuitMessageLoop", "DestroyMainWindow", "CloseExtensions"}));
    EXPECT_TRUE(extensions.commandsRun.empty());
}

TEST_F(StartupTest, StartFileFromTheSettings)
{
    dir.write("s.cmd", "quit\n");
    write_ini("[OPTIONS]\nSTARTFILE=" + dir.file("s.cmd") + "\n");
    start({"-b"});
    EXPECT_TRUE(TheFrame().quitRequested);
    // An over-long -i name is refused and no start file runs.
    SetUp();
    write_ini("[OPTIONS]\nSTARTFILE=" + dir.file("s.cmd") + "\n");
    start({"-b", "-i", std::string(300, 'n')});
    EXPECT_FALSE(TheFrame().quitRequested);
    EXPECT_EQ(count("Box Error: Command File Name Too Long: "), 1u);
    EXPECT_EQ(count("RunMessageLoop"), 1u);
}

TEST_F(StartupTest, IllegalSwitchLoadsNoProgram)
{
    start({"-b", "-q", "prog.h12"});
    EXPECT_TRUE(logged("Box Error: Illegal Option: -q prog.h12"));
    EXPECT_EQ(count("LoadProgramDialog"), 0u);
}

TEST_F(StartupTest, FailedClassRegistration)
{
    ui.failingClasses = {"CHILDMENU"};
    EXPECT_EQ(start({"-b"}), EXIT_FAILURE_STATUS);
    EXPECT_TRUE(logged("Box Error: Can't Register HOSTMENU Class "));
    EXPECT_EQ(count("CreateMainWindow"), 0u);
    EXPECT_EQ(count("RegisterWindowClass "), 3u);
}

TEST_F(StartupTest, FailedMainWindow)
{
    ui.createMainWindowFails = true;
    EXPECT_EQ(start({"-b"}), EXIT_FAILURE_STATUS);
    EXPECT_EQ(count("RunMessageLoop"), 0u);
}

TEST_F(StartupTest, FailedConnection)
{
    // No extension search, no second pass, no program; the shutdown runs and
    // the status reports the failure.
    NoConnection none;
    SetKernelServices({&none, &TheFrameServices(), nullptr, &extensions});
    EXPECT_EQ(start({"-b", "-v", "prog.h12"}), EXIT_FAILURE_STATUS);
    EXPECT_TRUE(logged("Box Error: Unable to establish connection"));
    EXPECT_EQ(count("SearchExtensionDir"), 0u);
    EXPECT_EQ(count("LoadProgramDialog"), 0u);
    EXPECT_EQ(count("RunMessageLoop"), 0u);
    EXPECT_TRUE(logged("CloseExtensions"));
    SetKernelServices({&target, &TheFrameServices(), nullptr, &extensions});
}

TEST_F(StartupTest, FailedConnectionStillRunsTheStartFile)
{
    // The -i file runs before the frame closes; no program is loaded and
    // the loop is not entered.
    NoConnection none;
    SetKernelServices({&none, &TheFrameServices(), nullptr, &extensions});
    dir.write("start.cmd", "x 2\n");
    extensions.commandNames = {"x 2"};
    EXPECT_EQ(start({"-b", "-i", dir.file("start.cmd"), "prog.h12"}), EXIT_FAILURE_STATUS);
    EXPECT_EQ(extensions.commandsRun, std::vector<std::string>{"x 2"});
    EXPECT_EQ(count("LoadProgramDialog"), 0u);
    EXPECT_EQ(count("RunMessageLoop"), 0u);
    EXPECT_TRUE(in_order({"RequestClose", "CloseExtensions"})) << ::testing::PrintToString(ui.log);
    SetKernelServices({&target, &TheFrameServices(), nullptr, &extensions});
}

TEST_F(StartupTest, StartFileThatCannotBeReadFailsTheSession)
{
    EXPECT_EQ(start({"-b", "-i", dir.file("nosuch.cmd")}), EXIT_FAILURE_STATUS);
    EXPECT_EQ(count("RunMessageLoop"), 1u);
}

TEST_F(StartupTest, QuitFromAMenuCommandLeavesTheLoop)
{
    // `quit` typed while the loop runs: the flag and the loop's end.
    TheFrame().quitRequested = false;
    docmd("quit", 1);
    EXPECT_TRUE(TheFrame().quitRequested);
    EXPECT_TRUE(logged("QuitMessageLoop"));
}
