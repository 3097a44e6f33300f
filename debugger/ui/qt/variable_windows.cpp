// The Locals and Globals windows' panes.
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "debugger/ui/model/display_settings.h"
#include "debugger/ui/model/frame_ui.h"
#include "debugger/ui/qt/qt_frame.h"
#include "debugger/ui/qt/variable_windows_qt.h"

namespace {

// The registered widget of each kind, indexed by slot(), or null. These pointers don't own: the
// constructor sets the entry and the destructor clears it.
VariableWindowWidget* widgets[2] = {nullptr, nullptr};

int slot(VariableWindowKind kind) { return kind == VariableWindowKind::Locals ? 0 : 1; }

// The model tells the open widget of every change of a pane's tree.
class QtVariableWindows : public VariableWindowsUi {
public:
    // A change for a kind with no widget is dropped; nothing is lost, as the constructor syncs
    // each pane it makes.
    void VariableTreeChanged(VariableWindowKind kind, int pane) override
    {
        if (VariableWindowWidget* w = widgets[slot(kind)])
            w->sync(pane);
    }
};
QtVariableWindows qt_ui;

constexpr MenuRow bar_rows[] = {{0, "&Save", VAR_SAVE, 0}};

// Item data role under which fill() stores the address of the model node and node() reads it back.
constexpr int NODE_ROLE = Qt::UserRole + 1;

}  // namespace

std::span<const MenuRow> VariableMenuRows() { return bar_rows; }

VariableWindowWidget* VariableWindowWidgetOf(VariableWindowKind kind) { return widgets[slot(kind)]; }

VariableWindowWidget::VariableWindowWidget(VariableWindowKind kind, QWidget* parent) : QWidget(parent), kind_(kind)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The widget and the model's callback are both in place before the window opens, so a change
    // reported from then on finds its way to sync().
    widgets[slot(kind)] = this;
    SetVariableWindowsUi(&qt_ui);
    OpenVariableWindow(kind);
    const VariableWindowState& w = VariableWindow(kind);
    for (int pane = 0; pane < w.paneCount(); ++pane) {
        auto* tree = new QTreeWidget(this);
        tree->setHeaderHidden(true);
        tree->setColumnCount(1);
        LetTreeLinesScroll(tree);
        tree->setRootIsDecorated(true);
        tree->setContextMenuPolicy(Qt::CustomContextMenu);
        tree->setFont(FontFromRecord(TheDisplaySettings().fonts[FONT_STACK].record));
        QPalette pal = tree->palette();
        pal.setColor(QPalette::Base, Qt::white);
        tree->setPalette(pal);
        trees_[pane] = tree;
        layout->addWidget(tree);
        QObject::connect(tree, &QTreeWidget::itemExpanded, tree, [this, pane](QTreeWidgetItem* item) {
            VariableTreeNode* n = node(item);
            VariablePaneState* p = VariableWindow(kind_).panes[pane].get();
            // fill() expands items itself, which emits this same signal; syncing_ keeps such
            // rebuilds from being taken for the user's clicks and sent back to the model.
            if (syncing_ || n == nullptr || p == nullptr || !n->data || n->expanded)
                return;
            ExpandVariableItem(*p, *n);
            // The tree is made again once the view is done with the item.
            QTimer::singleShot(0, this, [this, pane] { sync(pane); });
        });
        QObject::connect(tree, &QTreeWidget::itemCollapsed, tree, [this, pane](QTreeWidgetItem* item) {
            VariableTreeNode* n = node(item);
            VariablePaneState* p = VariableWindow(kind_).panes[pane].get();
            if (syncing_ || n == nullptr || p == nullptr || !n->data)
                return;
            CollapseVariableItem(*p, *n);
            // Deferred as for expanding: sync() clears the tree and would delete the item whose
            // signal is still being handled. With this widget as context, the timer does nothing
            // if the widget is gone by then.
            QTimer::singleShot(0, this, [this, pane] { sync(pane); });
        });
        QObject::connect(tree, &QTreeWidget::customContextMenuRequested, tree,
                         [this, pane](const QPoint& at) { popup(pane, at); });
        sync(pane);
    }
}

VariableWindowWidget::~VariableWindowWidget()
{
    // A later widget of the same kind takes over the slot; destroying the earlier one then must
    // not close the model's window under its successor.
    if (widgets[slot(kind_)] == this) {
        widgets[slot(kind_)] = nullptr;
        CloseVariableWindow(kind_);
    }
}

