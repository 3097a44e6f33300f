// The frame's window layer over Qt: what the display-free frame asks of
// the windows, and stand-ins for the views and dialogs of the parts that
// are not built yet (their windows open as empty hosts; their dialogs say
// they are not available).
#include <QColorDialog>
#include <QCursor>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontDialog>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QStyle>
#include <QThread>
#include <QToolBar>

#include <cstdio>
#include <cstdlib>

#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/program_commands.h"
#include "debugger/kernel/program_file.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/services.h"
#include "debugger/ui/model/frame_command.h"
#include "debugger/ui/model/frame_state.h"
#include "debugger/ui/model/layout.h"
#include "debugger/ui/model/menu_model.h"
#include "debugger/ui/model/small_services.h"
#include "debugger/ui/model/status_bar.h"
#include "debugger/ui/model/tool_bar.h"
#include "debugger/ui/model/command_window.h"
#include "debugger/ui/model/source_panes.h"
#include "debugger/ui/model/target_menu_link.h"
#include "debugger/ui/qt/dialog_controls.h"
#include "debugger/ui/qt/qt_frame.h"
#include "debugger/ui/qt/frame_dialogs_qt.h"
#include "debugger/ui/model/load_dialogs.h"
#include "debugger/ui/model/source_selection.h"
#include "debugger/ui/qt/data_windows_qt.h"
#include "debugger/ui/qt/source_views_qt.h"
#include "debugger/ui/qt/browse_dialogs_qt.h"
#include "debugger/ui/qt/list_windows_qt.h"
#include "debugger/ui/qt/variable_windows_qt.h"
#include "debugger/ui/model/message_texts.h"
#include "debugger/ui/qt/disassembly_window_qt.h"
#include "debugger/ui/qt/list_browsers_qt.h"
#include "debugger/ui/qt/monitor_window_qt.h"
#include "debugger/ui/model/popup_menus.h"
#include "debugger/ui/model/settings_file.h"
#include "debugger/ui/qt/file_function_dialogs_qt.h"
#include "debugger/ui/qt/help_window_qt.h"
#include "debugger/ui/qt/variables_browser_qt.h"
#include "debugger/ui/qt/load_progress_qt.h"

namespace {

// Carries out over Qt what the display-free frame asks for: the main window, its bars, the views
// in the MDI area, dialogs and event pumping. showView() is the centre for the views: it makes a
// pane, createHost() wraps it in an MDI child, hosts_ keeps it by kind, and forget() clears it and
// its menu marks when it closes. The constructor registers the window parts with the models and
// the destructor takes them back. Most methods do nothing while main_ is null, so the models may
// call them before the window exists and after it is gone.
Rect to_rect(const QRect& r) { return {r.left(), r.top(), r.right() + 1, r.bottom() + 1}; }

// The flags and check marks of a view that closed.
void view_closed(ViewKind kind)
{
    // Some of the flags live in TheFrame() and others in Frame().windows, but each view clears its
    // flag, its menu check and its tool bar button together. Left out, one of them would still
    // show a closed view as open.
    switch (kind) {
    case ViewKind::Command:
        TheFrame().commandWindowShown = false;
        CheckMenuItem(MENU_COMMAND_WINDOW, false);
        CheckToolbarButton(MENU_COMMAND_WINDOW, false);
        break;
    case ViewKind::Registers:
        Frame().windows.registerWindowShown = false;
        CheckMenuItem(MENU_REGISTERS, false);
        CheckToolbarButton(MENU_REGISTERS, false);
        break;
    case ViewKind::Disassembly:
        Frame().windows.disassemblyWindowShown = false;
        CheckMenuItem(MENU_DISASSEMBLY, false);
        CheckToolbarButton(MENU_DISASSEMBLY, false);
        break;
    case ViewKind::Stack:
        Frame().windows.stackWindowShown = false;
        CheckMenuItem(MENU_STACK, false);
        CheckToolbarButton(MENU_STACK, false);
        break;
    case ViewKind::Monitors:
        TheFrame().monitorsShown = false;
        CheckMenuItem(MENU_MONITORS, false);
        CheckToolbarButton(MENU_MONITORS, false);
        break;
    case ViewKind::Locals:
        TheFrame().localsShown = false;
        // The variable views also have a window record in the model, which has to be closed along
        // with the widget.
        CloseVariableWindow(VariableWindowKind::Locals);
        CheckMenuItem(MENU_LOCALS, false);
        CheckToolbarButton(MENU_LOCALS, false);
        break;
    case ViewKind::Globals:
        TheFrame().globalsShown = false;
        CloseVariableWindow(VariableWindowKind::Globals);
        CheckMenuItem(MENU_GLOBALS, false);
        CheckToolbarButton(MENU_GLOBALS, false);
        break;
    // Kinds without a case, such as the source view, have no mark to clear here.
    default:
        break;
    }
}

}  // namespace

// The parts that take *this are created before the constructor body runs, so they must not use
// members of this object that are not yet set up. The body then hands out plain pointers to them,
// which stay valid only until the destructor withdraws them.
QtFrameUi::QtFrameUi() : views_(std::make_unique<QtSourceViews>(*this)), memory_(std::make_unique<QtMemoryWindows>(*this)),
      registers_(std::make_unique<QtRegisterWindow>()),
      stack_(std::make_unique<QtStackWindow>()),
      monitorWindows_(std::make_unique<QtMonitorWindows>(*this)),
      aggregateWindows_(std::make_unique<QtAggregateWindows>(*this))
{
    SetMonitorWindowUi(monitorWindows_.get());
    SetAggregateWindowsUi(aggregateWindows_.get());
    SetViewsUi(views_.get());
    SetMemoryWindowsUi(memory_.get());
    SetRegisterWindowUi(registers_.get());
    SetStackWindowUi(stack_.get());
    InstallListWindowsUi(this);
    InstallListBrowsers(this);
    InstallSessionWindows(this);
    InstallVariablesBrowserWindows();
    InstallLoadProgressDialogs();
}

