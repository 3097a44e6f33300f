// The text views of the Qt layer: the source view (a painted view of a
// `SourceView` record with its scroll bars, clicks, drags and keys), the
// command window's view of the line editor with its caret, the views'
// window seam over the frame's hosts, and printing through QPrinter.
#pragma once

#include <QAbstractScrollArea>
#include <QPointer>
#include <QPrinter>

#include <memory>
#include <string>

#include "debugger/ui/model/printing.h"
#include "debugger/ui/model/source_panes.h"
#include "debugger/ui/model/source_selection.h"


class QPainter;
class QtFrameUi;
class HostWindow;

class SourceViewWidget : public QAbstractScrollArea {
public:
    SourceViewWidget(SourceView& view, int fontSlot, QWidget* parent = nullptr);
    SourceView& view() const { return *view_; }
    // The record is gone: the window shows nothing until it is destroyed.
    void detach();
    // Font metrics, layout and scroll bars from the record; then a repaint.
    void relayout();
    void sync();
    bool keyHeld(char letter) const { return letter == 'W' && wHeld_; }
    // The cell of a point of the viewport.
    CellPoint cellAt(const QPoint& p) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    SourceView* view_;
    int fontSlot_;
    bool syncing_ = false;
    bool dragging_ = false;
    bool moved_ = false;
    bool wHeld_ = false;
    CellPoint dragStart_;
    CellPoint dragEnd_;
};

// The command window's view: the editor's lines with the caret on the last.
class CommandView : public QAbstractScrollArea {
public:
    explicit CommandView(QWidget* parent = nullptr);
    void sync();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool) override { return false; }

private:
    // Activates the window's host in the MDI client and focuses the view.
    void takeKeyboardBack();

    size_t seen_ = static_cast<size_t>(-1);
};

// A page device over a QPrinter (a PDF file in the tests).
class QtPrintDevice : public PrintDevice {
public:
    explicit QtPrintDevice(QPrinter& printer);
    ~QtPrintDevice() override;
    bool BeginDocument(std::string_view name) override;
    int PageHeight() override;
    int LineHeight() override;
    bool StartPage() override;
    void DrawLine(int y, std::string_view text) override;
    bool EndPage() override;
    void EndDocument() override;
    void AbortDocument() override;

private:
    QPrinter& printer_;
    QFont font_;
    std::unique_ptr<QPainter> painter_;
    bool firstPage_ = true;
};

// The views' seam over the frame's windows.
class QtSourceViews : public SourceViewsUi {
public:
    explicit QtSourceViews(QtFrameUi& frame) : frame_(frame) {}
    void CreatePaneWindows(SourceView& pane0, SourceView* pane1) override;
    bool CreateViewWindow(SourceView& view, std::string_view title) override;
    void DestroyViewWindow(SourceView& view) override;
    void ActivateView(SourceView& view) override;
    void ViewChanged(SourceView& view) override;
    void RepaintView(SourceView& view) override;
    void ShowPopup(SourceView& view, ViewPopup popup, bool withEvent) override;
    bool KeyHeld(char letter) override;
    std::unique_ptr<PrintDevice> ChoosePrinter() override;
    // The source host's pane area took its place: the panes go into it.
    void AttachPanes();
    static SourceViewWidget* widget(const SourceView& view);

private:
    QtFrameUi& frame_;
    std::unique_ptr<QPrinter> printer_;
};

// The command window's File Input and File Output choices.
void ChooseCommandFile(QWidget* owner, bool input);

// The File Browser and Function Browser dialogs; true after OK with a pick
// (a browser then shows it).
bool RunFileBrowserDialog(QWidget* owner);
bool RunFunctionBrowserDialog(QWidget* owner);
