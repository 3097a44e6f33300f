// The frame's windows offscreen over a program built by the kit: tiled
// windows fill the MDI client's area without leaving it, a window opened
// while the windows are tiled takes a tile of its own, and the Windows
// menu leads to every window.
#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <utility>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QListWidget>
#include <QScrollBar>
#include <QToolBar>

#include "debugger/ui/model/frame_state.h"
#include "debugger/ui/model/memory_windows.h"
#include "debugger/ui/qt/frame_dialogs_qt.h"
#include "debugger/ui/qt/project_browser_qt.h"
#include "debugger/ui/model/status_bar.h"
#include "debugger/ui/tests/qt_program_fixture.h"

namespace {

// The global squares is what the memory window test looks up by name. That test also builds this
// text again between two other arrays, so the name has to stay while its address changes.
constexpr const char* frame_windows_main_c =
    "int squares[8];\n"
    "int main(void)\n"
    "{\n"
    "    int i;\n"
    "    for (i = 0; i < 8; ++i)\n"
    "        squares[i] = i * i;\n"
    "    return squares[3];\n"
    "}\n";

// Each test starts with this program built and loaded and the frame started. The helpers open
// windows through the frame's own commands and judge the result by the real Qt geometry.
class FrameWindowsQt : public QtProgramTest {
protected:
    void SetUp() override
    {
        // A fatal assertion inside a helper returns from that helper only. The macro ends SetUp as
        // well, so the frame isn't started over a program that failed to build.
        ASSERT_NO_FATAL_FAILURE(BuildProgram({{"main.c", frame_windows_main_c}}));
        StartFrame();
        run("load " + dir.file("prog.h12"));
    }
    QMdiArea* area() { return ui.mainWindow()->mdi(); }
    // Pending events are processed first, so that windows just opened, closed or moved are counted
    // as they now stand. Minimized windows are left out, because neither the counts nor the tile
    // checks are meant to cover them.
    std::vector<QMdiSubWindow*> shown()
    {
        QApplication::processEvents();
        std::vector<QMdiSubWindow*> out;
        for (QMdiSubWindow* w : area()->subWindowList())
            if (w->isVisible() && !w->isMinimized())
                out.push_back(w);
        return out;
    }
    // Opens windows until the area holds `count`.
    void open_windows(size_t count)
    {
        // These commands toggle, so one given for a window that is already open closes it. That
        // doesn't upset the result: shown() is asked again before each command, and the memory
        // windows below make up whatever is still lacking.
        for (int command : {MENU_REGISTERS, MENU_STACK, MENU_MONITORS, MENU_LOCALS, MENU_GLOBALS, MENU_COMMAND_WINDOW})
            if (shown().size() < count)
                FrameCommand(static_cast<uint32_t>(command));
        // Each turn takes another address, and so another title: 0x1000 gives "data:4096", 0x1010
        // gives "data:4112". The assertion leaves the helper when a window can't be opened, which
        // keeps the loop from running on without end.
        for (uint32_t a = 0x1000; shown().size() < count; a += 0x10)
            ASSERT_NE(OpenMemoryWindow(MEMORY_TYPE_DATA, 8, 1, 2, FORMAT_HEX, a, "data:" + std::to_string(a), 0),
                      nullptr);
    }
    // Every shown window lies within the area, none over another, and
    // the area does not scroll.
    void expect_tiles()
    {
        // A subwindow's geometry is given in the viewport's coordinates, so the two rectangles can
        // be compared directly.
        const QRect inside = area()->viewport()->rect();
        const std::vector<QMdiSubWindow*> windows = shown();
        for (size_t i = 0; i < windows.size(); ++i) {
            SCOPED_TRACE(windows[i]->windowTitle().toStdString());
            const QRect g = windows[i]->geometry();
            EXPECT_TRUE(inside.contains(g)) << g.x() << "," << g.y() << " " << g.width() << "x" << g.height()
                                            << " in " << inside.width() << "x" << inside.height();
            // Starting at i + 1 compares each pair once. Tiles that only touch pass: one ending at
            // x = 99 doesn't intersect one starting at x = 100.
            for (size_t k = i + 1; k < windows.size(); ++k)
                EXPECT_FALSE(g.intersects(windows[k]->geometry())) << windows[k]->windowTitle().toStdString();
        }
        EXPECT_FALSE(area()->horizontalScrollBar()->isVisible());
        EXPECT_FALSE(area()->verticalScrollBar()->isVisible());
    }
};

TEST_F(FrameWindowsQt, TiledWindowsFitTheArea)
{
    // Both tile commands go through the same steps on one frame. The memory windows are closed at
    // the end of a pass, so the second doesn't begin with twelve windows.
    for (int tile : {191, 192}) {
        SCOPED_TRACE(tile);
        open_windows(6);
        FrameCommand(static_cast<uint32_t>(tile));
        expect_tiles();
        // A window opened now takes a tile of its own.
        ASSERT_NE(OpenMemoryWindow(MEMORY_TYPE_DATA, 8, 1, 2, FORMAT_HEX, 0x2000, "data:squares", 0), nullptr);
        // No tile command is given between the opening and this check, so the opening itself must
        // have laid the windows out again.
        expect_tiles();
        // Twelve windows tiled again, from an area that scrolls (a window
        // dragged partly out of it).
        open_windows(12);
        QMdiSubWindow* out = shown().front();
        // Only 40 by 30 pixels of the window stay in view. One 300 pixels wide would reach 260
        // past the right edge, which gives the area something to scroll to.
        out->move(area()->viewport()->width() - 40, area()->viewport()->height() - 30);
        QApplication::processEvents();
        // Scrolling to the end shifts the windows against the viewport, so the tile command has to
        // cope with an area that isn't at its origin.
        area()->horizontalScrollBar()->setValue(area()->horizontalScrollBar()->maximum());
        area()->verticalScrollBar()->setValue(area()->verticalScrollBar()->maximum());
        FrameCommand(static_cast<uint32_t>(tile));
        // expect_tiles looks only at shown windows, so one that was hidden or minimized by the
        // tiling would go unnoticed without this count.
        EXPECT_EQ(shown().size(), 12u);
        expect_tiles();
        CloseAllMemoryWindows();
    }
}

TEST_F(FrameWindowsQt, TheWindowsMenuLeadsToEveryWindow)
{
    open_windows(12);
    QMenu* windows = ui.mainWindow()->popupFor(MainMenu().items[MENU_WINDOWS].get());
    ASSERT_NE(windows, nullptr);
    // The menu isn't popped up here, so the signal is emitted by hand for the entries that are
    // made up as it opens.
    emit windows->aboutToShow();
    QStringList children;
    QAction* more = nullptr;
    for (QAction* a : windows->actions())
        if (a->property("child").isValid() && !a->isSeparator()) {
            children << a->text();
            if (a->text() == MORE_WINDOWS_TEXT)
                more = a;
        }
    // The entry for more windows carries the property too, so ten means nine windows listed
    // directly plus that entry, out of twelve open.
    ASSERT_EQ(children.size(), 10);
    ASSERT_NE(more, nullptr);
    // The list of them all: the twelfth chosen becomes active.
    const QList<QMdiSubWindow*> all = area()->subWindowList();
    ASSERT_EQ(all.size(), 12);
    int listed = 0;
    // The driver is set before the trigger, since the dialog is answered while the action runs. It
    // captures locals by reference and is therefore cleared right afterwards.
    SetDialogDriver([&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle().toStdString(), SELECT_WINDOW_TITLE);
        auto* list = DialogControl<QListWidget>(dialog, 100);
        ASSERT_NE(list, nullptr);
        listed = list->count();
        // Rows count from zero, so row 11 is the twelfth window and must match all[11], which
        // subWindowList gives in order of creation.
        list->setCurrentRow(11);
        dialog.accept();
    });
    more->trigger();
    SetDialogDriver(nullptr);
    EXPECT_EQ(listed, 12);
    EXPECT_EQ(area()->activeSubWindow(), all[11]);
    CloseAllMemoryWindows();
}