QtFrameUi::~QtFrameUi()
{
    InstallSessionWindows(nullptr);
    SetViewsUi(nullptr);
    // The memory windows are closed while their window layer is still registered; with the next
    // line first, closing them could no longer reach it. The aggregate windows below keep the same
    // order.
    CloseAllMemoryWindows();
    SetMemoryWindowsUi(nullptr);
    SetRegisterWindowUi(nullptr);
    SetStackWindowUi(nullptr);
    InstallListWindowsUi(nullptr);
    InstallListBrowsers(nullptr);
    SetMonitorWindowUi(nullptr);
    CloseAllAggregateWindows();
    SetAggregateWindowsUi(nullptr);
    // The application may already be gone when this object dies. If it is not, it must let go of
    // the filter, which is a member here and would leave a dangling pointer.
    if (filterInstalled_ && qApp != nullptr)
        qApp->removeEventFilter(&filter_);
    delete splash_;
    // Done in the body, while the members still exist, so that callbacks of windows that go down
    // with the main window can still use hosts_.
    delete main_;
    SetVariablesBrowserUi(nullptr);
    SetLoadProgressUi(nullptr);
}

// Null for a kind that was not opened or has been forgotten. The callers take that as "not on
// screen".
HostWindow* QtFrameUi::host(ViewKind kind) const
{
    auto found = hosts_.find(kind);
    return found != hosts_.end() ? found->second.data() : nullptr;
}

// A minimised or maximised window is passed over, because its present geometry is not the place it
// should return to. Conversion matters here: QRect's right edge is inclusive, so a window at x 0
// of width 100 reports 99, and to_rect() stores 100 to make the width come out as 100 again.
void QtFrameUi::keepWindowPlaces() const
{
    for (const auto& [kind, host] : hosts_)
        if (host != nullptr && !host->isMinimized() && !host->isMaximized())
            KeepWindowPlace(kind, to_rect(host->geometry()));
}

// Empty without a command pane, whatever text the model holds.
QString QtFrameUi::commandText() const
{
    return commandPane_ ? QString::fromStdString(CommandWindowText()) : QString();
}

// Wraps a pane in an MDI child and returns it, or null without a main window or for an unknown
// class name. The place it finds is only a first one: showView() may still move the window to
// where it was last closed.
HostWindow* QtFrameUi::createHost(const char* hostClass, const QString& title, QWidget* pane, QSize size,
                                  QWidget* pane2)
{
    if (main_ == nullptr)
        return nullptr;
    const HostClass* c = FindHostClass(hostClass);
    if (c == nullptr)
        return nullptr;
    // Without a pane the window gets a plain white widget as its content.
    if (pane == nullptr) {
        pane = new QWidget;
        pane->setAutoFillBackground(true);
        QPalette pal = pane->palette();
        pal.setColor(QPalette::Window, Qt::white);
        pane->setPalette(pal);
    }
    auto* host = new HostWindow(*c, title, pane, pane2);
    // A default for hosts that are not recorded by kind. showView() replaces it with a call to
    // forget(), which also updates the MDI state.
    host->onDestroyed = [] { MDIUpdate(); };
    main_->mdi()->addSubWindow(host);
    host->resize(size);
    host->show();
    // A new view opens where it can be seen: one the MDI client placed
    // beyond its visible area takes the next cascade place instead, and
    // no part of it lies outside the area (where the client would scroll).
    const QRect area = main_->mdi()->viewport()->rect();
    if (!area.contains(host->geometry())) {
        const int step = host->style()->pixelMetric(QStyle::PM_TitleBarHeight);
        // Counts the windows that were there before, since the new one is already in the list.
        // With an area 600 high, a host 200 high and a caption of 20 there are 20 places: the
        // third window has n = 2 and goes to (40, 40), and the 21st starts again at the corner.
        // The inner max avoids a division by zero, and the outer one gives a host taller than the
        // area a single place at the corner.
        const int n = static_cast<int>(main_->mdi()->subWindowList().size()) - 1;
        const int rows = std::max(1, (area.height() - host->height()) / std::max(step, 1));
        host->move((n % rows) * step, (n % rows) * step);
    }
    keepInArea(host);
    // The view opened last is the active one, in front of the others (the
    // MDI client brings its active child back to the front whenever the
    // frame is activated).
    main_->mdi()->setActiveSubWindow(host);
    MDIUpdate();
    return host;
}

void QtFrameUi::keepInArea(QMdiSubWindow* host) const
{
    if (main_ == nullptr || host == nullptr)
        return;
    const QRect area = main_->mdi()->viewport()->rect();
    // The minimum size is applied last and wins, so in a very small area the host may remain
    // larger than the area.
    const QSize size = host->size().boundedTo(area.size()).expandedTo(host->minimumSize());
    if (size != host->size())
        host->resize(size);
    // In an area 800 wide a host of width 360 at x 600 moves to 440. The inner max keeps the upper
    // limit from falling below 0 when the host is wider than the area, as std::clamp needs ordered
    // limits; such a host starts at 0.
    const int x = std::clamp(host->x(), 0, std::max(0, area.width() - size.width()));
    const int y = std::clamp(host->y(), 0, std::max(0, area.height() - size.height()));
    if (QPoint(x, y) != host->pos())
        host->move(x, y);
}

