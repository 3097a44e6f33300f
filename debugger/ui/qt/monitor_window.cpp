// The Monitors and real-time monitors windows: a tree control over a
// `MonitorTree`, rebuilt from it after every change, with the popup, the
// Update dialog and the save dialog.
#include "debugger/ui/qt/monitor_window_qt.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "debugger/kernel/services.h"
#include "debugger/kernel/type_table.h"
#include "debugger/ui/model/display_settings.h"
#include "debugger/ui/model/rt_monitor_place.h"
#include "debugger/ui/model/tool_bar.h"
#include "debugger/ui/qt/qt_frame.h"

namespace {
// Shows the monitor and aggregate models as Qt trees and turns clicks on them into model commands.
// A model change reaches a pane through the Sync functions; sync() then drops the rows and builds
// them again, with syncing_ keeping the expansion signals of that rebuild from being taken for the
// user's. A row carries a bare pointer to its model item, so rows must be rebuilt once items have
// been removed. Clicks go the other way: the pane finds the item under the mouse and calls the
// model. Through seam a monitor pane reports its creation and destruction to the current
// QtMonitorWindows.
QtMonitorWindows* seam = nullptr;

// A host's place in the MDI client.
Rect rect_in_client(const QWidget& host)
{
    // Right and bottom are edges, not sizes: a host at x 10, y 20 that is 300 wide and 200 high
    // gives {10, 20, 310, 220}.
    const QRect g = host.geometry();
    return {g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

// The real-time monitors' host's place while it is shown, kept in the
// settings file when its pane goes (closed, or with the main window).
std::optional<Rect> rt_place;

// Follows a host through its move and resize events, so that its last place is still known while
// the host is being torn down. It is made a child of the host it watches, which deletes it along
// with the host.
class PlaceTracker : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* host = qobject_cast<QWidget*>(watched);
        // A minimized or maximized host is skipped, so rt_place keeps the last free-standing
        // geometry.
        if (host != nullptr && (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
            !host->isMinimized() && !host->isMaximized())
            rt_place = rect_in_client(*host);
        // False lets the event go on to the host, which still has to handle its own move or
        // resize.
        return false;
    }
};
}  // namespace

HostWindow* HostOfPane(QWidget* pane)
{
    // The climb starts at the pane itself and passes however many widgets lie between it and its
    // host; a pane that sits in no host gives null.
    for (QWidget* w = pane; w != nullptr; w = w->parentWidget())
        if (auto* host = dynamic_cast<HostWindow*>(w))
            return host;
    return nullptr;
}

// The pane reports to the seam before ShowMonitorTree tells the model that the window is up, so a
// refresh asked for from there already finds it.
MonitorWindowWidget::MonitorWindowWidget(MonitorTree& tree, QWidget* parent) : QTreeWidget(parent), tree_(tree)
{
    setHeaderHidden(true);
    setColumnCount(1);
    LetTreeLinesScroll(this);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Only the Monitors window takes its font from the display settings; the real-time one keeps
    // the widget's default.
    if (!tree.realTime)
        setFont(FontFromRecord(TheDisplaySettings().fonts[FONT_MONITOR].record));
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::white);
    setPalette(pal);
    QObject::connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* i) { expandItem(i, true); });
    QObject::connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* i) { expandItem(i, false); });
    if (seam != nullptr)
        seam->attach(tree, this);
    ShowMonitorTree(tree_, true);
}

MonitorWindowWidget::~MonitorWindowWidget()
{
    // Only the real-time pane has a tracked place. The reset keeps this place from being saved
    // again by a later pane that is deleted because it got no host.
    if (tree_.realTime && rt_place) {
        SaveRtMonitorWindowPlace(*rt_place);
        rt_place.reset();
    }
    // Emptied before the model hears that the window is gone, so a SyncMonitorTree call made from
    // there finds no pane instead of one half destroyed.
    if (seam != nullptr)
        seam->attach(tree_, nullptr);
    ShowMonitorTree(tree_, false);
}

