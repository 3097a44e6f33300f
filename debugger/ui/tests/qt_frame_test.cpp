// The Qt layer, offscreen: every menu item reaches its command, refusals
// while the target runs, the tiled and cascaded arrangements, the status
// bar's parts and gauge, the key bindings, the child menu bars, the KEYBIND
// dialog, the splash, the rewind of the general capture at the top of the
// loop, a close seen by a command file, and a screenshot of the frame.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>
#include <QToolBar>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "debugger/kernel/command_files.h"
#include "debugger/kernel/kernel.h"
#include "debugger/kernel/testing/fake_target_layer.h"
#include "debugger/kernel/testing/headless_services.h"
#include "debugger/ui/model/frame_command.h"
#include "debugger/ui/model/frame_services.h"
#include "debugger/ui/model/frame_state.h"
#include "debugger/ui/model/layout.h"
#include "debugger/ui/model/menu_model.h"
#include "debugger/ui/model/output_routing.h"
#include "debugger/ui/model/small_services.h"
#include "debugger/ui/model/startup.h"
#include "debugger/ui/model/status_bar.h"
#include "debugger/ui/model/tool_bar.h"
#include "debugger/ui/qt/qt_frame.h"
#include "tests/support/scratch_dir.h"

namespace {

// The window layer with the modal dialogs and the other parts' entry points
// recorded instead of run; the frame's own windows stay real.
class RecordingQtUi : public QtFrameUi {
public:
    std::vector<std::string> log;
    int beeps = 0;
    void note(std::string line) { log.push_back(std::move(line)); }

#define RECORD0(name) \
    void name() override { note(#name); }
#define RECORD1(name, type) \
    void name(type a) override { note(#name " " + std::to_string(a)); }
    RECORD0(ShowAboutBox)
    RECORD0(RequestClose)
    RECORD0(ShowSegmentLoadDialog)
    RECORD0(ReloadProgram)
    RECORD0(ToggleProjectBrowser)
    RECORD0(OpenMemoryWindowDialog)
    RECORD0(EditSourcePath)
    RECORD0(ForgetFirstPaneFile)
    RECORD0(FileBrowserDialog)
    RECORD0(OpenEventsList)
    RECORD0(FunctionBrowserDialog)
    RECORD0(OpenSourceBrowserDialog)
    RECORD0(OpenFileBrowser)
    RECORD0(OpenFunctionBrowser)
    RECORD0(OpenSymbolBrowserDialog)
    RECORD0(MonitorSelection)
    RECORD0(ShowAvailableExtensions)
    RECORD0(ShowLoadedExtensions)
    RECORD0(EditExtensionPath)
    RECORD0(RepaintSourceViews)
    RECORD1(ShowStartFromDialog, int)
    RECORD1(OpenRecentFile, int)
    RECORD1(ShowSearchWindow, long)
    RECORD1(GoStepDialog, int)
    RECORD1(DataRefreshCommand, int)
    RECORD1(OpenFunctionBrowserCommand, int)
    RECORD1(InsertEventBreakpoints, int)
    RECORD1(BuildProjectTrees, int)
    RECORD1(OpenSymbolListWindow, int)
    RECORD1(OpenBreakpointDialog, int)
    RECORD1(SetDefaultRadix, int)
    RECORD1(KivCodeMemUpdate, int)
    RECORD1(UpdateAllMemoryWindows, int)
    RECORD1(FontChanged, int)
    RECORD1(SendToActiveChild, int)
#undef RECORD0
#undef RECORD1

    void Beep() override { ++beeps; }
    void ShowMessageBox(BoxIcon, std::string_view title, std::string_view text) override
    {
        note("Box " + std::string(title) + ": " + std::string(text));
    }
    bool AskYesNo(std::string_view text) override
    {
        note("AskYesNo " + std::string(text));
        return false;
    }
    bool RunKeyBindingDialog() override
    {
        note("RunKeyBindingDialog");
        return false;
    }
    bool ChooseFont(LogicalFont&, uint32_t&) override
    {
        note("ChooseFont");
        return false;
    }
    bool ChooseColour(uint32_t&) override
    {
        note("ChooseColour");
        return false;
    }
    void ShowHelpPage(std::string_view page, std::string_view anchor) override
    {
        note("ShowHelpPage " + std::string(page) + " " + std::string(anchor));
    }
    int LaunchCommand(std::string_view line) override
    {
        note("LaunchCommand " + std::string(line));
        return 33;
    }
    void FocusMainWindow() override
    {
        note("FocusMainWindow");
        QtFrameUi::FocusMainWindow();
    }
    void CascadeChildren() override
    {
        note("CascadeChildren");
        QtFrameUi::CascadeChildren();
    }
    void TileChildren(bool h) override
    {
        note(h ? "TileChildren horizontal" : "TileChildren vertical");
        QtFrameUi::TileChildren(h);
    }
    void DefaultCommand(uint32_t first, const CommandParam& second) override
    {
        note("DefaultCommand " + std::to_string(first));
        QtFrameUi::DefaultCommand(first, second);
    }
    void TargetMenuCommand(uint32_t first, const CommandParam&) override
    {
        note("TargetMenuCommand " + std::to_string(first));
    }
    void LoadProgramDialog(int id, std::string_view file) override
    {
        note("LoadProgramDialog " + std::to_string(id) + " " + std::string(file));
    }
    void SessionMenuCommand(int id, int s) override
    {
        note("SessionMenuCommand " + std::to_string(id) + " " + std::to_string(s));
    }
    bool ShowApplicationMapWindow(std::string_view text) override
    {
        note("ShowApplicationMapWindow");
        return QtFrameUi::ShowApplicationMapWindow(text);
    }
    void ShowCommandWindow(bool on) override
    {
        note(on ? "ShowCommandWindow 1" : "ShowCommandWindow 0");
        QtFrameUi::ShowCommandWindow(on);
    }
    void ShowRegisterWindow(bool on) override
    {
        note(on ? "ShowRegisterWindow 1" : "ShowRegisterWindow 0");
        QtFrameUi::ShowRegisterWindow(on);
    }
    void ShowStackWindow(bool on) override
    {
        note(on ? "ShowStackWindow 1" : "ShowStackWindow 0");
        QtFrameUi::ShowStackWindow(on);
    }
    void ShowDisassemblyWindow(bool on) override
    {
        note(on ? "ShowDisassemblyWindow 1" : "ShowDisassemblyWindow 0");
        QtFrameUi::ShowDisassemblyWindow(on);
    }
    void ShowMonitorWindow(bool on) override
    {
        note(on ? "ShowMonitorWindow 1" : "ShowMonitorWindow 0");
        QtFrameUi::ShowMonitorWindow(on);
    }
    void ToggleLocalsWindow() override
    {
        note("ToggleLocalsWindow");
        QtFrameUi::ToggleLocalsWindow();
    }
    void ToggleGlobalsWindow() override
    {
        note("ToggleGlobalsWindow");
        QtFrameUi::ToggleGlobalsWindow();
    }
    void OpenVariablesBrowser(int id, int, int) override { note("OpenVariablesBrowser " + std::to_string(id)); }
    void CommandWindowCommand(uint32_t first, const CommandParam&) override
    {
        note("CommandWindowCommand " + std::to_string(first));
    }
};

// Every command line the frame hands the kernel passes the extension hook
// first: noted in the window layer's log, so a menu item that only runs a
// command is seen to act whatever the command prints.
class LoggingExtensions : public HeadlessExtensions {
public:
    explicit LoggingExtensions(RecordingQtUi& ui) : ui_(ui) {}
    bool RunExtensionCommand(std::string_view text) override
    {
        ui_.note("Command " + std::string(text));
        return HeadlessExtensions::RunExtensionCommand(text);
    }

private:
    RecordingQtUi& ui_;
};

class QtFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("KIVDEBUG_HOME", dir.path().c_str(), 1);
        SetFrameUi(&ui);
        set_target_services(&bridge);
        InstallFrameServices(&target, &extensions);
        ResetKernel();
        ResetFrameState();
        ResetDisplaySettings();
        ResetOutputRouting();
        ResetCursorState();
        ResetKeyBindings();
        TheStatusBar() = StatusBar{};
        TheToolBar() = ToolBar{};
        TheFrameServices().windows = FrameWindows{};
        TheFrameServices().settings = FrameSettings{};
        LoadMainMenu();
        LoadPopupMenus();
        ScreenMetrics metrics;
        metrics.screenWidth = 1024;
        metrics.screenHeight = 768;
        ReadDisplaySettings(metrics);
        TheDisplaySettings().positions[POS_MAIN] = {40, 30, 1000, 740};
        ASSERT_TRUE(CreateMainWindow());
        ui.InstallMessageFilter();
        main()->show();
        QApplication::processEvents();
        ui.log.clear();
    }
    void TearDown() override
    {
        ui.DestroyMainWindow();
        ResetOutputRouting();
        ResetKernel();
        SetKernelServices({});
        set_target_services(nullptr);
        SetFrameUi(nullptr);
    }
    MainWindow* main() { return ui.mainWindow(); }
    bool logged(const std::string& line) const
    {
        return std::find(ui.log.begin(), ui.log.end(), line) != ui.log.end();
    }
    // Every command action of the menu bar with its id.
    std::vector<std::pair<int, QAction*>> menu_actions()
    {
        std::vector<std::pair<int, QAction*>> found;
        for (int id : MainMenuCommandIds())
            if (QAction* a = main()->actionFor(id))
                found.emplace_back(id, a);
        return found;
    }
    // What a command can change of the frame that no call records.
    std::string snapshot()
    {
        std::string s;
        std::function<void(const MenuItem&)> walk = [&](const MenuItem& m) {
            for (const auto& i : m.items) {
                s += i->text + (i->checked ? "+" : "-") + (i->greyed ? "g" : "e");
                walk(*i);
            }
        };
        walk(MainMenu());
        const FrameState& f = TheFrame();
        s += std::to_string(f.statusBarShown) + std::to_string(f.toolBarShown) + std::to_string(f.sourceAddressColumn) +
             std::to_string(TheDisplaySettings().saveOnExit) + dir.read("KIVDEBUG.INI");
        return s;
    }

    test_support::ScratchDir dir{"vt-ui-qt"};
    RecordingQtUi ui;
    FakeTargetLayer target;
    LoggingExtensions extensions{ui};
    KernelTargetServices bridge;
};

QImage grab_image(QWidget* w) { return w->grab().toImage(); }

}  // namespace

TEST_F(QtFrameTest, MenuBarShowsTheMenuModel)
{
    QList<QAction*> bar = main()->menuBar()->actions();
    ASSERT_EQ(bar.size(), 10);
    EXPECT_EQ(bar[0]->text(), "&File");
    EXPECT_EQ(bar[9]->text(), "&Help");          // the right-alignment mark is dropped
    EXPECT_FALSE(bar[MENU_BROWSE]->isEnabled());  // greyed until a program is loaded
    EXPECT_EQ(main()->actionFor(13001)->text(), "On &Kiv \t<F1>");
    EXPECT_TRUE(main()->actionFor(112)->isChecked());
    EXPECT_FALSE(main()->actionFor(211)->isEnabled());
    // A model change shows at once.
    CheckMenuItem(112, false);
    EXPECT_FALSE(main()->actionFor(112)->isChecked());
    SetMenuItemText(101, "&Load (Symbols Only)");
    EXPECT_EQ(main()->actionFor(101)->text(), "&Load (Symbols Only)");
    EXPECT_EQ(menu_actions().size(), MainMenuCommandIds().size());
}

TEST_F(QtFrameTest, EveryMenuIdReachesItsAction)
{
    // The Browse and Debug popups and item 211 are greyed in the menu; the
    // items still dispatch when triggered.
    for (auto [id, action] : menu_actions()) {
        SCOPED_TRACE(id);
        if (id == MENU_EXIT || id == MENU_CLOSE)
            continue;  // recorded as RequestClose below
        size_t before_log = ui.log.size();
        int before_beeps = ui.beeps;
        std::string before = snapshot();
        action->setEnabled(true);
        action->trigger();
        QApplication::processEvents();
        bool changed = ui.log.size() > before_log || snapshot() != before || ui.beeps > before_beeps;
        EXPECT_TRUE(changed) << "menu id " << id << " did nothing";
        EXPECT_EQ(ui.beeps, before_beeps) << "menu id " << id << " was refused";
    }
    main()->actionFor(MENU_EXIT)->trigger();
    EXPECT_TRUE(logged("RequestClose"));
    // The kernel's command words reached the kernel.
    EXPECT_TRUE(logged("Command go"));
    EXPECT_TRUE(logged("Command zero"));
}

TEST_F(QtFrameTest, ToolBarEntriesRunTheirCommands)
{
    QToolBar* bar = main()->toolBar();
    ASSERT_NE(bar, nullptr);
    int buttons = 0;
    for (QAction* a : bar->actions())
        if (!a->isSeparator()) {
            ++buttons;
            EXPECT_FALSE(a->toolTip().isEmpty());
        }
    EXPECT_EQ(buttons, 19);
    // The Command entry is a check entry: pressed while its window is shown.
    QAction* command = nullptr;
    for (QAction* a : bar->actions())
        if (a->toolTip() == "Toggle Command Window")
            command = a;
    ASSERT_NE(command, nullptr);
    command->trigger();
    EXPECT_TRUE(logged("ShowCommandWindow 1"));
    EXPECT_TRUE(command->isChecked());
    EXPECT_TRUE(main()->actionFor(300)->isChecked());
    // Closing the window by hand releases the entry and the menu check.
    ui.host(ViewKind::Command)->close();
    QApplication::processEvents();
    EXPECT_FALSE(command->isChecked());
    EXPECT_FALSE(main()->actionFor(300)->isChecked());
    EXPECT_FALSE(TheFrame().commandWindowShown);
    // The information field shows the target layer's text.
    SetToolbarInfo("1 Active Code Event");
    EXPECT_EQ(main()->infoField()->text(), "1 Active Code Event");
    EXPECT_EQ(main()->infoField()->focusPolicy(), Qt::NoFocus);
}

TEST_F(QtFrameTest, RefusedWhileRunning)
{
    // The flag alone (menus left enabled): the refused commands beep.
    Frame().windows.running = true;
    for (int id : {101, 107, 201, 203, 204, 205, 209, 211}) {
        int beeps = ui.beeps;
        size_t log = ui.log.size();
        main()->actionFor(id)->setEnabled(true);
        main()->actionFor(id)->trigger();
        EXPECT_EQ(ui.beeps, beeps + 1) << id;
        EXPECT_EQ(ui.log.size(), log) << id << " " << ui.log.back();
    }
    // The run state greys the File and Debug menus and the run buttons.
    UpdateRunState(true, false);
    EXPECT_FALSE(main()->menuBar()->actions()[MENU_DEBUG]->isEnabled());
    EXPECT_FALSE(main()->menuBar()->actions()[MENU_FILE]->isEnabled());
    for (QAction* a : main()->toolBar()->actions()) {
        if (a->toolTip() == "Go") {
            EXPECT_FALSE(a->isEnabled());
        } else if (a->toolTip() == "Stop Execution") {
            EXPECT_TRUE(a->isEnabled());
        }
    }
    // A close request leaves the window open and saves nothing.
    QCloseEvent close;
    QApplication::sendEvent(main(), &close);
    EXPECT_FALSE(close.isAccepted());
    EXPECT_TRUE(ui.MainWindowExists());
    EXPECT_FALSE(dir.exists("KIVDEBUG.INI") && dir.read("KIVDEBUG.INI").find("[LayOut]") != std::string::npos);
    UpdateRunState(false, false);
    EXPECT_TRUE(main()->menuBar()->actions()[MENU_DEBUG]->isEnabled());
}

TEST_F(QtFrameTest, TileAndCascade)
{
    std::vector<HostWindow*> hosts;
    for (const char* title : {"One", "Two", "Three"})
        hosts.push_back(ui.createHost("HOSTWIN", title));
    // With the source host, four children in the MDI client.
    QMdiArea* mdi = main()->mdi();
    ASSERT_EQ(mdi->subWindowList().size(), 4);
    const QSize area = mdi->contentsRect().size();
    for (bool horizontally : {true, false}) {
        FrameCommand(horizontally ? 191 : 192);
        std::vector<Rect> expected = TileRects(4, {0, 0, area.width(), area.height()}, horizontally);
        const QList<QMdiSubWindow*> children = mdi->subWindowList();
        for (int i = 0; i < children.size(); ++i) {
            QRect g = children[i]->geometry();
            EXPECT_EQ((Rect{g.left(), g.top(), g.right() + 1, g.bottom() + 1}), expected[static_cast<size_t>(i)])
                << horizontally << " " << i;
        }
    }
    // A new child re-tiles in the tiled arrangements.
    hosts.push_back(ui.createHost("HOSTWIN", "Four"));
    EXPECT_EQ(mdi->subWindowList().back()->geometry().width(),
              TileRects(5, {0, 0, area.width(), area.height()}, false).back().width());
    // Cascade: each child further right and down than the one before.
    FrameCommand(190);
    const QList<QMdiSubWindow*> stacked = mdi->subWindowList(QMdiArea::StackingOrder);
    for (int i = 1; i < stacked.size(); ++i) {
        EXPECT_GT(stacked[i]->geometry().left(), stacked[i - 1]->geometry().left());
        EXPECT_GT(stacked[i]->geometry().top(), stacked[i - 1]->geometry().top());
    }
    // Free: nothing moves.
    std::vector<QRect> before;
    for (QMdiSubWindow* w : mdi->subWindowList())
        before.push_back(w->geometry());
    FrameCommand(193);
    for (int i = 0; i < mdi->subWindowList().size(); ++i)
        EXPECT_EQ(mdi->subWindowList()[i]->geometry(), before[static_cast<size_t>(i)]);
    // The window list of the Windows menu activates a child by its id.
    FrameCommand(MENU_FIRST_CHILD + 1);
    EXPECT_EQ(mdi->activeSubWindow(), mdi->subWindowList()[1]);
    // The source host refuses to close.
    ui.host(ViewKind::Source)->close();
    EXPECT_NE(ui.host(ViewKind::Source), nullptr);
}

TEST_F(QtFrameTest, StatusBarPartsAndGauge)
{
    StatusBarWidget* status = main()->statusBarWidget();
    ASSERT_NE(status, nullptr);
    QWidget* client = main()->client();
    // At the bottom of the client, as wide as it; the parts from its width.
    EXPECT_EQ(status->geometry().bottom(), client->height() - 1);
    EXPECT_EQ(status->width(), client->width());
    EXPECT_EQ(TheStatusBar().edges, StatusPartEdges(client->width()));
    LeftStatus("Left");
    RightStatus("Right");
    EXPECT_EQ(TheStatusBar().texts[0], "Left");
    // Resizing moves the part edges.
    main()->resize(main()->width() - 100, main()->height());
    QApplication::processEvents();
    EXPECT_EQ(TheStatusBar().edges, StatusPartEdges(client->width()));

    // The gauge: 25 pixels for 50 of 200, red, at the right end.
    WinStatGauge(1, 200);
    WinStatGaugeAdd(50);
    QRect fill = status->gaugeFill();
    EXPECT_EQ(fill.width(), 25);
    EXPECT_EQ(fill.left(), status->width() - 120);
    QImage image = grab_image(status);
    EXPECT_EQ(image.pixelColor(fill.left() + 10, fill.center().y()), QColor(0xFF, 0, 0));
    EXPECT_NE(image.pixelColor(fill.left() + 40, fill.center().y()), QColor(0xFF, 0, 0));
    WinStatGaugeAdd(150);
    EXPECT_EQ(status->gaugeFill().width(), 100);
    WinStatGauge(0, 0);
    EXPECT_TRUE(status->gaugeFill().isEmpty());

    // 390 twice: the MDI client grows by the bar and shrinks again.
    int height = main()->mdi()->height();
    FrameCommand(390);
    EXPECT_EQ(main()->statusBarWidget(), nullptr);
    EXPECT_GT(main()->mdi()->height(), height);
    FrameCommand(390);
    ASSERT_NE(main()->statusBarWidget(), nullptr);
    EXPECT_EQ(main()->mdi()->height(), height);
    // The tool bar likewise moves the MDI client's top.
    int top = main()->mdi()->y();
    FrameCommand(392);
    EXPECT_EQ(main()->mdi()->y(), 0);
    FrameCommand(392);
    EXPECT_EQ(main()->mdi()->y(), top);
}

TEST_F(QtFrameTest, KeyBindingRunsItsCommand)
{
    TheKeyBindings().keys[4][1] = MENU_ABOUT;  // Shift+F5
    QKeyEvent shiftF5(QEvent::KeyPress, Qt::Key_F5, Qt::ShiftModifier);
    QApplication::sendEvent(main()->mdi(), &shiftF5);
    EXPECT_TRUE(logged("ShowAboutBox"));
    // An unbound key runs nothing; F1 runs the help.
    ui.log.clear();
    QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QApplication::sendEvent(main()->mdi(), &f5);
    EXPECT_TRUE(ui.log.empty());
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(main(), &f1);
    EXPECT_TRUE(logged("ShowHelpPage contents "));
    // In a host window too.
    ui.log.clear();
    HostWindow* host = ui.createHost("HOSTWIN", "Host");
    QKeyEvent again(QEvent::KeyPress, Qt::Key_F5, Qt::ShiftModifier);
    QApplication::sendEvent(host, &again);
    EXPECT_TRUE(logged("ShowAboutBox"));
    // Escape is tracked for the runs and the command files.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(main(), &escape);
    EXPECT_TRUE(ui.IsEscapeDown());
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(main(), &release);
    EXPECT_FALSE(ui.IsEscapeDown());
}

TEST_F(QtFrameTest, ChildMenuBar)
{
    static constexpr MenuRow rows[] = {
        {0, "&View", 0, MENU_POPUP}, {1, "&Refresh", 118, 0}, {0, "&Save", 119, 0}, {0, "&Print", 121, 0}};
    auto* pane = new QWidget;
    HostWindow* host = ui.createHost("HOSTWIN", "Bar", pane);
    auto* bar = new ChildMenuBarWidget(BuildMenu(rows), pane, 0, nullptr);
    std::vector<std::pair<int, int>> commands;
    bar->onCommand = [&](int id, int paneNumber) { commands.emplace_back(id, paneNumber); };
    host->setBar(0, bar);
    QApplication::processEvents();
    // The pane sits below the bar.
    EXPECT_EQ(pane->y(), bar->height());
    // A click on "Save" runs its command for pane 0.
    const QFontMetrics m = bar->fontMetrics();
    int save_x = 12 + m.horizontalAdvance("View") + 8;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(save_x, 3), bar->mapToGlobal(QPointF(save_x, 3)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(save_x, 3), bar->mapToGlobal(QPointF(save_x, 3)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &release);
    EXPECT_EQ(commands, (std::vector<std::pair<int, int>>{{119, 0}}));
    // A press right of the last item selects nothing.
    QMouseEvent far(QEvent::MouseButtonPress, QPointF(bar->width() - 2, 3), bar->mapToGlobal(QPointF(bar->width() - 2, 3)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &far);
    EXPECT_EQ(bar->state().selected, -2);
    bar->setStatus("Auto Refresh");
    EXPECT_EQ(bar->state().status, "Auto Refresh");
    // Save and Print of the frame (a key bound to them) go to the active
    // window's first pane as from its bar; a window without a bar takes none.
    commands.clear();
    main()->mdi()->setActiveSubWindow(host);
    ui.QtFrameUi::SendToActiveChild(121);
    ui.QtFrameUi::SendToActiveChild(118);
    EXPECT_EQ(commands, (std::vector<std::pair<int, int>>{{121, 0}, {118, 0}}));
    HostWindow* bare = ui.createHost("HOSTWIN", "Bare");
    main()->mdi()->setActiveSubWindow(bare);
    ui.QtFrameUi::SendToActiveChild(121);
    EXPECT_EQ(commands.size(), 2u);
    EXPECT_EQ(TheStatusBar().texts[0].find("not available"), std::string::npos);
}

TEST_F(QtFrameTest, KeyBindingDialogDrivesTheModel)
{
    KeyBindDialog dialog(main());
    dialog.press(KeyBindingDialog::SHIFT);
    QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &f5);
    EXPECT_EQ(static_cast<QLineEdit*>(dialog.control(KeyBindingDialog::KEY_FIELD))->text(), "<Shift><F5>");
    dialog.model().Select(31);  // "Go. Resume Execution"
    dialog.press(KeyBindingDialog::SET);
    EXPECT_EQ(TheKeyBindings().keys[4][1], 201);
    dialog.press(KeyBindingDialog::CLOSE);
    EXPECT_EQ(dialog.result(), 1);
    LabelMenuShortcuts();
    EXPECT_EQ(main()->actionFor(201)->text(), "&Go \t<Shift><F5>");
}

TEST_F(QtFrameTest, SplashAndAbout)
{
    BuildVersionTexts();
    SplashWindow splash;
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect desktop = screen->geometry();
    EXPECT_GE(splash.width(), desktop.width() / 2 - 32);
    EXPECT_GE(splash.height(), desktop.height() / 2 - 32);
    EXPECT_NEAR(splash.geometry().center().x(), desktop.center().x(), 1);
    QImage image = grab_image(&splash);
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 4u);
    AboutBox about(main());
    auto* kernel = about.findChild<QLabel*>("141");
    ASSERT_NE(kernel, nullptr);
    EXPECT_TRUE(kernel->text().startsWith("Kernel: "));
    EXPECT_EQ(about.findChild<QLabel*>("115")->text(), "for 68HCS12(Paged) BDM");
}

TEST_F(QtFrameTest, GeneralCaptureRewindsAtTheTopOfTheLoop)
{
    const char* text = WinitFakeIo();
    WriteCommandOutput("abc");
    EXPECT_STREQ(text, "abc");
    // An event taken by the loop at its top rewinds the area; it stays active.
    bool ran = false;
    QTimer::singleShot(0, main(), [&] {
        ran = true;
        EXPECT_EQ(CaptureAreaPosition(CaptureKind::General), 0u);
        WriteCommandOutput("in");
        EXPECT_STREQ(CaptureAreaStart(CaptureKind::General), "in");
        QCoreApplication::exit(0);
    });
    static_cast<KivApplication*>(QCoreApplication::instance())->runMessageLoop();
    ASSERT_TRUE(ran);
    EXPECT_TRUE(CaptureAreaActive(CaptureKind::General));
    WinStopFakeIo();
}

TEST_F(QtFrameTest, PumpsBeforeTheLoopLeaveARunningCaptureWhole)
{
    // The start command file and the program named on the command line run
    // before the loop: what their commands pump is not a message of the
    // loop, and a capture begun there (an extension's ExecKivCommand) keeps
    // every character from its start, however many captures came before.
    for (int capture = 0; capture < 2; ++capture) {
        const char* text = WinitFakeIo();
        WriteCommandOutput("pc:");
        bool ran = false;
        QTimer::singleShot(0, main(), [&] { ran = true; });
        while (!ran)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        WriteCommandOutput("04000");
        EXPECT_STREQ(text, "pc:04000");
    }
    WinStopFakeIo();
}

TEST_F(QtFrameTest, CloseSeenByACommandFile)
{
    // A close request while a command file runs saves the layout; the file
    // runs to its end and the quit point takes over.
    dir.write("c.cmd", "x 1\nx 2\nx 3\n");
    extensions.commandNames = {"x 2", "x 3"};
    QTimer::singleShot(0, main(), [this] { main()->close(); });
    RunCommandFile(dir.file("c.cmd").c_str());
    EXPECT_TRUE(TheFrame().quitRequested);
    EXPECT_EQ(extensions.commandsRun, (std::vector<std::string>{"x 2", "x 3"}));
    EXPECT_FALSE(ui.MainWindowExists());
    EXPECT_NE(dir.read("KIVDEBUG.INI").find("[LayOut]"), std::string::npos);
}

namespace {

// Counts the key presses a widget receives.
class KeyCounter : public QObject {
public:
    int presses = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        presses += event->type() == QEvent::KeyPress;
        return false;
    }
};

}  // namespace

TEST_F(QtFrameTest, KeysReachOnePlace)
{
    // A key typed in a view's pane is the pane's, once: a read-only pane
    // leaves it to its host, which does not offer it again.
    FrameCommand(MENU_COMMAND_WINDOW);
    HostWindow* command = ui.host(ViewKind::Command);
    ASSERT_NE(command, nullptr);
    QWidget* pane = command->pane(0);
    KeyCounter counter;
    pane->installEventFilter(&counter);
    main()->activateWindow();
    pane->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), pane);
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(pane, &letter);
    EXPECT_EQ(counter.presses, 1);
    // The source host has the focus itself (its pane takes none): a key
    // goes to the pane once.
    HostWindow* source = ui.host(ViewKind::Source);
    ASSERT_NE(source, nullptr);
    KeyCounter sourceCounter;
    source->pane(0)->installEventFilter(&sourceCounter);
    source->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), source);
    QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QApplication::sendEvent(source, &alt);
    EXPECT_EQ(sourceCounter.presses, 1);
    QKeyEvent altF(QEvent::KeyPress, Qt::Key_F, Qt::AltModifier, "f");
    QApplication::sendEvent(source, &altF);
    EXPECT_LE(sourceCounter.presses, 2);
}