void QtFrameUi::notAvailable(const char* what)
{
    LeftStatus(std::string(what) + ": not available in this version");
    Beep();
}

// Opens or closes the view of a kind. Opening one that exists returns it as it is, without raising
// it. Closing returns null, and so does an opening that fails, so callers that need the window
// must test the result.
HostWindow* QtFrameUi::showView(ViewKind kind, bool on, const char* hostClass, const char* title)
{
    HostWindow* existing = host(kind);
    if (!on) {
        if (existing != nullptr) {
            QMdiArea* area = existing->mdiArea();
            // Taken before the close, because closing a child makes the MDI area activate another
            // one. KeepStackingOrder() gets this list afterwards to put the others back in order.
            const std::vector<QPointer<QMdiSubWindow>> others = StackingWithout(area, existing);
            const bool active = area != nullptr && area->activeSubWindow() == existing;
            // The callback is removed because forget() is called directly below. Left in place, it
            // could run again when the widget is finally destroyed and erase a new host of the
            // same kind opened in between. onClosed stays set, so the window's place is still
            // recorded.
            existing->onDestroyed = nullptr;
            existing->close();
            forget(kind);
            KeepStackingOrder(area, others, active);
        }
        return nullptr;
    }
    if (existing != nullptr)
        return existing;
    QWidget* pane = nullptr;
    if (kind == ViewKind::Command) {
        // Stored at once, not only as the pane, since writing command text and changing the font
        // go through commandPane_.
        commandPane_ = new CommandView;
        pane = commandPane_;
        OpenCommandEditor();
    } else if (kind == ViewKind::Source) {
        pane = new QWidget;
    } else if (kind == ViewKind::Registers) {
        pane = new RegisterWindowWidget;
    } else if (kind == ViewKind::Stack) {
        pane = new StackWindowWidget;
    } else if (kind == ViewKind::Locals || kind == ViewKind::Globals) {
        pane = new VariableWindowWidget(kind == ViewKind::Locals ? VariableWindowKind::Locals : VariableWindowKind::Globals);
    } else if (kind == ViewKind::Disassembly) {
        pane = CreateDisassemblyPaneWidget();
    } else if (kind == ViewKind::Monitors) {
        pane = new MonitorWindowWidget(TheMonitorTree());
    }
    // The size a view opens with: the register window's lines (nine, twelve
    // with an HCS12X program's page registers) of twelve characters below
    // the caption and the bar.
    QSize size(360, 200);
    if (kind == ViewKind::Registers) {
        const RegisterWindowState& r = TheRegisterWindow();
        const int caption = main_ != nullptr ? main_->style()->pixelMetric(QStyle::PM_TitleBarHeight) : 0;
        const int lines = static_cast<int>(RegisterLayoutRows().size());
        size = QSize(std::max(16 * r.charWidth, 180), lines * r.lineHeight + caption + 2 * r.lineHeight + 12);
    } else if (kind == ViewKind::Disassembly) {
        size = QSize(420, 300);
    }
    HostWindow* created = createHost(hostClass, title, pane, size);
    if (created == nullptr)
        return nullptr;
    // The bars are added only now because setBar() needs the finished host. Each bar passes the
    // chosen menu number on to its pane, and SendToActiveChild() uses the same callback.
    if (kind == ViewKind::Command) {
        auto* bar = new ChildMenuBarWidget(BuildMenu(CommandMenuRows()), pane, 0, nullptr);
        bar->onCommand = [pane](int id, int) { ChooseCommandFile(pane, id == 139); };
        created->setBar(0, bar);
        commandPane_->setFocus();
        commandPane_->sync();
    }
    if (kind == ViewKind::Registers) {
        auto* registers = static_cast<RegisterWindowWidget*>(pane);
        auto* bar = new ChildMenuBarWidget(BuildMenu(RegisterMenuRows()), pane, 0, nullptr);
        bar->onCommand = [registers](int id, int) { registers->command(id); };
        created->setBar(0, bar);
        // Puts in the register text at once, so that the new window does not wait for the next
        // update to show it.
        PaintRegisterText(FormatRegisterLine(), true);
    }
    if (kind == ViewKind::Stack) {
        auto* stack = static_cast<StackWindowWidget*>(pane);
        auto* bar = new ChildMenuBarWidget(BuildMenu(StackMenuRows()), pane, 0, nullptr);
        bar->onCommand = [stack](int id, int) { stack->command(id); };
        created->setBar(0, bar);
    }
    if (kind == ViewKind::Locals || kind == ViewKind::Globals) {
        auto* variables = static_cast<VariableWindowWidget*>(pane);
        auto* bar = new ChildMenuBarWidget(BuildMenu(VariableMenuRows()), pane, 0, nullptr);
        bar->setStatus("Auto Refresh");
        bar->onCommand = [variables](int id, int) { variables->command(id, 0, nullptr); };
        created->setBar(0, bar);
    }
    if (kind == ViewKind::Disassembly) {
        auto* disassembly = static_cast<DisassemblyPaneWidget*>(pane);
        auto* bar = new ChildMenuBarWidget(BuildMenu(DisassemblyMenuRows()), pane, 0, nullptr);
        bar->onCommand = [disassembly](int id, int) { disassembly->command(id); };
        created->setBar(0, bar);
        // Closed: the panes' records go at once (the widgets follow later).
        created->onClosed = [] { DestroyDisassemblyViews(); };
        RefreshDisassemblyWindow();
        // A two-core program: the second core's pane below the first.
        CreateDisassemblyPanes();
    }
    if (kind == ViewKind::Monitors) {
        auto* monitors = static_cast<MonitorWindowWidget*>(pane);
        auto* bar = new ChildMenuBarWidget(BuildMenu(MonitorMenuRows()), pane, 0, nullptr);
        bar->onCommand = [monitors](int id, int) { monitors->command(id); };
        created->setBar(0, bar);
        monitors->sync();
    }
    // In the free arrangement a window opens where it was last closed (its
    // KIVDEBUG.INI place, MDI client coordinates), and keeps its place when
    // it closes (a minimised one the place it had before).
    if (std::optional<Rect> r = FreeWindowPlace(kind)) {
        // Kinds that size themselves get only the position back. For the others the stored size
        // replaces the opening size chosen above.
        if (KeepsOwnSize(kind))
            created->move(r->left, r->top);
        else
            created->setGeometry(r->left, r->top, r->width(), r->height());
    }
    // Sized by its pane (the register window's font): tiled again.
    MDIUpdate();
    // Adds the recording of the place to whatever callback was set before. The capture is
    // evaluated before the assignment, so the earlier callback is moved inside and not lost. The
    // place is taken on closing, while the window still has its geometry.
    created->onClosed = [created, kind, closed = std::move(created->onClosed)] {
        if (!created->isMinimized() && !created->isMaximized())
            KeepWindowPlace(kind, to_rect(created->geometry()));
        if (closed)
            closed();
    };
    // Recorded last: until here host(kind) does not find the new window. From now on its
    // destruction leads to forget(), which removes the entry again.
    hosts_[kind] = created;
    created->onDestroyed = [this, kind] { forget(kind); };
    return created;
}

