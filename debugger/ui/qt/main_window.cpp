// The main window: menu bar from the menu model, tool bar, MDI client and
// status bar placed by the frame's layout, and the close request.
#include <QAction>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QToolBar>

#include "debugger/kernel/command_files.h"
#include "debugger/kernel/services.h"
#include "debugger/ui/model/display_settings.h"
#include "debugger/ui/model/frame_command.h"
#include "debugger/ui/model/frame_state.h"
#include "debugger/ui/model/layout.h"
#include "debugger/ui/model/menu_help.h"
#include "debugger/ui/model/menu_model.h"
#include "debugger/ui/model/settings_file.h"
#include "debugger/ui/model/small_services.h"
#include "debugger/ui/model/status_bar.h"
#include "debugger/ui/model/tool_bar.h"
#include "debugger/ui/qt/frame_dialogs_qt.h"
#include "debugger/ui/qt/project_browser_qt.h"
#include "debugger/ui/qt/qt_frame.h"

namespace {

// The frame's client area: every resize lays the frame out again.
class FrameClient : public QWidget {
public:
    explicit FrameClient(MainWindow* main) : main_(main) {}

protected:
    void resizeEvent(QResizeEvent*) override
    {
        if (!size().isEmpty())
            main_->arrange(true);
    }

private:
    MainWindow* main_;
};

QString menu_text(const std::string& text, bool barTitle)
{
    QString t = QString::fromStdString(text);
    if (barTitle)
        return t.remove('\b');
    return t.replace('\b', '\t');
}

const char* picture_name(ToolPicture picture)
{
    switch (picture) {
    case ToolPicture::OpenFile: return "OpenFile";
    case ToolPicture::CBreak: return "CBreak";
    case ToolPicture::IStep: return "IStep";
    case ToolPicture::MStep: return "MStep";
    case ToolPicture::CStep: return "CStep";
    case ToolPicture::OStep: return "OStep";
    case ToolPicture::Go: return "Go";
    case ToolPicture::Stop: return "Stop";
    case ToolPicture::Project: return "Project";
    case ToolPicture::Command: return "Command";
    case ToolPicture::Disa: return "Disa";
    case ToolPicture::Regs: return "Regs";
    case ToolPicture::Stack: return "Stack";
    case ToolPicture::Locs: return "Locs";
    case ToolPicture::Globs: return "Globs";
    case ToolPicture::Monit: return "Monit";
    case ToolPicture::Memory: return "Memory";
    case ToolPicture::RtMon: return "RtMon";
    case ToolPicture::RtMem: return "RtMem";
    default: return "";
    }
}

void run_command(int id)
{
    FrameCommand(static_cast<uint32_t>(id));
}

// The menu row an action of the menu bar was made for; 0 for an action
// the frame did not make (an extension's).
void mark_as_frame_item(QAction* action, const MenuItem& item)
{
    action->setProperty("kivItem", QVariant::fromValue(reinterpret_cast<quintptr>(&item)));
}

quintptr frame_item_of(const QAction* action)
{
    const QVariant item = action->property("kivItem");
    return item.isValid() ? item.value<quintptr>() : 0;
}

}  // namespace

MainWindow::MainWindow() : client_(new FrameClient(this)), mdi_(new QMdiArea(client_))
{
    setWindowTitle("Kiv");
    setWindowIcon(FrameIcon("KIVIcon"));
    setCentralWidget(client_);
    mdi_->setBackground(QBrush(QColor(0x80, 0x80, 0x80)));
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    rebuildMenuBar();
}

QAction* MainWindow::actionFor(int id) const
{
    for (const auto& [item, action] : actions_)
        if (item->id == id)
            return action;
    return nullptr;
}

QMenu* MainWindow::popupFor(const MenuItem* popup) const
{
    auto found = menus_.find(popup);
    return found != menus_.end() ? found->second : nullptr;
}

QAction* MainWindow::makeAction(const MenuItem& item, QMenu* menu)
{
    QAction* action = menu->addAction(menu_text(item.text, false));
    mark_as_frame_item(action, item);
    actions_[&item] = action;
    const int id = item.id;
    QObject::connect(action, &QAction::hovered, this, [id] { MenuSelectStatus({false, id}); });
    QObject::connect(action, &QAction::triggered, this, [this, id] {
        run_command(id);
        // The model decides the check marks, not the click.
        ForEachMenuItem(id, [this](MenuItem& same) { syncItem(same); });
    });
    syncItem(item);
    return action;
}

