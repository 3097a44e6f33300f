// The disassembly window of the Qt layer: a pane per core painting a
// `DisassemblyView`, and the seam through which the model repaints it.
#pragma once

#include <QAbstractScrollArea>

#include <string>

#include "debugger/ui/model/disassembly_window.h"

class DisassemblyPaneWidget : public QAbstractScrollArea {
public:
    explicit DisassemblyPaneWidget(DisassemblyView& view, QWidget* parent = nullptr);
    ~DisassemblyPaneWidget() override;
    DisassemblyView* view() const { return view_; }
    void detach() { view_ = nullptr; }
    // Shows another record (the panes were made anew after a load).
    void attach(DisassemblyView& view);
    // The menu bar's commands (122 "Dump").
    void command(int id);
    // What the last click did (for the window layer's tests).
    DisassemblyClickResult lastClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool) override { return false; }

private:
    void verticalAction(int action);
    void click(const QPoint& at, DisassemblyClick kind, Qt::KeyboardModifiers modifiers);
    // A word of the instruction text: the symbol's popup, else the variable's.
    void wordPopup(const std::string& word, int modifiers);

    DisassemblyView* view_;
    bool wHeld_ = false;
};

class QtDisassemblyWindow : public DisassemblyWindowUi {
public:
    void RepaintDisassemblyView(DisassemblyView& v) override;
    void RepaintDisassemblyMarkers(DisassemblyView& v) override;
    bool DisassemblyHostMinimised() override;
    void DisassemblyViewGone(DisassemblyView& v) override;
    void DisassemblyPanesCreated() override;
    static DisassemblyPaneWidget* widget(int core);
};

// The pane of a new host over a new view (the seam installed), filled
// from the PC.
QWidget* CreateDisassemblyPaneWidget();
// The host of the panes (null while the window is closed).
class HostWindow;
HostWindow* DisassemblyHost();