// Brings the records in line with a view that is gone. It is reached either from showView(), which
// closes the view, or from the window's own destruction, and showView() makes sure that one
// closing does not lead to both.
void QtFrameUi::forget(ViewKind kind)
{
    hosts_.erase(kind);
    if (kind == ViewKind::Command) {
        // Cleared before the editor closes, so that WriteCommandText() and FontChanged() no longer
        // touch the old pane.
        commandPane_ = nullptr;
        CloseCommandEditor();
    }
    view_closed(kind);
    MDIUpdate();
}

void QtFrameUi::ShowMessageBox(BoxIcon icon, std::string_view title, std::string_view text)
{
    // Without a display or a main window the text goes to the error stream, so that an unattended
    // run does not hang in a modal box nobody can close. A line end is added only if the text has
    // none.
    if (!InteractivePlatform() || main_ == nullptr) {
        std::string line = "[" + std::string(title) + "] " + PlainText(text).toStdString();
        if (line.empty() || line.back() != '\n')
            line += '\n';
        std::fputs(line.c_str(), stderr);
        return;
    }
    QMessageBox box(icon == BoxIcon::Information ? QMessageBox::Information : QMessageBox::Warning,
                    QString::fromStdString(std::string(title)), PlainText(text), QMessageBox::Ok, main_);
    box.exec();
}