// The menu help: the highlighted item's text in the status bar, " Command "
// when the menu closes.
void MainWindow::connectMenuHelp(QMenu* menu, const MenuItem& popup)
{
    const MenuItem* item = &popup;
    QObject::connect(menu->menuAction(), &QAction::hovered, this, [item] {
        if (int number = PopupHelpNumber(*item))
            MenuSelectStatus({false, number});
        else
            NoteMenuHighlight(0);
    });
    QObject::connect(menu, &QMenu::aboutToHide, this, [] { MenuSelectStatus({true, 0}); });
}

void MainWindow::fillMenu(QMenu* menu, const MenuItem& popup)
{
    for (const auto& child : popup.items) {
        if (child->separator) {
            mark_as_frame_item(menu->addSeparator(), *child);
        } else if (child->popup) {
            QMenu* sub = menu->addMenu(menu_text(child->text, false));
            mark_as_frame_item(sub->menuAction(), *child);
            menus_[child.get()] = sub;
            connectMenuHelp(sub, *child);
            fillMenu(sub, *child);
            syncItem(*child);
        } else {
            makeAction(*child, menu);
        }
    }
}

void MainWindow::rebuildMenuBar()
{
    menuBar()->clear();
    actions_.clear();
    menus_.clear();
    const MenuItem& bar = MainMenu();
    for (size_t position = 0; position < bar.items.size(); ++position) {
        const MenuItem& popup = *bar.items[position];
        QMenu* menu = menuBar()->addMenu(menu_text(popup.text, true));
        menus_[&popup] = menu;
        connectMenuHelp(menu, popup);
        fillMenu(menu, popup);
        syncItem(popup);
        if (position == MENU_WINDOWS) {
            // The MDI window list follows the arrangement items, ids from 25000.
            QObject::connect(menu, &QMenu::aboutToShow, this, [this, menu] {
                for (QAction* a : menu->actions())
                    if (a->property("child").isValid())
                        menu->removeAction(a), a->deleteLater();
                const QList<QMdiSubWindow*> children = mdi_->subWindowList();
                if (children.isEmpty())
                    return;
                QAction* separator = menu->addSeparator();
                separator->setProperty("child", -1);
                std::vector<std::string> titles;
                for (QMdiSubWindow* child : children)
                    titles.push_back(child->windowTitle().toStdString());
                const int active = static_cast<int>(children.indexOf(mdi_->activeSubWindow()));
                const std::vector<WindowMenuEntry> entries = WindowMenuEntries(titles, active);
                for (size_t i = 0; i < entries.size(); ++i) {
                    QAction* a = menu->addAction(QString::fromStdString(entries[i].text));
                    a->setProperty("child", static_cast<int>(i));
                    if (entries[i].child < 0) {
                        QObject::connect(a, &QAction::triggered, this, [this] { selectWindow(); });
                        continue;
                    }
                    a->setCheckable(true);
                    a->setChecked(entries[i].child == active);
                    const int id = MENU_FIRST_CHILD + entries[i].child;
                    QObject::connect(a, &QAction::triggered, this, [id] { run_command(id); });
                }
            });
        }
    }
}

void MainWindow::selectWindow()
{
    // Every child in the client's order, the active one selected; the
    // one chosen becomes active (a minimised one is shown again).
    QDialog dialog(this);
    dialog.setWindowTitle(SELECT_WINDOW_TITLE);
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    list->setObjectName("c100");
    const QList<QMdiSubWindow*> children = mdi_->subWindowList();
    for (QMdiSubWindow* child : children) {
        list->addItem(child->windowTitle());
        if (child == mdi_->activeSubWindow())
            list->setCurrentRow(list->count() - 1);
    }
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    if (RunFrameDialog(dialog) == 0)
        return;
    const int row = list->currentRow();
    if (row < 0 || row >= children.size() || children[row] == nullptr)
        return;
    if (children[row]->isMinimized())
        children[row]->showNormal();
    mdi_->setActiveSubWindow(children[row]);
}