TEST_F(QtFrameTest, PlacesComeBackAsTheyWere)
{
    // The views keep their size through the cascade.
    FrameCommand(MENU_STACK);
    HostWindow* source = ui.host(ViewKind::Source);
    HostWindow* stack = ui.host(ViewKind::Stack);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(stack, nullptr);
    const QSize sourceSize = source->size(), stackSize = stack->size();
    FrameCommand(190);
    QApplication::processEvents();
    EXPECT_EQ(source->size(), sourceSize);
    EXPECT_EQ(stack->size(), stackSize);
    // A close keeps the main window's and the source host's places as the
    // next start gives them back.
    const QRect mainPlace = main()->geometry();
    const QRect sourcePlace = source->geometry();
    main()->close();
    EXPECT_EQ(TheDisplaySettings().positions[POS_SOURCE],
              (Rect{sourcePlace.left(), sourcePlace.top(), sourcePlace.right() + 1, sourcePlace.bottom() + 1}));
    ui.DestroyMainWindow();
    ASSERT_TRUE(CreateMainWindow());
    main()->show();
    QApplication::processEvents();
    EXPECT_EQ(main()->geometry(), mainPlace);
}

TEST_F(QtFrameTest, Screenshot)
{
    // The frame with its views, grabbed into a PNG under the build tree.
    FrameCommand(MENU_COMMAND_WINDOW);
    FrameCommand(MENU_REGISTERS);
    WriteCommandOutput("Kiv> x 1+2\n    1+2 = 3\n");
    LeftStatus("Command");
    FrameCommand(191);
    QApplication::processEvents();
    QImage image = grab_image(main());
    const std::filesystem::path out = std::filesystem::path(VT_BUILD_DIR) / "debugger" / "ui" / "kivdebug_frame.png";
    std::filesystem::create_directories(out.parent_path());
    ASSERT_TRUE(image.save(QString::fromStdString(out.string()), "PNG"));
    QImage read(QString::fromStdString(out.string()));
    ASSERT_FALSE(read.isNull());
    EXPECT_GE(read.width(), 400);
    std::set<QRgb> colours;
    for (int y = 0; y < read.height(); y += 3)
        for (int x = 0; x < read.width(); x += 3)
            colours.insert(read.pixel(x, y));
    EXPECT_GT(colours.size(), 20u) << "the frame looks blank";
    // The command window shows the output.
    EXPECT_TRUE(ui.commandText().contains("1+2 = 3"));
}

int main(int argc, char** argv)
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    KivApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
