// The Locals and Globals windows of the Qt layer: one tree per pane that
// shows the model's items, unfolds them on demand and offers the "Data"
// popup on a right click.
#pragma once

#include <QWidget>

#include "debugger/ui/model/variable_windows.h"

class QTreeWidget;
class QTreeWidgetItem;

class VariableWindowWidget : public QWidget {
public:
    explicit VariableWindowWidget(VariableWindowKind kind, QWidget* parent = nullptr);
    ~VariableWindowWidget() override;
    VariableWindowKind kind() const { return kind_; }
    QTreeWidget* tree(int pane) const { return pane >= 0 && pane < 2 ? trees_[pane] : nullptr; }
    // Shows the pane's tree again from the model.
    void sync(int pane);
    // A command of the popup or the bar on the item (null: the bar's).
    void command(int id, int pane, VariableTreeNode* node);
    // The model's item behind a tree item.
    static VariableTreeNode* node(QTreeWidgetItem* item);

private:
    void fill(QTreeWidgetItem* parent, QTreeWidget* tree, const VariableTreeNode& node);
    void popup(int pane, const QPoint& at);

    VariableWindowKind kind_;
    QTreeWidget* trees_[2] = {nullptr, nullptr};
    bool syncing_ = false;
};

// The widget of an open window, or null.
VariableWindowWidget* VariableWindowWidgetOf(VariableWindowKind kind);
// The rows of the panes' child menu bars.
std::span<const MenuRow> VariableMenuRows();