TEST_F(FrameWindowsQt, TheProjectBrowserEndsAboveTheStatusBarWhichSpansTheClient)
{
    // The bars as the frame's start makes them.
    TheFrame().statusBarShown = true;
    CreateStatusBar(true);
    FrameCommand(MENU_TOOL_BAR);
    ui.CreateProjectBrowser();
    QWidget* panel = ProjectBrowserPanel();
    ASSERT_NE(panel, nullptr);
    QApplication::processEvents();
    MainWindow* main = ui.mainWindow();
    ASSERT_NE(main->statusBarWidget(), nullptr);
    ASSERT_NE(main->toolBar(), nullptr);
    const QRect client = main->client()->rect();
    const QRect status = main->statusBarWidget()->geometry();
    const QRect tools = main->toolBar()->geometry();
    const QRect browser = panel->geometry();
    const QRect mdi = main->mdi()->geometry();
    EXPECT_EQ(status.left(), 0);
    EXPECT_EQ(status.width(), client.width());
    EXPECT_EQ(status.bottom(), client.bottom());
    EXPECT_EQ(tools.width(), client.width());
    EXPECT_EQ(browser.left(), 0);
    // QRect's bottom and right are the last pixels inside, hence the + 1 for a neighbour: a bar 28
    // high at 0 has its bottom at 27, and the browser starts at 28.
    EXPECT_EQ(browser.top(), tools.bottom() + 1);
    EXPECT_LE(browser.bottom(), status.top());
    EXPECT_GT(browser.height(), client.height() / 2);
    EXPECT_EQ(mdi.left(), browser.right() + 1);
    EXPECT_EQ(mdi.right(), client.right());
    // The status bar's parts are shared out over the client's width.
    EXPECT_EQ(TheStatusBar().edges, StatusPartEdges(client.width()));
    // Hidden, the browser gives its width back to the MDI client.
    ui.ToggleProjectBrowser();
    QApplication::processEvents();
    EXPECT_TRUE(TheFrame().projectBrowserHidden);
    EXPECT_EQ(main->mdi()->geometry().left(), 0);
    ui.ToggleProjectBrowser();
    // No events are processed after this second toggle, so the MDI client must already have given
    // way when the call returns. The browser's earlier right edge serves as the measure, so its
    // width must come back unchanged.
    EXPECT_EQ(main->mdi()->geometry().left(), browser.right() + 1);
}

