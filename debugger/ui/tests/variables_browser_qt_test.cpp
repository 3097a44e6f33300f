// The variables browser windows offscreen over a program built by the kit
// and run on the simulated chip: the Browse menu's browsers in their hosts,
// arrays opened into elements, a format from the popup's commands, frozen
// panes, the "Update" dialog, and the data refresh loop that shows a value
// changed while the target is marked running.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QDeadlineTimer>
#include <QToolBar>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "debugger/kernel/run_state.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/ui/model/key_bindings.h"
#include "debugger/ui/model/menu_model.h"
#include "debugger/ui/model/tool_bar.h"
#include "debugger/ui/model/variables_browser.h"
#include "debugger/ui/qt/frame_dialogs_qt.h"
#include "debugger/ui/qt/variables_browser_qt.h"
#include "debugger/ui/tests/qt_program_fixture.h"

namespace {

constexpr const char* variables_browser_qt_main_c =
    "int counter;\n"
    "int table[4];\n"
    "int bump(int n)\n"
    "{\n"
    "    counter = counter + n;\n"
    "    return counter;\n"
    "}\n"
    "int main(void)\n"
    "{\n"
    "    int i;\n"
    "    for (i = 0; i < 4; ++i)\n"
    "        table[i] = bump(i + 1);\n"
    "    return 0;\n"
    "}\n";

class VariablesBrowserQt : public QtProgramTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BuildProgram({{"main.c", variables_browser_qt_main_c}}));
        StartFrame();
        run("load " + dir.file("prog.h12"));
        run("break " + dir.file("main.c") + ":5");
        run("go");
    }
    void TearDown() override
    {
        CloseVariablesBrowserWindows();
        RefreshFrequency() = 1000;
        QtProgramTest::TearDown();
    }
    static std::string texts(QTreeWidgetItem* item, int depth)
    {
        std::string out;
        for (int i = 0; i < item->childCount(); ++i) {
            QTreeWidgetItem* c = item->child(i);
            out += std::string(static_cast<size_t>(depth), '\t') + c->text(0).toStdString() + "\n";
            if (c->isExpanded())
                out += texts(c, depth + 1);
        }
        return out;
    }
    static std::string texts(QTreeWidget* tree) { return texts(tree->invisibleRootItem(), 0); }
    static QTreeWidgetItem* find(QTreeWidget* tree, const std::string& part)
    {
        for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it)
            if ((*it)->text(0).toStdString().find(part) != std::string::npos)
                return *it;
        return nullptr;
    }
    static QTreeWidget* tree(int scope)
    {
        VariablesBrowserWidget* w = VariablesBrowserPaneWidget(scope, 0);
        return w != nullptr ? w->tree() : nullptr;
    }
};

TEST_F(VariablesBrowserQt, BrowseMenuBrowsersFollowTheProgram)
{
    FrameCommand(MENU_VAR_FULL);
    FrameCommand(SCOPE_GLOBAL);
    FrameCommand(382);  // the current function in Brief
    ASSERT_NE(VariablesBrowserHost(SCOPE_GLOBAL), nullptr);
    ASSERT_NE(VariablesBrowserHost(SCOPE_FUNCTION), nullptr);
    EXPECT_EQ(VariablesBrowserHost(SCOPE_GLOBAL)->windowTitle().toStdString(), "Application Variables Browser");
    EXPECT_STREQ(VariablesBrowserHost(SCOPE_GLOBAL)->hostClass().name, "KIVVHOST");
    EXPECT_EQ(VariablesBrowser(SCOPE_FUNCTION)->command, 382);
    // Opening the same scope again makes no second window.
    HostWindow* first = VariablesBrowserHost(SCOPE_FUNCTION);
    FrameCommand(383);
    EXPECT_EQ(VariablesBrowserHost(SCOPE_FUNCTION), first);

    QTreeWidget* function = tree(SCOPE_FUNCTION);
    QTreeWidget* globals = tree(SCOPE_GLOBAL);
    ASSERT_NE(function, nullptr);
    ASSERT_NE(globals, nullptr);
    std::string shown = texts(function);
    EXPECT_EQ(function->topLevelItem(0)->text(0).toStdString(), "bump()") << shown;
    EXPECT_EQ(shown.find(" = "), std::string::npos) << shown;  // Brief: no values
    shown = texts(globals);
    EXPECT_EQ(globals->topLevelItem(0)->text(0).toStdString(), dir.file("main.c")) << shown;
    EXPECT_NE(shown.find("     at 0x"), std::string::npos) << shown;
    EXPECT_NE(shown.find("counter = 0\n"), std::string::npos) << shown;

    // The array opens into four elements two bytes apart.
    QTreeWidgetItem* table = find(globals, "table");
    ASSERT_NE(table, nullptr);
    table->setExpanded(true);
    QApplication::processEvents();
    table = find(globals, "table");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->childCount(), 4) << texts(globals);
    VariableTreeNode* e0 = VariablesBrowserWidget::node(table->child(0));
    VariableTreeNode* e3 = VariablesBrowserWidget::node(table->child(3));
    ASSERT_TRUE(e0 != nullptr && e3 != nullptr && e0->data && e3->data);
    EXPECT_EQ(e3->data->effectiveAddress - e0->data->effectiveAddress, 6u);
    EXPECT_NE(table->child(3)->text(0).toStdString().find("table[3] = 0"), std::string::npos);

    // Hexadecimal from the popup's commands; the next stop refreshes it.
    VariablesBrowserWidget* pane = VariablesBrowserPaneWidget(SCOPE_GLOBAL, 0);
    pane->command(348, VariablesBrowserWidget::node(find(globals, "counter")));
    run("go");
    EXPECT_NE(texts(globals).find("counter = 0x1\n"), std::string::npos) << texts(globals);
    // Frozen: the next stop leaves the texts alone; Auto Refresh again.
    pane->command(BROWSER_FROZEN, nullptr);
    run("go");
    EXPECT_NE(texts(globals).find("counter = 0x1\n"), std::string::npos) << texts(globals);
    pane->command(BROWSER_AUTO_REFRESH, nullptr);
    run("go");
    EXPECT_NE(texts(globals).find("counter = 0x6\n"), std::string::npos) << texts(globals);  // 1+2+3
    VariablesBrowserHost(SCOPE_GLOBAL)->grab();

    // Closing the window forgets the command that opened it.
    VariablesBrowserHost(SCOPE_FUNCTION)->close();
    QApplication::processEvents();
    EXPECT_EQ(VariablesBrowserHost(SCOPE_FUNCTION), nullptr);
    EXPECT_FALSE(VariablesBrowser(SCOPE_FUNCTION)->open);
    EXPECT_EQ(VariablesBrowser(SCOPE_FUNCTION)->command, 0);
}

