// The variables browser windows, their "Update" dialog, the Debug menu's
// "Refresh Frequency" dialog and the data refresh loop over a Qt timer.
#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <string>

#include "debugger/kernel/run_state.h"
#include "debugger/kernel/type_table.h"
#include "debugger/ui/model/display_settings.h"
#include "debugger/ui/model/frame_state.h"
#include "debugger/ui/model/menu_model.h"
#include "debugger/ui/model/message_texts.h"
#include "debugger/ui/model/small_services.h"
#include "debugger/ui/model/variables_browser.h"
#include "debugger/ui/model/view_hosts.h"
#include "debugger/ui/qt/frame_dialogs_qt.h"
#include "debugger/ui/qt/qt_frame.h"
#include "debugger/ui/qt/variables_browser_qt.h"

// Shows the model's variable trees in host windows, up to three scopes with one or two panes each,
// and carries the user's actions back to the model. An action on an item changes the model first,
// and sync() then builds the Qt tree again from it, so the tree items hold no state of their own.
// The windows table links a scope to its live widgets; each closing path clears the entry before
// the model hears of it, so one close does not set off another. Two small dialogs take typed
// values, and the data refresh loop handles Qt events between timer ticks.
int RunRefreshFrequencyDialog(QWidget* owner)
{
    QDialog dialog(owner);
    dialog.setWindowTitle("Refresh Frequency");
    auto* grid = new QGridLayout(&dialog);
    auto* field = new QLineEdit(QString::number(RefreshFrequency()), &dialog);
    field->setObjectName("c800");
    field->setMaxLength(14);
    auto* ok = new QPushButton("&Ok", &dialog);
    ok->setObjectName("c1");
    ok->setDefault(true);
    auto* cancel = new QPushButton("&Cancel", &dialog);
    cancel->setObjectName("c2");
    grid->addWidget(new QLabel("Frequency", &dialog), 0, 0);
    grid->addWidget(field, 0, 1);
    grid->addWidget(new QLabel("ms", &dialog), 0, 2);
    grid->addWidget(ok, 1, 1);
    grid->addWidget(cancel, 1, 2);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // The handler reaches the local field and dialog by reference; the button is a child of the
    // dialog, so it cannot fire after they are gone.
    QObject::connect(ok, &QPushButton::clicked, [&] {
        // A text that is not a whole number keeps the dialog open.
        if (std::optional<uint32_t> ms = ParseRefreshFrequency(field->text().toStdString())) {
            // RefreshFrequency() gives a reference, so this line stores the new setting. It is
            // reached only with a parsed number; "&Cancel" leaves the old one.
            RefreshFrequency() = *ms;
            dialog.accept();
        }
    });
    return RunFrameDialog(dialog);
}

// "Update" of a browser item: the variable's name as the caption, field 704
// with the last value. The text typed, or none after "&Cancel".
std::optional<std::string> RunVariableUpdateDialog(QWidget* owner, const std::string& name, const std::string& value)
{
    QDialog dialog(owner);
    dialog.setWindowTitle(QString::fromStdString(name));
    auto* grid = new QGridLayout(&dialog);
    auto* field = new QLineEdit(QString::fromStdString(value), &dialog);
    field->setObjectName("c704");
    auto* ok = new QPushButton("&Ok", &dialog);
    ok->setObjectName("c701");
    ok->setDefault(true);
    auto* cancel = new QPushButton("&Cancel", &dialog);
    cancel->setObjectName("c702");
    grid->addWidget(field, 0, 0, 1, 2);
    grid->addWidget(ok, 1, 0);
    grid->addWidget(cancel, 1, 1);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // "&Ok" with an empty field does nothing.
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
        if (!field->text().isEmpty())
            dialog.accept();
    });
    // Zero is the result of a rejected dialog. It becomes "no value", which callers can tell apart
    // from a text.
    if (RunFrameDialog(dialog) == 0)
        return std::nullopt;
    return field->text().toStdString();
}