void MainWindow::rebuildPopup(const MenuItem& popup)
{
    if (&popup == &MainMenu()) {
        rebuildMenuBar();
        return;
    }
    QMenu* menu = popupFor(&popup);
    if (menu == nullptr)
        return;
    // The items an extension put into the menu stay, each after the item of
    // the frame it followed (at the end when that item has gone).
    std::vector<std::pair<quintptr, QAction*>> foreign;
    quintptr after = 0;
    for (QAction* a : menu->actions()) {
        if (quintptr item = frame_item_of(a)) {
            after = item;
        } else if (!a->property("child").isValid()) {
            foreign.emplace_back(after, a);
            menu->removeAction(a);
        }
    }
    for (auto it = actions_.begin(); it != actions_.end();)
        it = it->first->parent == &popup ? actions_.erase(it) : std::next(it);
    menu->clear();
    fillMenu(menu, popup);
    std::vector<QAction*> at_end;
    for (auto it = foreign.rbegin(); it != foreign.rend(); ++it) {
        const QList<QAction*> now = menu->actions();
        qsizetype at = it->first == 0 ? 0 : -1;
        for (qsizetype i = 0; i < now.size() && it->first != 0; ++i)
            if (frame_item_of(now[i]) == it->first)
                at = i + 1;
        if (at < 0)
            at_end.insert(at_end.begin(), it->second);
        else
            menu->insertAction(now.value(at), it->second);
    }
    for (QAction* a : at_end)
        menu->addAction(a);
}

void MainWindow::syncItem(const MenuItem& item)
{
    if (item.popup) {
        if (QMenu* menu = popupFor(&item)) {
            menu->setTitle(menu_text(item.text, item.parent == &MainMenu()));
            menu->menuAction()->setEnabled(!item.greyed);
        }
        return;
    }
    auto found = actions_.find(&item);
    if (found == actions_.end())
        return;
    QAction* action = found->second;
    action->setText(menu_text(item.text, false));
    action->setEnabled(!item.greyed);
    action->setCheckable(item.checked);
    action->setChecked(item.checked);
}

void MainWindow::createToolBar()
{
    if (toolBar_ != nullptr)
        return;
    toolBar_ = new QToolBar(client_);
    toolBar_->setIconSize(QSize(16, 16));
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolActions_.clear();
    for (const ToolEntry& entry : ToolEntries()) {
        if (entry.style == ToolStyle::Separator) {
            toolActions_.push_back(toolBar_->addSeparator());
            continue;
        }
        QAction* action = toolBar_->addAction(FrameIcon(picture_name(entry.picture)), "");
        const char* tip = ToolTipText(entry.command);
        action->setToolTip(tip != nullptr ? tip : "");
        action->setCheckable(entry.style == ToolStyle::Check);
        const int id = entry.command;
        QObject::connect(action, &QAction::triggered, this, [this, id] {
            run_command(id);
            syncToolBar();
        });
        toolActions_.push_back(action);
    }
    info_ = new ReadEdit(toolBar_);
    toolBar_->adjustSize();
    toolBar_->show();
    info_->show();
    syncToolBar();
}

void MainWindow::destroyToolBar()
{
    delete toolBar_;
    toolBar_ = nullptr;
    info_ = nullptr;
    toolActions_.clear();
}

void MainWindow::syncToolBar()
{
    if (toolBar_ == nullptr)
        return;
    const ToolBar& model = TheToolBar();
    for (size_t i = 0; i < toolActions_.size() && i < model.states.size(); ++i) {
        if (ToolEntries()[i].style == ToolStyle::Separator)
            continue;
        QAction* action = toolActions_[i];
        action->setEnabled(model.states[i] != ToolState::Indeterminate);
        if (action->isCheckable())
            action->setChecked(model.states[i] == ToolState::Checked);
    }
    if (info_ != nullptr && info_->text().toStdString() != model.info)
        info_->setText(QString::fromStdString(model.info));
}

void MainWindow::createStatusBar()
{
    if (status_ != nullptr)
        return;
    status_ = new StatusBarWidget(client_);
    status_->show();
}