bool QtFrameUi::AskYesNo(std::string_view text)
{
    // Unattended, the answer is No. The question is still printed, with "[No]" after it, so that
    // the output shows what was decided.
    if (!InteractivePlatform() || main_ == nullptr) {
        ShowMessageBox(BoxIcon::Warning, "Error", std::string(text) + " [No]");
        return false;
    }
    return QMessageBox::warning(main_, "Error", PlainText(text), QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

int QtFrameUi::ShowMessageDialog(std::string_view title, std::string_view text)
{
    // The library function help offers "&More" (its help file).
    return RunQtMessageDialog(main_, false, title == "Library Function", title, text);
}

void QtFrameUi::Beep() { QApplication::beep(); }

int QtFrameUi::ModifierState()
{
    // Asks the platform for the keys held at this moment, not those of the last event handled.
    // Shift gives 1, Control 2, and both together 3.
    Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
    return ((m & Qt::ShiftModifier) != 0 ? 1 : 0) | ((m & Qt::ControlModifier) != 0 ? 2 : 0);
}

void QtFrameUi::SetCursorShape(CursorShape shape)
{
    // Qt stacks override cursors, and each one set needs its own restore. Testing for an existing
    // one keeps this method from adding a second, so a single Arrow ends the busy state however
    // often Busy was asked for.
    bool busy = QApplication::overrideCursor() != nullptr;
    if (shape == CursorShape::Busy && !busy)
        QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    else if (shape == CursorShape::Arrow && busy)
        QApplication::restoreOverrideCursor();
}

void QtFrameUi::MenuItemChanged(const MenuItem& item)
{
    if (main_ != nullptr)
        main_->syncItem(item);
}

void QtFrameUi::MenuStructureChanged(const MenuItem& popup)
{
    if (main_ != nullptr)
        main_->rebuildPopup(popup);
}

void QtFrameUi::StatusBarChanged()
{
    if (main_ != nullptr && main_->statusBarWidget() != nullptr)
        main_->statusBarWidget()->update();
}

void QtFrameUi::ToolBarChanged()
{
    if (main_ != nullptr)
        main_->syncToolBar();
}

void QtFrameUi::ShowStatusBar(bool on)
{
    if (main_ == nullptr)
        return;
    if (on) {
        main_->createStatusBar();
        // The height is known only once the bar exists. It goes to the bar's model and to the
        // frame, which both keep a copy and must agree.
        int height = main_->statusBarWidget()->sizeHint().height();
        TheStatusBar().height = height;
        TheFrame().statusBarHeight = height;
    } else {
        main_->destroyStatusBar();
    }
}

void QtFrameUi::ShowToolBar(bool on)
{
    if (main_ == nullptr)
        return;
    if (on) {
        // Same order as for the status bar: create first, then copy the height to both models.
        main_->createToolBar();
        int height = main_->toolBar()->sizeHint().height();
        TheToolBar().height = height;
        TheFrame().toolBarHeight = height;
    } else {
        main_->destroyToolBar();
    }
}

void QtFrameUi::ArrangeFrame(bool full)
{
    if (main_ != nullptr)
        main_->arrange(full);
}

bool QtFrameUi::CreateMainWindow(const Rect& rect)
{
    // Set before the menus are touched, because the menu change calls return at once while main_
    // is null.
    main_ = new MainWindow;
    main_->setGeometry(rect.left, rect.top, rect.width(), rect.height());
    InstallQtMessageDialog(main_);
    InstallQtSearchDialog(main_);
    RebuildRecentFilesMenu();
    return true;
}

void QtFrameUi::ShowMainWindow()
{
    if (main_ != nullptr)
        main_->show();
}

void QtFrameUi::DestroyMainWindow()
{
    // The quit point destroys the window without a close: it keeps its
    // position all the same.
    if (main_ != nullptr && !main_->closed) {
        // Both places are read before anything is closed, as the geometry goes with the windows. A
        // window that is already closed is skipped.
        main_->keepPosition();
        keepWindowPlaces();
    }
    CloseAllMemoryWindows();
    // The lookups are emptied before the window is deleted, so that code running during the
    // deletion finds no view that is half destroyed. main_ is set to null at the end, which makes
    // the other methods do nothing from then on.
    hosts_.clear();
    commandPane_ = nullptr;
    delete main_;
    main_ = nullptr;
}

// A closed window counts as gone even while its object is still there. WaitForKey() and
// RunMessageLoop() depend on this to stop.
bool QtFrameUi::MainWindowExists() { return main_ != nullptr && !main_->closed; }

void QtFrameUi::FocusMainWindow()
{
    if (main_ != nullptr) {
        main_->activateWindow();
        main_->setFocus();
    }
}

void QtFrameUi::MaximizeMainWindow()
{
    if (main_ != nullptr)
        main_->showMaximized();
}

void QtFrameUi::MinimizeMainWindow()
{
    if (main_ != nullptr)
        main_->showMinimized();
}

void QtFrameUi::RequestClose()
{
    if (main_ != nullptr)
        main_->close();
}

void QtFrameUi::EnableMainWindow(bool on)
{
    if (main_ != nullptr)
        main_->setEnabled(on);
}

Rect QtFrameUi::MainWindowScreenRect() { return main_ != nullptr ? main_->placement() : Rect{}; }

Rect QtFrameUi::MainClientRect()
{
    if (main_ == nullptr)
        return {};
    return {0, 0, main_->client()->width(), main_->client()->height()};
}

Rect QtFrameUi::MdiClientRect()
{
    if (main_ == nullptr)
        return {};
    // The area inside the frame, counted without regard to scroll bars, which take their space
    // from the viewport and not from this rectangle. TileChildren() measures in the same way.
    const QSize inside = main_->mdi()->contentsRect().size();
    return {0, 0, inside.width(), inside.height()};
}

void QtFrameUi::CascadeChildren()
{
    if (main_ == nullptr)
        return;
    main_->mdi()->cascadeSubWindows();
    // The later a view was opened the nearer the front, as the cascade lays
    // them out: the source host, the first and largest, does not hide the
    // others.
    for (QMdiSubWindow* w : main_->mdi()->subWindowList(QMdiArea::CreationOrder))
        w->raise();
}

void QtFrameUi::TileChildren(bool horizontally)
{
    if (main_ == nullptr)
        return;
    QMdiArea* mdi = main_->mdi();
    std::vector<QMdiSubWindow*> children;
    // Hidden and minimised children get no tile. The rest keep their order, and child i receives
    // rectangle i, so TileRects() is asked for just as many as were collected.
    for (QMdiSubWindow* w : mdi->subWindowList())
        if (w->isVisible() && !w->isMinimized())
            children.push_back(w);
    // The client's whole area without its frame: scroll bars that the old
    // arrangement needed are taken away while the tiles are laid (the area
    // scrolled back to its origin first), and do not come back once the
    // children fit; laid out with them, the tiles would reach under them
    // and keep them.
    mdi->horizontalScrollBar()->setValue(0);
    mdi->verticalScrollBar()->setValue(0);
    mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const QSize area = mdi->contentsRect().size();
    std::vector<Rect> rects =
        TileRects(static_cast<int>(children.size()), {0, 0, area.width(), area.height()}, horizontally);
    for (size_t i = 0; i < children.size(); ++i) {
        // A maximised child is brought back to normal first, since a maximised window is not meant
        // to take a tile's geometry.
        if (children[i]->isMaximized())
            children[i]->showNormal();
        children[i]->setGeometry(rects[i].left, rects[i].top, rects[i].width(), rects[i].height());
    }
    // The scroll bars may return from here on, but only if a child reaches outside the area.
    mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void QtFrameUi::SendToActiveChild(int id)
{
    // The command goes to the active window's first pane as if chosen from
    // its menu bar; a pane without the command does nothing with it.
    if (main_ == nullptr)
        return;
    auto* host = dynamic_cast<HostWindow*>(main_->mdi()->activeSubWindow());
    ChildMenuBarWidget* bar = host != nullptr ? host->bar(0) : nullptr;
    if (bar != nullptr && bar->onCommand)
        bar->onCommand(id, 0);
}

void QtFrameUi::DefaultCommand(uint32_t first, const CommandParam&)
{
    // Smaller numbers must be turned away before the subtraction below, which is unsigned and
    // would wrap to a huge index.
    if (main_ == nullptr || first < MENU_FIRST_CHILD)
        return;
    const QList<QMdiSubWindow*> children = main_->mdi()->subWindowList();
    // The first child item gives index 0, the third gives 2. The index counts through
    // subWindowList(), so the menu has to list the windows in that order. A number past the end is
    // ignored.
    size_t index = first - MENU_FIRST_CHILD;
    if (index < static_cast<size_t>(children.size()))
        main_->mdi()->setActiveSubWindow(children[static_cast<int>(index)]);
}

void QtFrameUi::SetCaption(std::string_view text)
{
    if (main_ != nullptr)
        main_->setWindowTitle(QString::fromStdString(std::string(text)));
}

bool QtFrameUi::ViewExists(ViewKind kind) { return host(kind) != nullptr; }

bool QtFrameUi::ViewMinimised(ViewKind kind)
{
    HostWindow* h = host(kind);
    return h != nullptr && h->isMinimized();
}

void QtFrameUi::MinimiseView(ViewKind kind)
{
    if (HostWindow* h = host(kind))
        h->showMinimized();
}

void QtFrameUi::RepaintView(ViewKind kind)
{
    if (HostWindow* h = host(kind))
        h->update();
}

void QtFrameUi::ShowSplash()
{
    if (splash_ != nullptr)
        return;
    splash_ = new SplashWindow;
    splash_->show();
    // Lets the splash paint itself before the caller goes on with work that may not return to the
    // event loop. Key presses and clicks stay in the queue.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtFrameUi::DestroySplash()
{
    delete splash_;
    splash_ = nullptr;
}

void QtFrameUi::ShowAboutBox()
{
    AboutBox box(main_);
    box.exec();
}

bool QtFrameUi::RunKeyBindingDialog()
{
    KeyBindDialog dialog(main_);
    dialog.exec();
    return dialog.model().result() == 1;
}

bool QtFrameUi::ChooseFont(LogicalFont& font, uint32_t&)
{
    bool ok = false;
    QFont chosen =
        QFontDialog::getFont(&ok, FontFromRecord(font), main_, "Font", QFontDialog::MonospacedFonts);
    // On Cancel the caller's font stays unchanged.
    if (ok)
        font = RecordFromFont(chosen);
    return ok;
}

bool QtFrameUi::ChooseColour(uint32_t& colour)
{
    std::array<uint32_t, 16>& custom = TheDisplaySettings().customColours;
    // The 16 custom colours are lent to the toolkit's dialog and read back afterwards, even on
    // Cancel, so that colours the user defined there are kept whether or not one was chosen.
    for (int i = 0; i < 16; ++i)
        QColorDialog::setCustomColor(i, ColourFromValue(custom[static_cast<size_t>(i)]));
    QColor chosen = QColorDialog::getColor(ColourFromValue(colour), main_);
    for (int i = 0; i < 16; ++i)
        custom[static_cast<size_t>(i)] = ValueFromColour(QColorDialog::customColor(i));
    // An invalid colour is how the dialog reports Cancel; the caller's value is then left alone.
    if (!chosen.isValid())
        return false;
    colour = ValueFromColour(chosen);
    return true;
}

void QtFrameUi::FontChanged(int slot)
{
    // Only the command pane is given its font here. Other slots cause no action in this method.
    if (slot == FONT_COMMAND && commandPane_) {
        commandPane_->setFont(FontFromRecord(TheDisplaySettings().fonts[FONT_COMMAND].record));
        commandPane_->sync();
    }
}

void QtFrameUi::PumpMessages() { QApplication::processEvents(); }

PumpOutcome QtFrameUi::PumpCommandFileMessages()
{
    // A close may have come through any pump since the last line (a run's,
    // a wait's): it is reported once.
    filter_.escapePressed = false;
    QApplication::processEvents();
    // Escape comes first. If a close arrived in the same pump, closeSeen stays set and is reported
    // by the next call.
    if (filter_.escapePressed)
        return PumpOutcome::Escape;
    if (closeSeen) {
        closeSeen = false;
        return PumpOutcome::Close;
    }
    return PumpOutcome::None;
}

bool QtFrameUi::IsEscapeDown() { return filter_.escapeDown; }

void QtFrameUi::PollStopRequest()
{
    filter_.escapePressed = false;
    // The flag is up only while this pump runs, so the filter can tell it from other pumps. The
    // stop request is handled after the pump has returned, not from inside an event handler.
    filter_.polling = true;
    QApplication::processEvents();
    filter_.polling = false;
    if (filter_.escapePressed)
        HandleStopRequest();
}

void QtFrameUi::WaitForKey()
{
    filter_.waitingForKey = true;
    filter_.keySeen = false;
    // Sleeps inside Qt until some event arrives, then tests again. The tests for quitting and for
    // a closed main window are needed because no key may ever come after either.
    while (!filter_.keySeen && !TheFrame().quitRequested && MainWindowExists())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    filter_.waitingForKey = false;
}

void QtFrameUi::Sleep(long milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    // Waits in slices of at most 10 ms and handles events between them, so the windows go on
    // painting. A wait of 25 ms takes slices of about 10, 10 and 5. The lower limit of 0 matters
    // when the events themselves used up the time, as a negative value would become a huge
    // unsigned one. User input stays queued.
    while (timer.elapsed() < milliseconds) {
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        long left = milliseconds - static_cast<long>(timer.elapsed());
        QThread::msleep(static_cast<unsigned long>(std::clamp(left, 0L, 10L)));
    }
}

void QtFrameUi::RunMessageLoop()
{
    // Without this test a quit requested during startup would be missed, and the loop would start
    // with nothing left to end it.
    if (TheFrame().quitRequested || !MainWindowExists())
        return;
    // KivApplication brings its own loop. Under any other application object the normal Qt loop
    // runs.
    if (auto* app = dynamic_cast<KivApplication*>(QCoreApplication::instance()))
        app->runMessageLoop();
    else
        QApplication::exec();
}

void QtFrameUi::QuitMessageLoop() { QCoreApplication::exit(0); }

void QtFrameUi::ExitProcess(int status)
{
    // _Exit() ends the process without destructors, exit handlers or flushing, so buffered output
    // has to be written out here or it is lost.
    std::fflush(nullptr);
    std::_Exit(status);
}

void QtFrameUi::InstallMessageFilter()
{
    // Installs the filter once, however often it is asked for. The flag also tells the destructor
    // whether there is a filter to remove.
    if (!filterInstalled_) {
        qApp->installEventFilter(&filter_);
        filterInstalled_ = true;
    }
}

int QtFrameUi::LaunchCommand(std::string_view commandLine)
{
    const std::string line(commandLine);
    static constexpr std::string_view shell = "/bin/sh -c ";
    bool started = false;
    // For "/bin/sh -c ls | wc" the rest, "ls | wc", goes to the shell as one argument, so pipes
    // and quotes keep their meaning. Splitting it into words would break it.
    if (line.rfind(shell, 0) == 0) {
        started = QProcess::startDetached("/bin/sh", {"-c", QString::fromStdString(line.substr(shell.size()))});
    } else {
        // Quotes group words here: the line edit "a b.c" starts the program edit with the single
        // argument a b.c. An empty line gives no words and counts as not started.
        QStringList words = QProcess::splitCommand(QString::fromStdString(line));
        if (!words.isEmpty()) {
            QString program = words.takeFirst();
            started = QProcess::startDetached(program, words);
        }
    }
    // 33 means that the process was started and 2 that it was not. It runs detached, so its exit
    // status is not known here.
    return started ? 33 : 2;
}

HelpWindow* QtFrameUi::helpWindow() const { return help_; }

void QtFrameUi::ShowHelpPage(std::string_view page, std::string_view anchor)
{
    // One help window serves all requests: it is made on the first one, and later pages open in
    // the same window.
    if (help_ == nullptr)
        help_ = new HelpWindow(main_);
    help_->open(page, anchor);
}

void QtFrameUi::LoadProgramDialog(int id, std::string_view file)
{
    RunLoadProgramDialog(main_, id, std::string(file));
}

bool QtFrameUi::ShowApplicationMapWindow(std::string_view text)
{
    ListWindow* list = CreateListWindow("Map", LIST_MAP, 0, "");
    if (list == nullptr)
        return false;
    // The buffer has to be started before text can be appended, and the list is told that it is
    // loaded only after the text is in.
    StartTextBuffer(list->view, 1024);
    AppendBufferStrings(list->view, {text});
    ListTextLoaded(*list, 0);
    return true;
}

void QtFrameUi::TargetMenuCommand(uint32_t first, const CommandParam&)
{
    // A result of 0 means that nobody took the command; the user is then told so instead of seeing
    // nothing happen.
    if (ForwardTargetMenuCommand(static_cast<int>(first)) == 0)
        notAvailable("Target menu");
}

void QtFrameUi::ShowCommandWindow(bool on) { showView(ViewKind::Command, on, "CMDHOST", "Command"); }

void QtFrameUi::WriteCommandText(std::string_view text)
{
    // Text written while no command pane is open is dropped. The leading "::" on the next line
    // picks the free function; without it the method would call itself without end. Several
    // one-line methods below need it for the same reason.
    if (!commandPane_)
        return;
    ::WriteCommandText(text);
    commandPane_->sync();
}

void QtFrameUi::RepaintSourceViews() { ::RepaintSourceViews(); }

void QtFrameUi::ShowRegisterWindow(bool on) { showView(ViewKind::Registers, on, "REGHOST", "Registers"); }
void QtFrameUi::ShowStackWindow(bool on) { showView(ViewKind::Stack, on, "STACKHOST", "Stack"); }
void QtFrameUi::ShowDisassemblyWindow(bool on) { showView(ViewKind::Disassembly, on, "ASMHOST", "Disassembly"); }
void QtFrameUi::ShowMonitorWindow(bool on)
{
    showView(ViewKind::Monitors, on, "MONHOST", "Monitors");
    // The check mark follows the window that really exists, not the request, so a window that
    // could not be created leaves the item unchecked.
    CheckMenuItem(MENU_MONITORS, host(ViewKind::Monitors) != nullptr);
}

void QtFrameUi::ToggleLocalsWindow()
{
    // Decided before showView() changes the answer. On closing, forget() has already cleared the
    // flag and the marks, and the lines below set them to the same state again; on opening they
    // are what sets them.
    bool on = host(ViewKind::Locals) == nullptr;
    showView(ViewKind::Locals, on, "KIVOHOST", "Locals");
    TheFrame().localsShown = on;
    CheckMenuItem(MENU_LOCALS, on);
    CheckToolbarButton(MENU_LOCALS, on);
}

void QtFrameUi::ToggleGlobalsWindow()
{
    bool on = host(ViewKind::Globals) == nullptr;
    showView(ViewKind::Globals, on, "KIVGHOST", "Globals");
    TheFrame().globalsShown = on;
    CheckMenuItem(MENU_GLOBALS, on);
    CheckToolbarButton(MENU_GLOBALS, on);
}

void QtFrameUi::CreateSourceWindow(const Rect& rect)
{
    HostWindow* source = showView(ViewKind::Source, true, "KIVCHOST", "Source");
    if (source == nullptr)
        return;
    // Makes the window refuse to be closed, so that the source view remains for as long as the
    // frame does.
    source->refusesClose = true;
    source->setGeometry(rect.left, rect.top, rect.width(), rect.height());
    // The panes are attached once the host has its final geometry.
    views_->AttachPanes();
}

void QtFrameUi::ShowStartFromDialog(int) { RunStartFromDialog(main_); }
void QtFrameUi::SessionMenuCommand(int id, int session) { RunSessionDialog(main_, id, session); }
void QtFrameUi::ShowSegmentLoadDialog() { RunSegmentLoadDialog(main_); }
void QtFrameUi::OpenRecentFile(int id) { RunLoadProgramDialog(main_, MENU_LOAD_FILE, RecentFileForCommand(id)); }
void QtFrameUi::ReloadProgram()
{
    // The program again, its user events and monitors kept; before any
    // load the most recent file of the File menu. Nothing to load: a beep.
    std::string file = ProgramFileName();
    // An empty name means that no program has been loaded yet. The recent file then takes its
    // place, and if that is empty too the method only beeps.
    if (file.empty())
        file = ReadSetting("Files", "1", "", 512);
    if (file.empty())
        Beep();
    else
        ::ReloadProgram(file);
}
// The search dialogs close themselves (their closing does what this
// command does for a dialog): a number from elsewhere names none of them.
void QtFrameUi::ShowSearchWindow(long) {}
void QtFrameUi::GoStepDialog(int id) { RunGoStepDialog(main_, id); }
void QtFrameUi::DataRefreshCommand(int id)
{
    // Number 215 opens the frequency dialog, and every other number that arrives here starts the
    // refresh loop.
    if (id == 215)
        RunRefreshFrequencyDialog(main_);
    else
        RunDataRefreshLoop();
}
void QtFrameUi::OpenMemoryWindowDialog() { RunNewMemoryWindowDialog(main_); }
void QtFrameUi::KivCodeMemUpdate(int restart) { ::KivCodeMemUpdate(restart); }
void QtFrameUi::UpdateAllMemoryWindows(int restart) { RefreshAllMemoryWindows(restart); }
void QtFrameUi::OpenFunctionBrowserCommand(int id) { OpenFunctionVariablesBrowser(id); }
void QtFrameUi::EditSourcePath() { RunPathEditorDialog(main_); }
void QtFrameUi::FileBrowserDialog() { RunFileBrowserDialog(main_); }
void QtFrameUi::OpenEventsList() { ::OpenEventsList(); }
void QtFrameUi::FunctionBrowserDialog() { RunFunctionBrowserDialog(main_); }
void QtFrameUi::OpenSourceBrowserDialog() { RunSourceBrowserDialog(main_); }
void QtFrameUi::OpenVariablesBrowser(int id, int standardOrFull, int full)
{
    // Any value other than 0 counts as on, for both parts of the format.
    OpenVariablesBrowserWindow(id, VariablesFormat{standardOrFull != 0, full != 0});
}
void QtFrameUi::CloseVariablesBrowsers() { CloseVariablesBrowserWindows(); }
void QtFrameUi::OpenFileBrowser() { ::OpenFileBrowser(); }
void QtFrameUi::OpenFunctionBrowser() { ::OpenFunctionBrowser({}, true); }
void QtFrameUi::OpenSymbolBrowserDialog() { ShowSymbolBrowser(); }
namespace {
// A dialog opened from another dialog belongs to it; else to the frame.
QWidget* dialog_owner_of(QWidget* main)
{
    // If an event editor is open and asks for a function, the selection dialog gets the editor as
    // its parent and so stays in front of it. With no modal dialog open this is null and the main
    // window is used.
    QWidget* modal = QApplication::activeModalWidget();
    return modal != nullptr ? modal : main;
}
}  // namespace

bool QtFrameUi::RunSymbolDialog(bool selecting) { return RunSymbolBrowserDialog(dialog_owner_of(main_), selecting); }
bool QtFrameUi::RunFunctionSelection() { return RunFunctionSelectionDialog(dialog_owner_of(main_), true); }
void QtFrameUi::OpenSymbolListWindow(int id) { ::OpenSymbolListWindow(id); }
void QtFrameUi::MonitorSelection() { ::MonitorSelection(); }
void QtFrameUi::OpenBreakpointDialog(int id)
{
    // 803: "&Edit" on the event picked in the events list.
    if (id == 803)
        RunEventEditor(main_, 0, TheSourceSelection().selectedEvent);
    else
        RunEventEditor(main_, id, nullptr);
}
void QtFrameUi::ShowAvailableExtensions() { notAvailable("Extensions"); }
void QtFrameUi::ShowLoadedExtensions() { notAvailable("Extensions"); }
void QtFrameUi::EditExtensionPath() { notAvailable("Extensions Path"); }
