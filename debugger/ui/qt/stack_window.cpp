// The stack window's pane.
#include <QFileDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "debugger/kernel/services.h"
#include "debugger/ui/model/display_settings.h"
#include "debugger/ui/model/data_window_printing.h"
#include "debugger/ui/qt/data_windows_qt.h"
#include "debugger/ui/qt/qt_frame.h"

// Paints the call stack as rows of text and turns keys, the wheel and double-clicks into calls on
// the shared stack window state. The constructor registers the widget and its line height in that
// state, and the destructor takes the registration back. Layout, scrolling and the lookup of a
// frame by position are done by functions outside the widget, and QtStackWindow reaches it for
// repaints through the registered pointer.
StackWindowWidget::StackWindowWidget(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setFont(FontFromRecord(TheDisplaySettings().fonts[FONT_STACK].record));
    TheStackWindow().window = this;
    TheStackWindow().lineHeight = std::max(1, QFontMetrics(font()).height());
}

StackWindowWidget::~StackWindowWidget()
{
    // Another widget may have registered itself since; its pointer must survive this one's
    // destruction.
    if (TheStackWindow().window == this)
        TheStackWindow().window = nullptr;
}

void StackWindowWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const QFontMetrics m(font());
    painter.setPen(Qt::black);
    const std::vector<const CallFrame*> shown = ShownCallFrames();
    for (size_t row = 0; row < shown.size(); ++row)
        painter.drawText(0, StackRowTop(static_cast<int>(row)) + m.ascent(), QString::fromStdString(shown[row]->text));
}

void StackWindowWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The scroll position is dropped before the layout is worked out for the new height.
    TheStackWindow().offset = 0;
    LayoutStackWindow(height(), QFontMetrics(font()).height());
    update();
}

void StackWindowWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (const CallFrame* f = StackFrameAt(event->pos().y()))
        OpenStackFrameSource(*f);
}

void StackWindowWidget::keyPressEvent(QKeyEvent* event)
{
    const StackWindowState& s = TheStackWindow();
    // Whole rows in the window, but at least one, so paging still moves in a tiny window: height
    // 100 with rows of 15 gives 6, height 10 gives 1.
    const int page = std::max(1, s.clientHeight / std::max(1, s.lineHeight));
    switch (event->key()) {
    case Qt::Key_Up: ScrollStackWindow(1); break;
    case Qt::Key_Down: ScrollStackWindow(-1); break;
    case Qt::Key_PageUp: ScrollStackWindow(page); break;
    case Qt::Key_PageDown: ScrollStackWindow(-page); break;
    case Qt::Key_Home: ScrollStackWindow(s.maxOffset); break;
    case Qt::Key_End: ScrollStackWindow(-s.maxOffset); break;
    case Qt::Key_Left:
    case Qt::Key_Right: break;
    default:
        if (event->text().isEmpty())
            QApplication::beep();
        break;
    }
}

void StackWindowWidget::wheelEvent(QWheelEvent* event)
{
    // A wheel notch is 120 units and the division drops the rest: 240 scrolls two rows, 60 none.
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0)
        ScrollStackWindow(steps);
}

void StackWindowWidget::command(int id)
{
    if (id == STACK_SAVE) {
        if (!InteractivePlatform())
            return;
        const QString name = QFileDialog::getSaveFileName(this, "Save Stack", {}, "Stack Files(*.stk);;All Files(*.*)");
        if (!name.isEmpty())
            SaveStack(name.toStdString());
        return;
    }
    if (id == STACK_PRINT)
        PrintStackWindow();
}

void QtStackWindow::RepaintStackWindow()
{
    if (auto* w = static_cast<StackWindowWidget*>(TheStackWindow().window))
        w->update();
}