namespace {

// The live widgets of one scope's browser. The host pointer turns null by itself when Qt deletes
// the window, but the pane pointers do not, so whoever ends a window resets the whole entry.
struct BrowserWindow {
    QPointer<HostWindow> host;
    VariablesBrowserWidget* panes[2] = {nullptr, nullptr};
};
// One entry per scope, indexed by the distance from SCOPE_FUNCTION; an empty entry means that no
// browser is open there.
BrowserWindow windows[3];

// SCOPE_FUNCTION gives entry 0 and SCOPE_FUNCTION + 2 gives entry 2; a scope below or above that
// range gives null, which callers have to check.
BrowserWindow* window_of(int scope)
{
    const int i = scope - SCOPE_FUNCTION;
    return i >= 0 && i < 3 ? &windows[i] : nullptr;
}

// The first number is the depth: "Save" is a command on the bar itself, while the two rows of
// depth 1 belong to the "Status" popup above them.
constexpr MenuRow bar_rows[] = {
    {0, "Save", BROWSER_SAVE, 0},
    {0, "Status", 0, MENU_POPUP},
    {1, "Auto Refresh", BROWSER_AUTO_REFRESH, 0},
    {1, "Frozen", BROWSER_FROZEN, 0},
};

// The item data role that holds the address of the model's node; roles from Qt::UserRole up are
// free for the application.
constexpr int NODE_ROLE = Qt::UserRole + 1;

// Null when the installed Ui is not the Qt frame, so callers test the result.
QtFrameUi* frame_ui() { return dynamic_cast<QtFrameUi*>(&Ui()); }

// The model's way to the windows: it opens, closes and redraws them through these calls and sees
// no Qt type.
class QtVariablesBrowsers : public VariablesBrowserUi {
public:
    bool CreateVariablesBrowser(int scope, int panes) override
    {
        QtFrameUi* ui = frame_ui();
        BrowserWindow* w = window_of(scope);
        // All conditions are checked before anything is allocated, so this early return has
        // nothing to free.
        if (ui == nullptr || ui->mainWindow() == nullptr || w == nullptr)
            return false;
        auto* first = new VariablesBrowserWidget(scope, 0);
        auto* second = panes > 1 ? new VariablesBrowserWidget(scope, 1) : nullptr;
        const QString title = QString::fromUtf8(VariablesBrowserTitle(scope));
        HostWindow* host =
            ui->createHost("KIVVHOST", title, first, second != nullptr ? QSize(360, 300) : QSize(360, 200), second);
        // Without a host nobody has taken the panes over, so they are deleted here; deleting a
        // null second pane does nothing.
        if (host == nullptr) {
            delete first;
            delete second;
            return false;
        }
        // The entry is filled before the bars are made, because the loop below reads the panes
        // from it.
        w->host = host;
        w->panes[0] = first;
        w->panes[1] = second;
        for (int i = 0; i < panes; ++i) {
            VariablesBrowserWidget* pane = w->panes[i];
            auto* bar = new ChildMenuBarWidget(BuildMenu(bar_rows), pane, i, nullptr);
            bar->setStatus("Auto Refresh");
            // The null node marks a command of the bar, which concerns the pane as a whole and not
            // one item.
            bar->onCommand = [pane](int id, int) { pane->command(id, nullptr); };
            pane->setBar(bar);
            host->setBar(i, bar);
        }
        // Runs after the user has closed the window. It captures the scope and not the entry's
        // widgets, since those may already be deleted by then.
        host->onDestroyed = [scope] {
            if (BrowserWindow* b = window_of(scope))
                *b = BrowserWindow{};
            CloseVariablesBrowserWindow(scope);
            MDIUpdate();
        };
        return true;
    }