TEST_F(VariablesBrowserQt, TheUpdateDialogWritesAnEvaluatedValueOnly)
{
    FrameCommand(MENU_VAR_STANDARD);
    FrameCommand(SCOPE_FILE);
    QTreeWidget* file = tree(SCOPE_FILE);
    ASSERT_NE(file, nullptr);
    VariablesBrowserWidget* pane = VariablesBrowserPaneWidget(SCOPE_FILE, 0);
    VariableTreeNode* counter = VariablesBrowserWidget::node(find(file, "counter"));
    ASSERT_TRUE(counter != nullptr && counter->data);
    const uint32_t address = counter->data->effectiveAddress;
    const struct {
        const char* text;
        bool ok;
        uint16_t value;
    } cases[] = {{"0x30", true, 0x30}, {"12abc", true, 0x30}, {"7", false, 0x30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string caption;
        SetDialogDriver([&](QDialog& d) {
            caption = d.windowTitle().toStdString();
            d.findChild<QLineEdit*>("c704")->setText(c.text);
            d.findChild<QPushButton*>(c.ok ? "c701" : "c702")->click();
        });
        pane->command(350, counter);
        SetDialogDriver(nullptr);
        EXPECT_EQ(caption, "counter");
        bool read = true;
        EXPECT_EQ(ReadTargetWord(address, &read), c.value);
        EXPECT_TRUE(read);
        counter = VariablesBrowserWidget::node(find(file, "counter"));
        ASSERT_NE(counter, nullptr);
    }
    EXPECT_NE(texts(file).find("counter = 48\n"), std::string::npos) << texts(file);
}

TEST_F(VariablesBrowserQt, TheDataRefreshLoopShowsAValueChangedWhileRunning)
{
    FrameCommand(MENU_VAR_STANDARD);
    FrameCommand(SCOPE_GLOBAL);
    QTreeWidget* globals = tree(SCOPE_GLOBAL);
    ASSERT_NE(globals, nullptr);
    VariableTreeNode* counter = VariablesBrowserWidget::node(find(globals, "counter"));
    ASSERT_TRUE(counter != nullptr && counter->data);
    const uint32_t address = counter->data->effectiveAddress;
    RefreshFrequency() = 10;

    // Once the loop runs, the value changes behind the views' back; the
    // loop is stopped when a refresh has shown it (or after a generous
    // bound, which fails the test).
    bool runningSeen = false;
    bool shown = false;
    QDeadlineTimer bound(20000);
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!DataRefreshRunning())
            return;
        if (!runningSeen) {
            runningSeen = Frame().windows.running;
            WriteTargetWord(address, 1234);
        }
        if (texts(globals).find("counter = 1234\n") != std::string::npos) {
            shown = true;
            RequestStop();
        } else if (bound.hasExpired()) {
            RequestStop();
        }
    });
    watch.start();
    FrameCommand(214);
    watch.stop();
    EXPECT_TRUE(runningSeen);
    EXPECT_TRUE(shown) << texts(globals);
    EXPECT_FALSE(Frame().windows.running);
    EXPECT_FALSE(DataRefreshRunning());
    // Stopped: the target answers commands again.
    run("go");
    EXPECT_NE(texts(globals).find("counter = 1235\n"), std::string::npos) << texts(globals);
}

