// The variables browser windows of the Qt layer: a host per scope with a
// tree and a child menu bar per pane, the "Data" popup on a right click,
// and the data refresh loop over a Qt timer.
#pragma once

#include <QWidget>

#include <optional>
#include <string>

#include "debugger/ui/model/variables_browser_windows.h"

class QTreeWidget;
class QTreeWidgetItem;
class ChildMenuBarWidget;
class HostWindow;

class VariablesBrowserWidget : public QWidget {
public:
    VariablesBrowserWidget(int scope, int pane, QWidget* parent = nullptr);
    ~VariablesBrowserWidget() override;
    int scope() const { return scope_; }
    QTreeWidget* tree() const { return tree_; }
    ChildMenuBarWidget* bar() const { return bar_; }
    void setBar(ChildMenuBarWidget* bar) { bar_ = bar; }
    // Shows the pane's tree again from the model.
    void sync();
    // A command of the popup or the bar on the item (null: the bar's).
    void command(int id, VariableTreeNode* node);
    static VariableTreeNode* node(QTreeWidgetItem* item);

private:
    void popup(const QPoint& at);
    VariablesBrowserPane* model() const;

    int scope_;
    int pane_;
    QTreeWidget* tree_ = nullptr;
    ChildMenuBarWidget* bar_ = nullptr;
    bool syncing_ = false;
};

// The host of the scope's browser and its pane widgets, or null.
HostWindow* VariablesBrowserHost(int scope);
VariablesBrowserWidget* VariablesBrowserPaneWidget(int scope, int pane);
// "Update" of an item: the text typed, or none after "&Cancel".
std::optional<std::string> RunVariableUpdateDialog(QWidget* owner, const std::string& name, const std::string& value);
// Installs the window layer of the browsers over the frame (once).
void InstallVariablesBrowserWindows();
// "&Start" of "&Data Refresh": the loop over a Qt timer until the stop flag.
void RunDataRefreshLoop();