    void DestroyVariablesBrowser(int scope) override
    {
        BrowserWindow* w = window_of(scope);
        if (w == nullptr || w->host == nullptr)
            return;
        // The host is taken out first because the next line empties the entry. With the entry
        // empty, the pane destructors find no match and do not close the browser in the model a
        // second time.
        HostWindow* host = w->host.data();
        *w = BrowserWindow{};
        // The model asked for this close, so the handler that would report it back is replaced by
        // one that only updates the MDI state. This must come before close(), which takes the
        // handler over.
        host->onDestroyed = [] { MDIUpdate(); };
        host->close();
    }

    void VariablesBrowserChanged(int scope, int pane) override
    {
        // A change for a scope or pane without a widget is dropped; a window opened later reads
        // the model afresh in sync().
        if (VariablesBrowserWidget* w = VariablesBrowserPaneWidget(scope, pane))
            w->sync();
    }

    void CheckBrowserCommand(int command, bool on) override { CheckMenuItem(command, on); }
};
QtVariablesBrowsers qt_browsers;

// The data refresh loop's timer; each tick refreshes the data views.
class QtDataRefresh : public DataRefreshHost {
public:
    void StartTimer(uint32_t milliseconds) override
    {
        // QTimer takes an int, so larger values are capped: 3000000000 ms becomes 2147483647 and
        // not a negative interval.
        timer_.setInterval(static_cast<int>(std::min<uint32_t>(milliseconds, 0x7FFFFFFF)));
        QObject::connect(&timer_, &QTimer::timeout, [] { DataRefreshTick(); });
        timer_.start();
    }
    void StopTimer() override
    {
        timer_.stop();
        // Each start connects the timeout again; without this line a second start would refresh
        // twice per tick.
        timer_.disconnect();
    }
    // One step of the loop: it waits for events and handles them. False means that the program is
    // quitting or the main window is gone.
    bool Pump() override
    {
        if (TheFrame().quitRequested || !Ui().MainWindowExists())
            return false;
        QtFrameUi* ui = frame_ui();
        if (ui == nullptr) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            return true;
        }
        // Waits for the next tick or input; an Escape or Enter taken
        // meanwhile stops (the Stop command sets the stop flag itself).
        FrameEventFilter& filter = ui->filter();
        // Cleared before the wait, so an Escape pressed before this step does not stop the
        // refresh.
        filter.escapePressed = false;
        filter.polling = true;
        filter.enterStops = true;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // Both flags are taken back right after the wait, so outside of it Enter and Escape are
        // not treated as stop keys.
        filter.polling = false;
        filter.enterStops = false;
        if (filter.escapePressed)
            HandleStopRequest();
        return true;
    }

private:
    // Lives as long as the host object, so the timer cannot tick after RunDataRefreshLoop() has
    // returned.
    QTimer timer_;
};

}  // namespace

HostWindow* VariablesBrowserHost(int scope)
{
    BrowserWindow* w = window_of(scope);
    return w != nullptr ? w->host.data() : nullptr;
}

VariablesBrowserWidget* VariablesBrowserPaneWidget(int scope, int pane)
{
    BrowserWindow* w = window_of(scope);
    return w != nullptr && pane >= 0 && pane < 2 ? w->panes[pane] : nullptr;
}

// The model keeps working with this object after the call, which is why it is a static one and not
// a local.
void InstallVariablesBrowserWindows() { SetVariablesBrowserUi(&qt_browsers); }

void RunDataRefreshLoop()
{
    // The host is a local, so RunDataRefresh() has to be finished with it on return; this call
    // lasts as long as the loop does.
    QtDataRefresh host;
    RunDataRefresh(host);
}