// The pointer is borrowed from the model, which owns the items through unique_ptr. It is good only
// as long as the item lives.
MonitorItem* MonitorWindowWidget::itemOf(QTreeWidgetItem* item) const
{
    if (item == nullptr)
        return nullptr;
    return static_cast<MonitorItem*>(item->data(0, Qt::UserRole).value<void*>());
}

// Works depth first, a null parent meaning the top level. The node joins the tree before
// setExpanded, because a QTreeWidgetItem that belongs to no view ignores that call.
void MonitorWindowWidget::fill(QTreeWidgetItem* parent, const std::vector<std::unique_ptr<MonitorItem>>& items)
{
    for (const auto& m : items) {
        auto* node = new QTreeWidgetItem;
        node->setText(0, QString::fromStdString(m->text));
        node->setData(0, Qt::UserRole, QVariant::fromValue<void*>(m.get()));
        if (parent != nullptr)
            parent->addChild(node);
        else
            addTopLevelItem(node);
        fill(node, m->children);
        if (m->expanded)
            node->setExpanded(true);
    }
}

void MonitorWindowWidget::sync()
{
    // setExpanded in fill raises the same signals as a user's click; the flag makes expandItem
    // ignore them until the rows are complete.
    syncing_ = true;
    // Read before clear(), which empties the view and loses the scroll position.
    const int scroll = verticalScrollBar()->value();
    clear();
    fill(nullptr, tree_.roots);
    verticalScrollBar()->setValue(scroll);
    syncing_ = false;
}

void MonitorWindowWidget::expandItem(QTreeWidgetItem* item, bool expand)
{
    if (syncing_)
        return;
    MonitorItem* m = itemOf(item);
    // A row without an entry cannot be expanded in the model, and a row whose state already
    // matches needs no change or rebuild.
    if (m == nullptr || m->entry == nullptr || m->expanded == expand)
        return;
    ExpandMonitorItem(tree_, *m, expand);
    // Rebuilding inside the tree's own notification is deferred.
    QMetaObject::invokeMethod(this, [this] { sync(); }, Qt::QueuedConnection);
}

void MonitorWindowWidget::mousePressEvent(QMouseEvent* event)
{
    // Other buttons keep the normal tree behaviour. A right press never reaches QTreeWidget, so it
    // leaves the selection as it was.
    if (event->button() != Qt::RightButton) {
        QTreeWidget::mousePressEvent(event);
        return;
    }
    MonitorItem* m = itemOf(itemAt(event->pos()));
    if (m == nullptr || m->entry == nullptr)
        return;
    clickPoint_ = event->globalPosition().toPoint();
    // Shift with the right button acts on the item at once, without a popup.
    if (event->modifiers() & Qt::ShiftModifier) {
        MonitorShiftClick(tree_, m);
        return;
    }
    const std::vector<MonitorPopupRow> rows = MonitorPopupRows(tree_, m);
    QMenu menu(this);
    QMenu* format = nullptr;
    for (const MonitorPopupRow& r : rows) {
        // A negative id marks a row that opens a submenu, and the rows after it go into that
        // submenu, since format is not set back to null. Ids 5, -1, 6, 7 would give 5 in the main
        // menu and 6 and 7 in the submenu. Rows meant for the main menu must therefore come first.
        if (r.id < 0) {
            format = menu.addMenu(QString::fromUtf8(r.text));
            format->setEnabled(r.enabled);
            continue;
        }
        QAction* a = (format != nullptr ? format : &menu)->addAction(QString::fromUtf8(r.text));
        a->setEnabled(r.enabled);
        a->setData(r.id);
    }
    // exec would wait for a choice that cannot come where there is no display.
    if (!InteractivePlatform())
        return;
    if (QAction* chosen = menu.exec(clickPoint_))
        command(chosen->data().toInt());
}

void MonitorWindowWidget::command(int id)
{
    // Save is handled here because it needs a file dialog; the other ids go straight to the model.
    // A cancelled dialog gives an empty name, and nothing is saved.
    if (id == MONITOR_SAVE) {
        if (!InteractivePlatform())
            return;
        const QString name = QFileDialog::getSaveFileName(this, "Save Monitors", {}, "Usage Files(*.mon);;All Files(*.*)");
        if (!name.isEmpty())
            SaveMonitorTree(tree_, name.toStdString());
        return;
    }
    MonitorCommand(tree_, id);
}