// The tool bar's Stop (command 1), Enter and Escape end the data refresh
// loop as they end a run: Stop stays enabled while the loop runs, and
// once the loop is over the Debug and File menus and the run buttons are
// back.
TEST_F(VariablesBrowserQt, StopEnterAndEscapeEndTheDataRefreshLoop)
{
    ui.InstallMessageFilter();
    ui.ShowToolBar(true);
    ASSERT_NE(ui.mainWindow()->toolBar(), nullptr);
    auto tool = [&](int command) -> QAction* {
        for (QAction* a : ui.mainWindow()->toolBar()->actions())
            if (a->toolTip() == ToolTipText(command))
                return a;
        return nullptr;
    };
    QAction* stopAction = tool(1);
    QAction* goAction = tool(201);
    ASSERT_TRUE(stopAction != nullptr && goAction != nullptr);
    EXPECT_FALSE(stopAction->isEnabled());
    RefreshFrequency() = 1000;

    const struct {
        const char* name;
        int key;      // 0: the Stop button
        bool inLoop;  // else taken by the poll that shows the running state
    } cases[] = {{"Stop", 0, true}, {"Stop as the loop starts", 0, false}, {"Enter", Qt::Key_Return, true},
                 {"Escape", Qt::Key_Escape, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool stopEnabled = false, debugGreyed = false, pumped = false, bounded = false;
        // Posted twice so that it runs in the loop's own pump; a generous
        // bound ends the loop otherwise (and fails the test).
        auto stop = [&] {
            if (!DataRefreshRunning())
                return;
            pumped = true;
            stopEnabled = stopAction->isEnabled();
            debugGreyed = MenuAt({MENU_DEBUG})->greyed;
            if (c.key == 0) {
                stopAction->trigger();
            } else {
                QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
                QApplication::sendEvent(ui.mainWindow(), &press);
                QKeyEvent release(QEvent::KeyRelease, c.key, Qt::NoModifier);
                QApplication::sendEvent(ui.mainWindow(), &release);
            }
        };
        if (c.inLoop)
            QTimer::singleShot(0, [&] { QTimer::singleShot(0, stop); });
        else
            QTimer::singleShot(0, stop);
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, [&] {
            bounded = true;
            RequestStop();
        });
        bound.start(30000);
        FrameCommand(214);
        bound.stop();
        EXPECT_TRUE(pumped);
        EXPECT_FALSE(bounded);
        EXPECT_TRUE(stopEnabled);
        EXPECT_TRUE(debugGreyed);
        EXPECT_FALSE(DataRefreshRunning());
        EXPECT_FALSE(Frame().windows.running);
        EXPECT_FALSE(MenuAt({MENU_DEBUG})->greyed);
        EXPECT_FALSE(MenuAt({MENU_FILE})->greyed);
        EXPECT_FALSE(stopAction->isEnabled());
        EXPECT_TRUE(goAction->isEnabled());
    }
}

// Commands 382-384 have no item in the main menu; a function key bound to
// one opens the current function's browser in its format, and the check
// mark kept for the command touches no item.
TEST_F(VariablesBrowserQt, KeyBindingsOpenTheFunctionBrowserInEachFormat)
{
    ui.InstallMessageFilter();
    const struct {
        int command;
        bool values, addresses;
    } cases[] = {{382, false, false}, {383, true, false}, {384, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_EQ(FindMenuItem(c.command), nullptr);
        ResetKeyBindings();
        TheKeyBindings().keys[8][1] = c.command;  // Shift+F9
        LabelMenuShortcuts();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F9, Qt::ShiftModifier);
        QApplication::sendEvent(ui.mainWindow(), &press);
        ASSERT_NE(VariablesBrowserHost(SCOPE_FUNCTION), nullptr);
        EXPECT_EQ(VariablesBrowser(SCOPE_FUNCTION)->command, c.command);
        const std::string shown = texts(tree(SCOPE_FUNCTION));
        ASSERT_GT(tree(SCOPE_FUNCTION)->topLevelItemCount(), 0);
        EXPECT_EQ(tree(SCOPE_FUNCTION)->topLevelItem(0)->text(0).toStdString(), "bump()") << shown;
        EXPECT_EQ(shown.find(" = ") != std::string::npos, c.values) << shown;
        EXPECT_EQ(shown.find("     at ") != std::string::npos, c.addresses) << shown;
        // The Browse menu's own format marks stay as they were.
        EXPECT_TRUE(FindMenuItem(MENU_VAR_STANDARD)->checked);
        // A second press while it is open makes no second browser.
        HostWindow* first = VariablesBrowserHost(SCOPE_FUNCTION);
        QApplication::sendEvent(ui.mainWindow(), &press);
        EXPECT_EQ(VariablesBrowserHost(SCOPE_FUNCTION), first);
        CloseVariablesBrowserWindow(SCOPE_FUNCTION);
        EXPECT_EQ(VariablesBrowserHost(SCOPE_FUNCTION), nullptr);
        EXPECT_EQ(VariablesBrowser(SCOPE_FUNCTION)->command, 0);
    }
    ResetKeyBindings();
}

}  // namespace