VariablesBrowserWidget::VariablesBrowserWidget(int scope, int pane, QWidget* parent)
    : QWidget(parent), scope_(scope), pane_(pane)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName("VARTREE");
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    LetTreeLinesScroll(tree_);
    tree_->setRootIsDecorated(true);
    // Makes Qt send customContextMenuRequested, which popup() is connected to below, in place of a
    // menu of its own.
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    tree_->setFont(FontFromRecord(TheDisplaySettings().fonts[FONT_STACK].record));
    QPalette pal = tree_->palette();
    pal.setColor(QPalette::Base, Qt::white);
    tree_->setPalette(pal);
    layout->addWidget(tree_);
    QObject::connect(tree_, &QTreeWidget::itemExpanded, tree_, [this](QTreeWidgetItem* item) {
        VariableTreeNode* n = node(item);
        VariablesBrowserPane* p = model();
        // syncing_ keeps out the signals that sync() itself causes by unfolding items. A node that
        // is already expanded needs no second expansion.
        if (syncing_ || n == nullptr || p == nullptr || !n->data || n->expanded)
            return;
        ExpandVariableItem(p->tree, *n);
        // The tree is made again once the view is done with the item.
        QTimer::singleShot(0, this, [this] { sync(); });
    });
    QObject::connect(tree_, &QTreeWidget::itemCollapsed, tree_, [this](QTreeWidgetItem* item) {
        VariableTreeNode* n = node(item);
        VariablesBrowserPane* p = model();
        if (syncing_ || n == nullptr || p == nullptr || !n->data)
            return;
        // The rebuild is put off here too, since sync() deletes the very item whose signal is
        // being handled. With this widget as the timer's context, a rebuild still waiting is
        // dropped if the widget goes first.
        CollapseVariableItem(p->tree, *n);
        QTimer::singleShot(0, this, [this] { sync(); });
    });
    QObject::connect(tree_, &QTreeWidget::customContextMenuRequested, tree_, [this](const QPoint& at) { popup(at); });
}

VariablesBrowserWidget::~VariablesBrowserWidget()
{
    // The host goes with its panes (also when the main window is destroyed
    // without closing it): the browser is closed in the model.
    BrowserWindow* w = window_of(scope_);
    // Of two panes the first one destroyed clears the entry and closes the browser; the second
    // finds no match and leaves. The same test protects the entry of a newer window for the same
    // scope.
    if (w == nullptr || w->panes[pane_] != this)
        return;
    *w = BrowserWindow{};
    CloseVariablesBrowserWindow(scope_);
}

// Looked up on each use and not stored, because the model can drop the browser while the widget is
// still waiting for its deletion.
VariablesBrowserPane* VariablesBrowserWidget::model() const
{
    VariablesBrowserState* b = VariablesBrowser(scope_);
    return b != nullptr ? b->panes[pane_].get() : nullptr;
}

// The address is not owned and is good only while the model keeps the node, so the tree has to be
// synced after nodes are replaced. An item without the role gives null.
VariableTreeNode* VariablesBrowserWidget::node(QTreeWidgetItem* item)
{
    return item == nullptr ? nullptr : reinterpret_cast<VariableTreeNode*>(item->data(0, NODE_ROLE).value<quintptr>());
}

namespace {

// Adds the children of the node and, through recursion, theirs. The node passed in gets no item
// itself, so the model's root stays unseen; a null parent puts the items at the top level.
void fill_items(QTreeWidgetItem* parent, QTreeWidget* tree, const VariableTreeNode& n)
{
    for (const auto& child : n.children) {
        auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, QString::fromStdString(child->text));
        item->setData(0, NODE_ROLE, QVariant::fromValue(reinterpret_cast<quintptr>(child.get())));
        fill_items(item, tree, *child);
        if (child->expanded)
            item->setExpanded(true);
    }
}

}  // namespace

