// The list windows in Qt: a painted list over its model in an MDI host.
#pragma once

#include "debugger/ui/model/list_windows.h"
#include "debugger/ui/qt/source_views_qt.h"

class QtFrameUi;

class ListWindowWidget : public SourceViewWidget {
public:
    ListWindowWidget(ListWindow& list, QWidget* parent = nullptr);
    // A widget deleted with its host (the main window closing) leaves its
    // record without a window.
    ~ListWindowWidget() override;
    ListWindow& list() const { return *list_; }
    void detachList();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ListWindow* list_;
};

// Makes the frame's window layer the list windows' (null: none).
void InstallListWindowsUi(QtFrameUi* frame);