// The address is borrowed from the model, so it holds only while that node lives; after nodes are
// replaced, sync() must run before the items are used again. An item without a stored address
// gives null.
VariableTreeNode* VariableWindowWidget::node(QTreeWidgetItem* item)
{
    return item == nullptr ? nullptr : reinterpret_cast<VariableTreeNode*>(item->data(0, NODE_ROLE).value<quintptr>());
}

// Adds the children of n, depth first. The root gets no item of its own: a null parent puts its
// children at the top level of the tree.
void VariableWindowWidget::fill(QTreeWidgetItem* parent, QTreeWidget* tree, const VariableTreeNode& n)
{
    for (const auto& child : n.children) {
        auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, QString::fromStdString(child->text));
        item->setData(0, NODE_ROLE, QVariant::fromValue(reinterpret_cast<quintptr>(child.get())));
        fill(item, tree, *child);
        if (child->expanded)
            item->setExpanded(true);
    }
}

// Rebuilds the whole pane from the model. Which items are open comes from the nodes' expanded
// flags, and the scroll position is read before clear() and put back afterwards; the selection is
// not carried over.
void VariableWindowWidget::sync(int pane)
{
    QTreeWidget* tree = this->tree(pane);
    const VariablePaneState* p = VariableWindow(kind_).panes[pane].get();
    if (tree == nullptr || p == nullptr)
        return;
    syncing_ = true;
    const int scroll = tree->verticalScrollBar() != nullptr ? tree->verticalScrollBar()->value() : 0;
    tree->setUpdatesEnabled(false);
    tree->clear();
    fill(nullptr, tree, p->root);
    tree->setUpdatesEnabled(true);
    if (tree->verticalScrollBar() != nullptr)
        tree->verticalScrollBar()->setValue(scroll);
    syncing_ = false;
}

void VariableWindowWidget::popup(int pane, const QPoint& at)
{
    QTreeWidget* tree = this->tree(pane);
    VariableTreeNode* n = node(tree->itemAt(at));
    // A click on empty space finds no item, hence no node and no menu.
    if (n == nullptr || !VariablePopupOffered(*n))
        return;
    QMenu menu(this);
    QMenu* sub = nullptr;
    for (const MenuRow& row : VariablePopupRows(*n)) {
        if ((row.flags & MENU_POPUP) != 0) {
            sub = menu.addMenu(QString::fromUtf8(row.text));
            continue;
        }
        // Depth 1 rows go into the latest submenu, others into the main menu. For a popup row
        // followed by rows of depth 1, 1 and 0, the first two land in the submenu and the third
        // below it.
        QMenu* into = row.depth == 1 && sub != nullptr ? sub : &menu;
        QAction* action = into->addAction(QString::fromUtf8(row.text));
        action->setEnabled((row.flags & MENU_GREYED) == 0);
        action->setData(row.id);
    }
    if (QAction* chosen = menu.exec(tree->viewport()->mapToGlobal(at)))
        command(chosen->data().toInt(), pane, n);
}

void VariableWindowWidget::command(int id, int pane, VariableTreeNode* n)
{
    VariablePaneState* p = VariableWindow(kind_).panes[pane].get();
    if (p == nullptr)
        return;
    // Saving concerns the whole pane, so it is handled before the test for a node and works with n
    // null.
    if (id == VAR_SAVE) {
        if (!InteractivePlatform())
            return;
        const QString name =
            QFileDialog::getSaveFileName(this, "Save Data", {}, "Variable Files(*.var);;All Files(*.*)");
        // A name without an extension gets one: "locals" becomes "locals.var", while "locals.txt"
        // stays as typed.
        if (!name.isEmpty())
            SaveVariables(*p, name.endsWith(".var") || name.contains('.') ? name.toStdString()
                                                                           : name.toStdString() + ".var");
        return;
    }
    if (n == nullptr || !n->data)
        return;
    // A null pattern means the id is not a display format, and the remaining commands are tried.
    if (const char* pattern = VariableFormatPattern(id)) {
        SetVariableItemPattern(*p, *n, pattern);
        return;
    }
    if (id == VARWIN_INFO) {
        Ui().ShowMessageBox(BoxIcon::Information, n->data->record.name, VariableInfoText(*n));
        return;
    }
    // The enabled state is tested again here, so the command doesn't depend on the menu having
    // greyed its row.
    if (id == VARWIN_UPDATE && VariableUpdateEnabled(*n) && InteractivePlatform()) {
        bool ok = false;
        const QString text = QInputDialog::getText(this, "Update", QString::fromStdString(n->data->record.name),
                                                   QLineEdit::Normal, {}, &ok);
        // Cancelling leaves the value alone, but an empty text confirmed with OK is still passed
        // on.
        if (ok)
            UpdateVariableItem(*p, *n, text.toStdString());
    }
}