void VariablesBrowserWidget::sync()
{
    const VariablesBrowserPane* p = model();
    if (p == nullptr)
        return;
    syncing_ = true;
    // Read before clear(), which loses the position, and put back once the items are there again.
    const int scroll = tree_->verticalScrollBar() != nullptr ? tree_->verticalScrollBar()->value() : 0;
    tree_->setUpdatesEnabled(false);
    tree_->clear();
    fill_items(nullptr, tree_, p->tree.root);
    tree_->setUpdatesEnabled(true);
    if (tree_->verticalScrollBar() != nullptr)
        tree_->verticalScrollBar()->setValue(scroll);
    syncing_ = false;
}

void VariablesBrowserWidget::popup(const QPoint& at)
{
    VariableTreeNode* n = node(tree_->itemAt(at));
    // A click on empty space gives a null item and so a null node: no popup.
    if (n == nullptr || !VariablePopupOffered(*n))
        return;
    QMenu menu(this);
    QMenu* sub = nullptr;
    for (const MenuRow& row : VariablePopupRows(*n)) {
        if (row.id == VARWIN_INFO)
            continue;  // the browsers' popup has no Info
        if ((row.flags & MENU_POPUP) != 0) {
            sub = menu.addMenu(QString::fromUtf8(row.text));
            continue;
        }
        // A row of depth 1 goes into the submenu opened last, any other row into the popup itself.
        QMenu* into = row.depth == 1 && sub != nullptr ? sub : &menu;
        QAction* action = into->addAction(QString::fromUtf8(row.text));
        action->setEnabled((row.flags & MENU_GREYED) == 0);
        action->setData(row.id);
    }
    // exec() gives null when the popup is dismissed without a choice.
    if (QAction* chosen = menu.exec(tree_->viewport()->mapToGlobal(at)))
        command(chosen->data().toInt(), n);
}

void VariablesBrowserWidget::command(int id, VariableTreeNode* n)
{
    VariablesBrowserPane* p = model();
    if (p == nullptr)
        return;
    // The two commands are one switch: the call gets true for "Auto Refresh" and false for
    // "Frozen", and the text it returns goes to the bar.
    if (id == BROWSER_AUTO_REFRESH || id == BROWSER_FROZEN) {
        const char* status = SetBrowserAutoRefresh(scope_, pane_, id == BROWSER_AUTO_REFRESH);
        if (bar_ != nullptr)
            bar_->setStatus(status);
        return;
    }
    if (id == BROWSER_SAVE) {
        // A file dialog would wait for an answer that nobody can give on a platform without a
        // user.
        if (!InteractivePlatform())
            return;
        QString name = QFileDialog::getSaveFileName(this, "Save Data", {}, "Variable Files(*.var);;All Files(*.*)");
        if (name.isEmpty())
            return;
        if (!name.contains('.'))
            name += ".var";
        // Qt keeps override cursors on a stack, so this call needs its restore after the save.
        QApplication::setOverrideCursor(Qt::BusyCursor);
        SaveVariables(p->tree, name.toStdString());
        QApplication::restoreOverrideCursor();
        return;
    }
    // From here on the commands act on an item, so the bar's null node and nodes without data end
    // here.
    if (n == nullptr || !n->data)
        return;
    // A non-null pattern means that the id is one of the display formats; other ids fall through
    // to "Update".
    if (const char* pattern = VariableFormatPattern(id)) {
        SetVariableItemPattern(p->tree, *n, pattern);
        sync();
        return;
    }
    if (id == VARWIN_UPDATE && VariableUpdateEnabled(*n)) {
        const VariableTreeItem& item = *n->data;
        const uint32_t type = item.record.type;
        const bool derived = DerivationLevel(type, 0) != 0;
        // The dialog starts with the last value, written out according to the basic type and to
        // whether the type is derived from it.
        const QString first = QString::fromStdString(
            UpdateFieldText(BasicTypeOf(type), derived, item.lastValue.real, item.lastValue.integer));
        if (std::optional<std::string> text = RunVariableUpdateDialog(this, item.record.name, first.toStdString())) {
            if (!text->empty())
                UpdateVariableItem(p->tree, *n, *text);
            sync();
        }
    }
}