void MainWindow::destroyStatusBar()
{
    delete status_;
    status_ = nullptr;
}

void MainWindow::arrange(bool full)
{
    const FrameState& frame = TheFrame();
    FrameGeometryInput in;
    const QRect c = client_->rect();
    in.client = {0, 0, c.width(), c.height()};
    in.toolBarExists = toolBar_ != nullptr;
    in.toolBarHeight = frame.toolBarHeight;
    in.statusBarExists = status_ != nullptr;
    in.statusBarShown = frame.statusBarShown;
    in.statusBarHeight = frame.statusBarHeight;
    in.browserExists = frame.projectBrowserExists;
    in.browserHidden = frame.projectBrowserHidden;
    in.browserWidth = frame.projectBrowserWidth;
    in.browserExists = frame.projectBrowserExists && ProjectBrowserPanel() != nullptr;
    FrameGeometry g = ComputeFrameGeometry(in, full);
    auto place = [](QWidget* w, const Rect& r) { w->setGeometry(r.left, r.top, r.width(), r.height()); };
    // The project browser from the tool bar down to the status bar, the
    // MDI client beside it; the bars span the client's width.
    if (g.browser)
        place(ProjectBrowserPanel(), *g.browser);
    const QSize before = mdi_->size();
    place(mdi_, g.mdiClient);
    // The window system may settle the frame's size after the children were
    // tiled: a tiled arrangement follows the client's new size.
    if (mdi_->size() != before)
        MDIUpdate();
    if (g.statusBar && status_ != nullptr) {
        place(status_, *g.statusBar);
        status_->raise();
        SetStatusBarParts(c.width());
    }
    if (g.toolBar && toolBar_ != nullptr) {
        place(toolBar_, *g.toolBar);
        // The information field to the right of the last entry.
        if (info_ != nullptr && !toolActions_.empty()) {
            QWidget* last = toolBar_->widgetForAction(toolActions_.back());
            if (last != nullptr) {
                QRect e = last->geometry();
                Rect r = ToolbarInfoFieldRect(toolBar_->width(), {e.left(), e.top(), e.right() + 1, e.bottom() + 1});
                info_->setGeometry(r.left, r.top, std::max(0, r.width()), std::max(0, r.height()));
            }
        }
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Refused while the target runs; nothing is saved.
    if (Frame().windows.running) {
        event->ignore();
        return;
    }
    SaveLayout();
    auto* ui = dynamic_cast<QtFrameUi*>(&Ui());
    // The source host's place in the MDI client, as the free arrangement
    // puts it back (a minimised host keeps the place saved before).
    if (ui != nullptr)
        ui->keepWindowPlaces();
    HostWindow* source = ui != nullptr ? ui->host(ViewKind::Source) : nullptr;
    if (source != nullptr && !source->isMinimized()) {
        QRect r = source->geometry();
        TheDisplaySettings().positions[POS_SOURCE] = {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
        TheDisplaySettings().sourcePositionSet = true;
    }
    std::string end = ReadSetting("OPTIONS", "ENDFILE", "");
    if (!end.empty())
        RunCommandFile(end.c_str());
    Ui().CloseSourceBrowsers(1);
    // The window goes: its position is kept unless minimised, and the loop
    // ends. The position is the one the next start gives the window back.
    keepPosition();
    closed = true;
    event->accept();
    if (CommandFileRunning() && ui != nullptr)
        ui->closeSeen = true;
    else
        Ui().QuitMessageLoop();
}

void MainWindow::changeEvent(QEvent* event) { QMainWindow::changeEvent(event); }

Rect MainWindow::placement() const
{
    // The window's own area without the window manager's frame: what
    // setGeometry takes back. (The frame's size is known only once the
    // window is shown; saving it and giving it back as the window's own
    // size would grow the window by the frame at every start.)
    // A maximised window keeps the screen it covers, so that the next start
    // maximises it again.
    const QRect g = isMaximized() ? frameGeometry() : isMinimized() ? normalGeometry() : geometry();
    return {g.left(), g.top(), g.right() + 1, g.bottom() + 1};
}

void MainWindow::keepPosition()
{
    if (!isMinimized())
        TheDisplaySettings().positions[POS_MAIN] = placement();
}
