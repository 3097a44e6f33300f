// The Monitors and real-time monitors windows of the Qt layer.
#pragma once

#include <QPointer>
#include <QScrollBar>
#include <QTreeWidget>

#include "debugger/ui/model/aggregate_windows.h"
#include "debugger/ui/model/monitor_window.h"

// Declares the tree panes for the monitor and aggregate models and the two classes through which
// the models open, refresh and close them. Refreshes go from the model through QtMonitorWindows or
// QtAggregateWindows to a pane's sync(), and the user's clicks go from the pane back to the model.
// The panes own no model data: they keep a reference or pointer to it.
class QtFrameUi;
class HostWindow;

// The MDI host that holds a pane.
HostWindow* HostOfPane(QWidget* pane);

// The tree pane of either window over its model tree.
class MonitorWindowWidget : public QTreeWidget {
public:
    explicit MonitorWindowWidget(MonitorTree& tree, QWidget* parent = nullptr);
    ~MonitorWindowWidget() override;
    MonitorTree& tree() const { return tree_; }
    // Rebuilds the shown items from the model.
    void sync();
    // The popup's and the menu bar's commands.
    void command(int id);
    MonitorItem* itemOf(QTreeWidgetItem* item) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void fill(QTreeWidgetItem* parent, const std::vector<std::unique_ptr<MonitorItem>>& items);
    void expandItem(QTreeWidgetItem* item, bool expand);

    // Borrowed: the tree must outlive the pane, whose destructor still uses it.
    MonitorTree& tree_;
    // True while sync() rebuilds the rows, so their expansion is not reported to the model.
    bool syncing_ = false;
    QPoint clickPoint_;
};

class QtMonitorWindows : public MonitorWindowUi {
public:
    explicit QtMonitorWindows(QtFrameUi& frame);
    ~QtMonitorWindows() override;
    void SyncMonitorTree(MonitorTree& tree) override;
    bool RunMonitorUpdateDialog(MonitorTree& tree, const std::string& expression) override;
    void ShowRtMonitorWindow(bool on) override;
    void attach(MonitorTree& tree, MonitorWindowWidget* widget);
    MonitorWindowWidget* widget(const MonitorTree& tree) const;

private:
    QtFrameUi& frame_;
    // These are QPointers because the user can close a window at any time; Qt then sets them to
    // null.
    QPointer<MonitorWindowWidget> monitors_;
    QPointer<MonitorWindowWidget> rt_;
    QPointer<HostWindow> rtHost_;
};

// An aggregate window's tree pane.
class AggregateWindowWidget : public QTreeWidget {
public:
    explicit AggregateWindowWidget(AggregateWindowState& state, QWidget* parent = nullptr);
    ~AggregateWindowWidget() override;
    AggregateWindowState* state() const { return state_; }
    // Cuts the pane off from its record, so that its destructor leaves the record alone. Needed
    // before the model or a failed creation ends the window.
    void detach() { state_ = nullptr; }
    void sync();
    AggregateItem* itemOf(QTreeWidgetItem* item) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void fill(QTreeWidgetItem* parent, const std::vector<std::unique_ptr<AggregateItem>>& items);
    // Null once detached, so the handlers test it before use.
    AggregateWindowState* state_;
    bool syncing_ = false;
};

class QtAggregateWindows : public AggregateWindowsUi {
public:
    explicit QtAggregateWindows(QtFrameUi& frame) : frame_(frame) {}
    bool CreateAggregateWindow(AggregateWindowState& w) override;
    void DestroyAggregateWindow(AggregateWindowState& w) override;
    void SyncAggregateWindow(AggregateWindowState& w) override;

private:
    QtFrameUi& frame_;
};
