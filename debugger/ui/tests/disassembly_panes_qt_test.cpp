// The disassembly window of a two-core program offscreen, over a program
// built by the kit and run on the simulated chip: the second core's pane
// below the first with its own "Dump" bar, both following the PC through
// steps, a click in the second pane's address column setting a breakpoint
// the run stops at, and a load of a one-core program leaving one pane that
// fills the window.
#include <QApplication>
#include <QMouseEvent>

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/events.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/services.h"
#include "debugger/ui/model/disassembly_window.h"
#include "debugger/ui/qt/disassembly_window_qt.h"
#include "debugger/ui/tests/qt_program_fixture.h"

namespace {

constexpr const char* disassembly_panes_qt_main_c =
    "int total;\n"
    "int twice(int n) { return n + n; }\n"
    "int main(void)\n"
    "{\n"
    "    int i;\n"
    "    for (i = 0; i < 4; ++i)\n"
    "        total = total + twice(i);\n"
    "    return total;\n"
    "}\n";

class DisassemblyPanesQt : public QtProgramTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BuildProgram({{"main.c", disassembly_panes_qt_main_c}}));
        StartFrame();
        DestroyDisassemblyViews();
        run("load " + dir.file("prog.h12"));
        run("break " + dir.file("main.c") + ":7");
        run("go");
        if (!Frame().windows.disassemblyWindowShown)
            FrameCommand(MENU_DISASSEMBLY);
        host = ui.host(ViewKind::Disassembly);
        ASSERT_NE(host, nullptr);
        host->resize(420, 360);
        QApplication::processEvents();
    }
    void TearDown() override
    {
        SetTwoCoreFlags(0);
        if (Frame().windows.disassemblyWindowShown)
            FrameCommand(MENU_DISASSEMBLY);
        QtProgramTest::TearDown();
    }
    // The program is for two cores now: the kernel makes the panes anew.
    void two_cores(uint32_t flags)
    {
        SetTwoCoreFlags(flags);
        Views().CreateDisassemblyPanes();
        QApplication::processEvents();
    }
    static bool shows(const DisassemblyView& v, uint32_t address)
    {
        return std::find(v.lineAddresses.begin(), v.lineAddresses.end(), address) != v.lineAddresses.end();
    }

    HostWindow* host = nullptr;
};

TEST_F(DisassemblyPanesQt, TheSecondCoresPaneSitsBelowTheFirstAndFollowsThePc)
{
    // One core: one pane filling the host below its bar.
    EXPECT_EQ(host->pane(1), nullptr);
    EXPECT_EQ(QtDisassemblyWindow::widget(1), nullptr);
    DisassemblyPaneWidget* first = QtDisassemblyWindow::widget(0);
    ASSERT_NE(first, nullptr);
    const int fullHeight = first->height();

    two_cores(0x01);
    DisassemblyPaneWidget* second = QtDisassemblyWindow::widget(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(host->pane(1), second);
    EXPECT_EQ(QtDisassemblyWindow::widget(0), first);  // the same widget, a new record
    ASSERT_NE(host->bar(1), nullptr);
    EXPECT_TRUE(second->isVisible());
    // Stacked: core 0 on top, the second bar and core 1 below, each about half.
    EXPECT_LE(first->geometry().bottom(), host->bar(1)->geometry().top());
    EXPECT_LE(host->bar(1)->geometry().bottom(), second->geometry().top());
    EXPECT_LT(first->height(), fullHeight);
    EXPECT_NEAR(first->height(), second->height(), host->bar(1)->height() + 2);
    EXPECT_EQ(second->view()->core, 1);

    const uint32_t pc = ReadPagedPC() & 0xFFFFFF;
    second->grab();
    EXPECT_TRUE(shows(*second->view(), pc));
    EXPECT_EQ(second->view()->firstAddress, pc);
    for (int i = 0; i < 3; ++i) {
        run("istep");
        const uint32_t now = ReadPagedPC() & 0xFFFFFF;
        EXPECT_TRUE(shows(*first->view(), now)) << i;
        EXPECT_TRUE(shows(*second->view(), now)) << i;
    }

    // A right click in the second pane's address column sets a breakpoint
    // there; the run stops at it (the first row: the loop's line, which
    // runs again).
    run("del *");
    const DisassemblyView& v = *second->view();
    ASSERT_GE(v.lineAddresses.size(), 4u);
    const uint32_t target_address = v.lineAddresses[0];
    const QPoint at(v.charWidth + 1, 1);
    QMouseEvent press(QEvent::MouseButtonPress, at, second->viewport()->mapToGlobal(at), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(second->viewport(), &press);
    EXPECT_EQ(second->lastClick.outcome, DisassemblyOutcome::Command);
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events().front().key & 0xFFFFFF, target_address);
    run("go");
    EXPECT_EQ(ReadPagedPC() & 0xFFFFFF, target_address);
    EXPECT_TRUE(shows(*second->view(), target_address));

    // Made anew again for two cores: the same two widgets stay.
    two_cores(0x01);
    EXPECT_EQ(QtDisassemblyWindow::widget(1), second);
    EXPECT_EQ(host->pane(1), second);

    // A load of a one-core program: the second pane goes, the first fills
    // the host again.
    run("load " + dir.file("prog.h12"));
    QApplication::processEvents();
    EXPECT_EQ(DisassemblyPane(1), nullptr);
    EXPECT_EQ(host->pane(1), nullptr);
    EXPECT_EQ(host->bar(1), nullptr);
    EXPECT_EQ(QtDisassemblyWindow::widget(0), first);
    EXPECT_EQ(first->height(), fullHeight);
    ASSERT_NE(first->view(), nullptr);
    first->grab();
    EXPECT_TRUE(shows(*first->view(), ReadPagedPC() & 0xFFFFFF));
}

TEST_F(DisassemblyPanesQt, ClosingTheWindowDropsBothPanes)
{
    two_cores(0x01);
    ASSERT_NE(DisassemblyPane(1), nullptr);
    FrameCommand(MENU_DISASSEMBLY);
    QApplication::processEvents();
    EXPECT_EQ(DisassemblyPane(0), nullptr);
    EXPECT_EQ(DisassemblyPane(1), nullptr);
    // A load with the window closed makes no pane.
    two_cores(0x01);
    EXPECT_EQ(DisassemblyPane(0), nullptr);
    EXPECT_EQ(DisassemblyPane(1), nullptr);
    // A stop inside a C line opens the window again: on a two-core program
    // with both panes at once, both at the PC.
    run("istep");
    QApplication::processEvents();
    DisassemblyPaneWidget* first = QtDisassemblyWindow::widget(0);
    DisassemblyPaneWidget* second = QtDisassemblyWindow::widget(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    HostWindow* reopened = ui.host(ViewKind::Disassembly);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->pane(1), second);
    const uint32_t pc = ReadPagedPC() & 0xFFFFFF;
    EXPECT_TRUE(shows(*first->view(), pc));
    EXPECT_TRUE(shows(*second->view(), pc));
}

}  // namespace