QtMonitorWindows::QtMonitorWindows(QtFrameUi& frame) : frame_(frame) { seam = this; }

QtMonitorWindows::~QtMonitorWindows()
{
    // A newer instance may have taken the seam over in its constructor, and destroying the older
    // one must not cut it off.
    if (seam == this)
        seam = nullptr;
}

// The tree's realTime flag picks one of the two slots, and a null widget empties it.
void QtMonitorWindows::attach(MonitorTree& tree, MonitorWindowWidget* widget)
{
    (tree.realTime ? rt_ : monitors_) = widget;
}

MonitorWindowWidget* QtMonitorWindows::widget(const MonitorTree& tree) const
{
    return tree.realTime ? rt_.data() : monitors_.data();
}

void QtMonitorWindows::SyncMonitorTree(MonitorTree& tree)
{
    // A tree without a pane is skipped, so the model may call this whether or not the window is
    // open.
    if (MonitorWindowWidget* w = widget(tree))
        w->sync();
}

void QtMonitorWindows::ShowRtMonitorWindow(bool on)
{
    if (!on) {
        if (rtHost_ != nullptr) {
            HostWindow* host = rtHost_;
            // Cleared before close(), so that code running during the close already sees the
            // window as gone.
            rtHost_ = nullptr;
            host->close();
        }
        return;
    }
    // A second request to show the window leaves the open one as it is.
    if (rtHost_ != nullptr)
        return;
    auto* pane = new MonitorWindowWidget(TheRtMonitorTree());
    rtHost_ = frame_.createHost("MONHOST", "Real Time Monitors", pane);
    if (rtHost_ == nullptr) {
        // The pane's destructor takes back what its constructor announced to the seam and the
        // model.
        delete pane;
        return;
    }
    rtHost_->onDestroyed = [] { CheckToolbarButton(20104, false); };
    // In the free arrangement it opens where it was last closed.
    if (std::optional<Rect> place = RtMonitorWindowPlace())
        rtHost_->setGeometry(place->left, place->top, place->width(), place->height());
    // The filter hears only of later moves, and a window closed without being moved must still
    // have a place to save.
    rt_place = rect_in_client(*rtHost_);
    rtHost_->installEventFilter(new PlaceTracker(rtHost_));
    pane->sync();
}

bool QtMonitorWindows::RunMonitorUpdateDialog(MonitorTree& tree, const std::string& expression)
{
    MonitorWindowWidget* owner = widget(tree);
    QDialog dialog(owner);
    dialog.setWindowTitle(QString::fromStdString(MonitorUpdateCaption(expression)));
    auto* layout = new QVBoxLayout(&dialog);
    auto* field = new QLineEdit(QString::fromStdString(MonitorUpdateValue(expression)));
    layout->addWidget(field);
    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton("&Ok", QDialogButtonBox::AcceptRole);
    buttons->addButton("&Cancel", QDialogButtonBox::RejectRole);
    QPushButton* format = buttons->addButton("&Format", QDialogButtonBox::ActionRole);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // OK is not tied to accept() directly, so the value is tried first.
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
        const std::string text = field->text().toStdString();
        // A text that does not evaluate keeps the dialog open: nothing is written.
        if (MonitorUpdateOk(expression, text))
            dialog.accept();
    });
    QObject::connect(format, &QPushButton::clicked, &dialog, [&] {
        QMenu menu(&dialog);
        static constexpr struct {
            const char* text;
            char letter;
        } rows[] = {{"&Character", 'c'}, {"&Binary", 'b'},      {"&Octal", 'o'}, {"&Decimal", 'd'},
                    {"&Unsigned", 'u'},  {"&Hexadecimal", 'x'}, {"&String", 'S'}};
        // The letter travels as the action's data and comes back as a char for MonitorUpdateValue.
        for (const auto& r : rows)
            menu.addAction(r.text)->setData(QChar(r.letter));
        // The new text is made from the expression, not from what was typed, so choosing a format
        // replaces an edit in progress.
        if (QAction* chosen = menu.exec(dialog.mapToGlobal(QPoint(60, 80))))
            field->setText(QString::fromStdString(
                MonitorUpdateValue(expression, static_cast<char>(chosen->data().toChar().unicode()))));
    });
    // Placed 18 pixels below the pane's top left corner; without a pane, Qt chooses the place.
    if (owner != nullptr)
        dialog.move(owner->mapToGlobal(QPoint(0, 18)));
    return dialog.exec() == QDialog::Accepted;
}

