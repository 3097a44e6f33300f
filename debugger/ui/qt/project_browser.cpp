// The project browser panel at the left of the frame's client area, from
// the tool bar down to the status bar (the frame's layout places it): the
// tabs "Files", "Functions" and "Variables" over the trees of the project
// browser model; double clicks open sources, right clicks the popups; its
// right edge is dragged to change its width.
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include "debugger/kernel/services.h"
#include "debugger/ui/model/frame_command.h"
#include "debugger/ui/model/frame_state.h"
#include "debugger/ui/model/menu_model.h"
#include "debugger/ui/model/project_browser.h"
#include "debugger/ui/model/tool_bar.h"
#include "debugger/ui/qt/project_browser_qt.h"
#include "debugger/ui/qt/qt_frame.h"
#include "debugger/ui/qt/selection_popups_qt.h"
#include "debugger/ui/qt/tree_pictures_qt.h"

namespace {

// Builds the project browser panel and keeps it in step with the project model and the frame.
// CreateProjectBrowser makes the panel, its three trees and the width grip; BuildProjectTrees
// fills the trees from a new model. The state is kept at file level, so the model can outlast a
// panel and fill the next one. Rows hold bare pointers into that model and must be cleared before
// it is replaced. Changes of visibility or width are stored in the frame state first, and then
// ArrangeFrame is called.
constexpr int PROJECT_TREE_COMMAND = 301;

// The panel is destroyed with its parent, and these pointers then turn null, which lets a new
// panel be made.
QPointer<QWidget> panel;
QPointer<QTabWidget> tabs;
// Index 0 is Files, 1 Functions and 2 Variables; the same index goes to TreeDoubleClick.
QPointer<QTreeWidget> trees[3];
// Owns the items that the rows point at.
ProjectTrees model;
bool hidden = false;

// The pictures are our own (see tree_pictures).
QIcon image_icon(int image) { return TreePictureIcon(image); }

ProjectTreeItem* item_of(QTreeWidgetItem* item)
{
    // The address is stored as an integer in the row's user data and is valid only until model is
    // replaced.
    return item != nullptr ? reinterpret_cast<ProjectTreeItem*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

void add_items(QTreeWidget* tree, QTreeWidgetItem* parent, const std::vector<std::unique_ptr<ProjectTreeItem>>& items)
{
    for (const auto& i : items) {
        // The constructor puts the row into the tree at once, which setExpanded below depends on.
        auto* w = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        w->setText(0, QString::fromStdString(i->text));
        w->setIcon(0, image_icon(i->image));
        w->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(i.get())));
        add_items(tree, w, i->children);
        if (i->expanded) {
            w->setExpanded(true);
            // The row was given its closed picture above, so an expanded one needs the other.
            w->setIcon(0, image_icon(ExpandedImage(*i, true)));
        }
    }
}

void popup(QTreeWidget* tree, const QPoint& at)
{
    QTreeWidgetItem* hit = tree->itemAt(at);
    ProjectTreeItem* item = item_of(hit);
    if (item == nullptr)
        return;
    const std::vector<TreePopupItem> items = TreePopupItems(*item);
    if (items.empty() || !InteractivePlatform())
        return;
    QMenu menu(tree);
    for (const TreePopupItem& p : items) {
        QAction* a = menu.addAction(p.label);
        a->setData(p.command);
        a->setEnabled(p.enabled);
    }
    // The menu opens at the mouse's x but at the top of the row, so its place does not depend on
    // where in the row's height the click fell.
    const QRect r = tree->visualItemRect(hit);
    QAction* chosen = menu.exec(tree->viewport()->mapToGlobal(QPoint(at.x(), r.top())));
    if (chosen == nullptr)
        return;
    const int command = chosen->data().toInt();
    // Update needs a dialog with an owner, so it is run here; the model handles the other
    // commands.
    if (command == TREE_UPDATE)
        RunVariableUpdateDialog(tree, QualifiedName(*item));
    else
        TreePopupCommand(command, *item);
}