TEST_F(FrameWindowsQt, AMemoryWindowOnAVariableFollowsItIntoAnotherProgram)
{
    ASSERT_TRUE(OpenMemoryWindowFromDialog(MEMORY_TYPE_DATA, "squares"));
    // The newest window is last. The pointer is kept across both later loads, so the window has to
    // live on as the same object.
    MemoryWindowState* w = MemoryWindows().back();
    uint32_t first = 0;
    ASSERT_TRUE(MemoryAddressDialogValue("squares", first));
    EXPECT_EQ(w->firstAddress, first);
    // The program built again with a variable before squares.
    std::filesystem::rename(dir.file("prog.h12"), dir.file("first.h12"));
    ASSERT_NO_FATAL_FAILURE(BuildProgram({{"main.c", std::string("int before[16];\n") + frame_windows_main_c + "int after[16];\n"}}));
    run("load " + dir.file("prog.h12"));
    uint32_t moved = 0;
    ASSERT_TRUE(MemoryAddressDialogValue("squares", moved));
    // Had the address stayed the same, the checks below would pass without the window following
    // anything.
    ASSERT_NE(moved, first);
    EXPECT_EQ(w->firstAddress, moved);
    EXPECT_EQ(w->title, "data:squares");
    // A program without it: the window keeps its place under its address.
    ASSERT_NO_FATAL_FAILURE(BuildProgram({{"main.c", "int main(void)\n{\n    return 0;\n}\n"}}));
    run("load " + dir.file("prog.h12"));
    char title[32];
    // The title falls back to the last known address in hex, so 0x1020 would give "data:0x1020".
    std::snprintf(title, sizeof title, "data:0x%x", moved);
    EXPECT_EQ(w->title, title);
    EXPECT_EQ(w->firstAddress, moved);
    QApplication::processEvents();
    // The model's title was checked above; this looks for the same text on a real subwindow, which
    // has to be updated separately.
    bool captioned = false;
    for (QMdiSubWindow* sub : area()->subWindowList())
        captioned = captioned || sub->windowTitle() == title;
    EXPECT_TRUE(captioned);
    CloseAllMemoryWindows();
}