// Aggregate windows.

AggregateWindowWidget::AggregateWindowWidget(AggregateWindowState& state, QWidget* parent)
    : QTreeWidget(parent), state_(&state)
{
    setHeaderHidden(true);
    setColumnCount(1);
    LetTreeLinesScroll(this);
    setUniformRowHeights(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::white);
    setPalette(pal);
    // Shared by the expand and collapse signals. Placeholder rows give a null item and are ignored
    // here.
    auto expand = [this](QTreeWidgetItem* i, bool on) {
        if (syncing_ || state_ == nullptr)
            return;
        AggregateItem* a = itemOf(i);
        if (a == nullptr || a->expanded == on)
            return;
        // Queued, so the model is not changed while Qt is still handling the expansion. The pane
        // may be detached before the call runs, which is why state_ is tested again inside.
        QMetaObject::invokeMethod(
            this,
            [this, a, on] {
                if (state_ != nullptr)
                    ExpandAggregateItem(*state_, *a, on);
            },
            Qt::QueuedConnection);
    };
    QObject::connect(this, &QTreeWidget::itemExpanded, this, [expand](QTreeWidgetItem* i) { expand(i, true); });
    QObject::connect(this, &QTreeWidget::itemCollapsed, this, [expand](QTreeWidgetItem* i) { expand(i, false); });
}

AggregateWindowWidget::~AggregateWindowWidget()
{
    // Closed by the user: the window's record goes with it.
    if (state_ != nullptr) {
        // Cleared first, so that the record no longer points at this dying pane while it is being
        // forgotten. A detached pane skips both steps.
        state_->window = nullptr;
        ForgetAggregateWindow(*state_);
    }
}

AggregateItem* AggregateWindowWidget::itemOf(QTreeWidgetItem* item) const
{
    if (item == nullptr)
        return nullptr;
    return static_cast<AggregateItem*>(item->data(0, Qt::UserRole).value<void*>());
}

void AggregateWindowWidget::fill(QTreeWidgetItem* parent, const std::vector<std::unique_ptr<AggregateItem>>& items)
{
    for (const auto& a : items) {
        auto* node = new QTreeWidgetItem;
        node->setText(0, QString::fromStdString(a->text));
        // A placeholder is shown as text only: its null pointer makes itemOf give null, so it has
        // neither popup nor expansion.
        node->setData(0, Qt::UserRole, QVariant::fromValue<void*>(a->placeholder ? nullptr : a.get()));
        if (parent != nullptr)
            parent->addChild(node);
        else
            addTopLevelItem(node);
        fill(node, a->children);
        if (a->expanded)
            node->setExpanded(true);
    }
}

void AggregateWindowWidget::sync()
{
    if (state_ == nullptr)
        return;
    syncing_ = true;
    clear();
    // The aggregate itself is the single top row and its members hang below it, so fill starts at
    // the children of top.
    auto* top = new QTreeWidgetItem;
    top->setText(0, QString::fromStdString(state_->top->text));
    top->setData(0, Qt::UserRole, QVariant::fromValue<void*>(state_->top.get()));
    addTopLevelItem(top);
    fill(top, state_->top->children);
    top->setExpanded(state_->top->expanded);
    syncing_ = false;
    // The status text belongs to the host's menu bar. During creation the first sync may come
    // before the bar is set, hence the test for null.
    if (auto* host = HostOfPane(this))
        if (ChildMenuBarWidget* bar = host->bar(0))
            bar->setStatus(QString::fromStdString(state_->status));
}

void AggregateWindowWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton || state_ == nullptr) {
        QTreeWidget::mousePressEvent(event);
        return;
    }
    AggregateItem* a = itemOf(itemAt(event->pos()));
    // Structures and unions get no popup, as there is no single value to format or update.
    if (a == nullptr || a->record.type == TYPE_STRUCT || a->record.type == TYPE_UNION || !InteractivePlatform())
        return;
    QMenu menu(this);
    QMenu* format = menu.addMenu("&Format");
    static constexpr struct {
        int id;
        const char* text;
    } rows[] = {{344, "&Character"}, {352, "&Binary"},      {345, "&Octal"}, {346, "&Decimal"},
                {347, "&Unsigned"},  {348, "&Hexadecimal"}, {349, "&String"}};
    for (const auto& r : rows) {
        QAction* x = format->addAction(r.text);
        x->setData(r.id);
        // String, id 349, is offered only for a character pointer; the other formats are open to
        // the items that get this far.
        x->setEnabled(r.id != 349 || IsCharPointerType(a->record.type));
    }
    QAction* update = menu.addAction("&Update");
    update->setData(350);
    update->setEnabled(AggregateItemUpdatable(*a));
    QAction* chosen = menu.exec(event->globalPosition().toPoint());
    // The menu runs its own event loop, in which the window can be detached, so state_ is tested
    // again before use.
    if (chosen == nullptr || state_ == nullptr)
        return;
    // The formats go to the model under their own ids; only Update, id 350, continues to the
    // dialog below.
    if (chosen->data().toInt() != 350) {
        AggregateCommandOn(*state_, a, chosen->data().toInt());
        return;
    }
    QDialog dialog(this);
    dialog.setWindowTitle(QString::fromStdString(a->record.name));
    auto* layout = new QVBoxLayout(&dialog);
    auto* field = new QLineEdit(QString::fromStdString(AggregateUpdateField(*a)));
    layout->addWidget(field);
    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton("&Ok", QDialogButtonBox::AcceptRole);
    buttons->addButton("&Cancel", QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
        // A value the model refuses leaves the dialog open with the text still in it.
        if (state_ != nullptr && AggregateUpdateOk(*state_, *a, field->text().toStdString()))
            dialog.accept();
    });
    dialog.exec();
}

bool QtAggregateWindows::CreateAggregateWindow(AggregateWindowState& w)
{
    auto* pane = new AggregateWindowWidget(w);
    HostWindow* host = frame_.createHost("MONHOST", QString::fromStdString(w.title), pane);
    if (host == nullptr) {
        // Without this, deleting the pane would forget a record that the caller still holds. The
        // false result leaves that record to the caller.
        pane->detach();
        delete pane;
        return false;
    }
    auto* bar = new ChildMenuBarWidget(BuildMenu(AggregateMenuRows()), pane, 0, nullptr);
    // The null item marks a command for the window as a whole, unlike the popup's, which name the
    // item clicked.
    bar->onCommand = [pane](int id, int) {
        if (pane->state() != nullptr)
            AggregateCommandOn(*pane->state(), nullptr, id);
    };
    host->setBar(0, bar);
    // Set only once the host and its bar exist; the other two functions here find the pane through
    // this pointer.
    w.window = pane;
    return true;
}

void QtAggregateWindows::DestroyAggregateWindow(AggregateWindowState& w)
{
    auto* pane = static_cast<AggregateWindowWidget*>(w.window);
    // Cleared before the host closes, so a call that arrives during the close finds no pane.
    w.window = nullptr;
    if (pane == nullptr)
        return;
    // The model is ending the window itself, so the pane's destructor must not forget the record a
    // second time.
    pane->detach();
    if (auto* host = HostOfPane(pane))
        host->close();
}

void QtAggregateWindows::SyncAggregateWindow(AggregateWindowState& w)
{
    if (auto* pane = static_cast<AggregateWindowWidget*>(w.window))
        pane->sync();
}