QTreeWidget* make_tree(int index)
{
    auto* tree = new QTreeWidget;
    tree->setHeaderHidden(true);
    tree->setIconSize(QSize(TREE_PICTURE_WIDTH, TREE_PICTURE_HEIGHT));
    tree->setColumnCount(1);
    // Qt's own toggling is off because TreeDoubleClick decides first: a row it handles keeps its
    // state, and only one it declines opens or closes.
    tree->setExpandsOnDoubleClick(false);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree, [tree, index](QTreeWidgetItem* w, int) {
        ProjectTreeItem* item = item_of(w);
        if (item != nullptr && !TreeDoubleClick(index, *item))
            w->setExpanded(!w->isExpanded());  // folders and books open and close
    });
    QObject::connect(tree, &QTreeWidget::customContextMenuRequested, tree,
                     [tree](const QPoint& at) { popup(tree, at); });
    auto picture = [](QTreeWidgetItem* w, bool open) {
        // Keeps the picture in step with the row, whether the user or the code opened it.
        if (ProjectTreeItem* item = item_of(w))
            w->setIcon(0, image_icon(ExpandedImage(*item, open)));
    };
    QObject::connect(tree, &QTreeWidget::itemExpanded, tree, [picture](QTreeWidgetItem* w) { picture(w, true); });
    QObject::connect(tree, &QTreeWidget::itemCollapsed, tree, [picture](QTreeWidgetItem* w) { picture(w, false); });
    return tree;
}

void set_visible(bool visible)
{
    // The one place where the shown state changes: the flag, the frame state, the tool bar and the
    // menu are set together. The panel is shown or hidden before ArrangeFrame, so the layout works
    // with its new state.
    hidden = !visible;
    TheFrame().projectBrowserHidden = hidden;
    CheckToolbarButton(PROJECT_TREE_COMMAND, visible);
    CheckMenuItem(PROJECT_TREE_COMMAND, visible);
    if (panel != nullptr)
        panel->setVisible(visible);
    Ui().ArrangeFrame(true);
}

// The panel's right edge: dragged, it gives the panel its width.
class WidthGrip : public QWidget {
public:
    explicit WidthGrip(QWidget* parent) : QWidget(parent)
    {
        setCursor(Qt::SplitHCursor);
        setFixedWidth(4);
    }

protected:
    // The position is global, since the grip moves along with the edge it drags and a local x
    // would shift under the mouse.
    void mousePressEvent(QMouseEvent* event) override { start_ = event->globalPosition().toPoint().x(); }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if ((event->buttons() & Qt::LeftButton) == 0)
            return;
        const int x = event->globalPosition().toPoint().x();
        FrameState& frame = TheFrame();
        // The panel leaves at least 60 pixels of the client area: a client 800 wide allows 740. In
        // one 100 wide the difference would be 40, so max raises it to 60, as std::clamp needs a
        // lower bound no greater than the upper.
        const int widest = std::max(PANEL_NARROWEST, Ui().MainClientRect().width() - PANEL_NARROWEST);
        // Each move adds only the step since the last one: at width 200, going from x 300 to 310
        // gives 210, and start_ becomes 310.
        frame.projectBrowserWidth = std::clamp(frame.projectBrowserWidth + x - start_, PANEL_NARROWEST, widest);
        start_ = x;
        Ui().ArrangeFrame(true);
    }

private:
    static constexpr int PANEL_NARROWEST = 60;
    int start_ = 0;
};

}  // namespace