TEST_F(FrameWindowsQt, EventsBrowseOpensTheListWithinTheArea)
{
    // A smaller frame with windows in it: the list opens wholly within the
    // MDI client's area, which does not scroll.
    ui.mainWindow()->resize(760, 520);
    open_windows(9);
    // One breakpoint is set beforehand so that the list has something to show.
    run("break main");
    FrameCommand(621);
    QMdiSubWindow* list = area()->activeSubWindow();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->windowTitle(), "BREAKPOINTS");
    QApplication::processEvents();
    const QRect inside = area()->viewport()->rect();
    EXPECT_TRUE(inside.contains(list->geometry()))
        << list->x() << "," << list->y() << " " << list->width() << "x" << list->height() << " in " << inside.width()
        << "x" << inside.height();
    EXPECT_FALSE(area()->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(area()->verticalScrollBar()->isVisible());
    CloseAllMemoryWindows();
}

TEST_F(FrameWindowsQt, TheShowMenuTicksTheWindowsThatAreOpen)
{
    const std::pair<ViewKind, int> views[] = {
        {ViewKind::Registers, MENU_REGISTERS}, {ViewKind::Stack, MENU_STACK},     {ViewKind::Disassembly, MENU_DISASSEMBLY},
        {ViewKind::Monitors, MENU_MONITORS},   {ViewKind::Locals, MENU_LOCALS},   {ViewKind::Globals, MENU_GLOBALS},
        {ViewKind::Command, MENU_COMMAND_WINDOW}};
    for (auto [kind, menu] : views) {
        SCOPED_TRACE(menu);
        // A view may be open already, and its command would then close it. Each round therefore
        // starts from a closed window.
        if (ui.host(kind) != nullptr)
            FrameCommand(static_cast<uint32_t>(menu));
        ASSERT_EQ(ui.host(kind), nullptr);
        EXPECT_FALSE(MenuItemChecked(menu));
        // Opened and closed by the menu.
        FrameCommand(static_cast<uint32_t>(menu));
        ASSERT_NE(ui.host(kind), nullptr);
        EXPECT_TRUE(MenuItemChecked(menu));
        FrameCommand(static_cast<uint32_t>(menu));
        EXPECT_EQ(ui.host(kind), nullptr);
        EXPECT_FALSE(MenuItemChecked(menu));
        // Closed by its own close button.
        FrameCommand(static_cast<uint32_t>(menu));
        ASSERT_NE(ui.host(kind), nullptr);
        // This way round the menu command is not involved, so the tick must follow the window
        // itself. Events are processed before the host is asked for, whereas the menu's own
        // closing must show at once.
        ui.host(kind)->close();
        QApplication::processEvents();
        EXPECT_EQ(ui.host(kind), nullptr);
        EXPECT_FALSE(MenuItemChecked(menu));
    }
}

}  // namespace