void QtFrameUi::CreateProjectBrowser()
{
    CheckToolbarButton(PROJECT_TREE_COMMAND, true);
    if (panel != nullptr || main_ == nullptr)
        return;
    // A new main window: the panel of an earlier one is gone.
    hidden = false;
    panel = new QWidget(main_->client());
    panel->setObjectName("PHOSTWIN");
    auto* sides = new QHBoxLayout(panel);
    sides->setContentsMargins(0, 0, 0, 0);
    sides->setSpacing(0);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    sides->addLayout(column);
    sides->addWidget(new WidthGrip(panel));
    // The caption strip with its close button.
    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(5, 2, 5, 2);
    row->addWidget(new QLabel("Project"));
    row->addStretch();
    auto* close = new QToolButton;
    close->setObjectName("CLOSEMAP");
    close->setIcon(ClosePictureIcon());
    close->setIconSize(QSize(CLOSE_PICTURE_SIZE, CLOSE_PICTURE_SIZE));
    close->setAutoRaise(true);
    close->setFixedSize(16, 16);
    // The handler uses this frame object, which must therefore outlive the button.
    QObject::connect(close, &QToolButton::clicked, close, [this] { ToggleProjectBrowser(); });
    row->addWidget(close);
    column->addWidget(strip);
    tabs = new QTabWidget;
    tabs->setTabPosition(QTabWidget::South);
    tabs->setIconSize(QSize(TAB_ICON_SIZE, TAB_ICON_SIZE));
    // Three tabs side by side in the panel's width, their texts cut short
    // rather than scrolled out of sight.
    tabs->setUsesScrollButtons(false);
    tabs->setElideMode(Qt::ElideRight);
    // The small font of the frame's little controls.
    QFont small = tabs->font();
    // A font sized in pixels reports -1 here and is left alone; one of 10 points becomes 8.5.
    if (small.pointSizeF() > 0)
        small.setPointSizeF(small.pointSizeF() * 0.85);
    tabs->tabBar()->setFont(small);
    tabs->tabBar()->setStyleSheet("QTabBar::tab { padding: 2px 3px; }");
    const char* names[3] = {"Files", "Functions", "Variables"};
    const char* tips[3] = {"File View", "Function View", "Variable View"};
    for (int i = 0; i < 3; ++i) {
        trees[i] = make_tree(i);
        tabs->addTab(trees[i], TabPictureIcon(i), names[i]);
        tabs->setTabToolTip(i, tips[i]);
    }
    column->addWidget(tabs);
    TheFrame().projectBrowserExists = true;
    // A fifth of the client, but at least 120: a client of 1000 gives 200, and one of 500 gives
    // 120 instead of 100. It is set before set_visible, which arranges the frame.
    TheFrame().projectBrowserWidth = std::max(120, main_->client()->width() / 5);
    // Shown and placed now: the source host is sized from the client
    // beside it right after.
    set_visible(true);
    QObject::connect(panel, &QObject::destroyed, [] { TheFrame().projectBrowserExists = false; });
    // A model left from an earlier panel means that a project is loaded, so the new trees are
    // filled at once; otherwise they stay empty.
    if (!model.empty())
        BuildProjectTrees(1);
}

void QtFrameUi::ToggleProjectBrowser()
{
    // With no panel there is nothing to show, so the state is simply hidden; CreateProjectBrowser
    // clears that again.
    if (panel == nullptr) {
        hidden = true;
        return;
    }
    // The current hidden flag is the new visibility: true shows the panel, false hides it.
    set_visible(hidden);
}

void QtFrameUi::BuildProjectTrees(int build)
{
    Frame().CursorWait();
    // The rows go before the model they point into, so none is left with a dangling pointer.
    for (auto& t : trees)
        if (t != nullptr)
            t->clear();
    model = ProjectTrees{};
    // Zero only empties the trees and the model.
    if (build != 0) {
        model = BuildProjectTreeModel();
        // The model is built even when there is no panel; CreateProjectBrowser sees that it is not
        // empty and builds the trees then.
        if (panel != nullptr && trees[0] != nullptr && trees[1] != nullptr && trees[2] != nullptr) {
            add_items(trees[0], nullptr, model.files);
            add_items(trees[1], nullptr, model.functions);
            add_items(trees[2], nullptr, model.variables);
        }
    }
    Frame().CursorStd();
}

// An index outside 0 to 2, or a panel that is gone, gives null.
QTreeWidget* ProjectBrowserTree(int index) { return index >= 0 && index < 3 && panel != nullptr ? trees[index] : nullptr; }
QWidget* ProjectBrowserPanel() { return panel; }
bool ProjectBrowserHidden() { return hidden; }
