// The painted text views: source views and the command window, their
// hosts, their popups and printing.
#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include "debugger/ui/model/command_window.h"
#include "debugger/ui/model/display_settings.h"
#include "debugger/ui/model/frame_command.h"
#include "debugger/ui/model/menu_model.h"
#include "debugger/ui/model/settings_file.h"
#include "debugger/ui/model/small_services.h"
#include "debugger/ui/model/source_selection.h"
#include "debugger/ui/model/status_bar.h"
#include "debugger/ui/qt/frame_dialogs_qt.h"
#include "debugger/ui/qt/qt_frame.h"
#include "debugger/ui/qt/source_views_qt.h"
#include "debugger/ui/model/selection_popups.h"
#include "debugger/ui/model/source_files.h"
#include "debugger/ui/qt/selection_popups_qt.h"

namespace {

// Draws source views, list views and the command window as grids of characters, turns mouse and
// keyboard input into calls on the models, and prints text. A SourceView and its SourceViewWidget
// point at each other through `window` and view_; relayout() measures the font and lets the model
// lay out the view, and sync() copies the result to the scroll bars. QtSourceViews creates,
// refreshes and removes these widgets, and must detach a widget before its record goes.
// CommandView holds no text of its own: it draws TheCommandWindow() and sends keys to it.
int keys_of(Qt::KeyboardModifiers m)
{
    return ((m & Qt::ShiftModifier) != 0 ? KEY_SHIFT : 0) | ((m & Qt::ControlModifier) != 0 ? KEY_CTRL : 0);
}

QColor colour(uint32_t value) { return ColourFromValue(value); }

// Builds a menu bar from the rows and puts it in the host's bar 0. The handler keeps its own copy
// of `command`, so whatever that captures must stay valid as long as the bar can be used.
void set_host_bar(HostWindow* host, QWidget* pane, std::span<const MenuRow> rows,
                  std::function<void(int)> command)
{
    auto* bar = new ChildMenuBarWidget(BuildMenu(rows), pane, 0, nullptr);
    bar->onCommand = [command](int id, int) { command(id); };
    host->setBar(0, bar);
}

}  // namespace

// ------------------------------------------------------------ source view

SourceViewWidget::SourceViewWidget(SourceView& view, int fontSlot, QWidget* parent)
    : QAbstractScrollArea(parent), view_(&view), fontSlot_(fontSlot)
{
    // This makes the widget known to its record; QtSourceViews::widget() finds it from here on.
    view.window = this;
    setFrameStyle(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Both bars stay off until sync() learns from the layout whether they are needed.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(true);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Window, Qt::white);
    viewport()->setPalette(pal);
    viewport()->setFont(FontFromRecord(TheDisplaySettings().fonts[fontSlot].record));
    setFont(viewport()->font());
}

// Cuts the widget off from a record that is about to go. Events can still arrive before the widget
// is deleted, and they then read the shared static record instead of freed memory. Ending the drag
// keeps a later button release from being reported as a selection.
void SourceViewWidget::detach()
{
    static SourceView inert;
    view_ = &inert;
    dragging_ = false;
}

void SourceViewWidget::relayout()
{
    const QFontMetrics m(viewport()->font());
    // Both sizes are at least 1 because paintEvent divides by the line height as it stands.
    view_->lineHeight = std::max(1, m.height());
    view_->charWidth = std::max(1, m.horizontalAdvance(QLatin1Char('M')));
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The whole area is measured, not the viewport, whose size depends on which bars are showing.
    // The model gets the bar thickness as well and settles by itself which bars it needs.
    const QRect area = contentsRect();
    LayoutSourceView(*view_, area.width(), area.height(), bar, bar);
    sync();
}

void SourceViewWidget::sync()
{
    // Changing a range or value makes Qt call scrollContentsBy(). Without this flag, setting the
    // vertical bar would write the horizontal bar's old position back into the model before that
    // bar is brought up to date.
    syncing_ = true;
    setVerticalScrollBarPolicy(view_->verticalBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(view_->horizontalBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // The range goes first, since a scroll bar clamps its value to the range it has at that
    // moment.
    verticalScrollBar()->setRange(0, view_->verticalMax);
    verticalScrollBar()->setPageStep(std::max(1, view_->visibleLines));
    verticalScrollBar()->setValue(view_->topLine);
    horizontalScrollBar()->setRange(0, view_->horizontalMax);
    horizontalScrollBar()->setPageStep(std::max(1, view_->visibleColumns));
    horizontalScrollBar()->setValue(view_->leftColumn);
    syncing_ = false;
    viewport()->update();
}

// Gives the cell within the visible area, without topLine or leftColumn. With cells of 8 by 16
// pixels, the point (20, 40) is column 2, row 2. Points left of or above the area count as 0, but
// there is no upper limit, so a drag beyond the right or bottom edge gives cells outside the view.
CellPoint SourceViewWidget::cellAt(const QPoint& p) const
{
    return {std::max(0, p.x()) / std::max(1, view_->charWidth), std::max(0, p.y()) / std::max(1, view_->lineHeight)};
}

void SourceViewWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect dirty = event->rect();
    painter.fillRect(dirty, Qt::white);
    view_->painted = true;
    if (!view_->text)
        return;
    const int lh = view_->lineHeight, cw = view_->charWidth;
    const QFontMetrics m(viewport()->font());
    const PaintContext ctx = MakePaintContext(*view_);
    // Only rows touched by the dirty rectangle are drawn: with a line height of 16, a top of 35
    // starts at row 2.
    const int first_row = dirty.top() / lh;
    for (int row = first_row; row * lh <= dirty.bottom(); ++row) {
        const int line = view_->topLine + 1 + row;
        if (line > view_->lineCount)
            break;
        const std::vector<Cell> cells = RowCells(*view_, line, ctx);
        // The line is noted only when its row is really painted, so pcLine says where the mark was
        // last drawn.
        if (ctx.pc.line == line)
            view_->pcLine = line;
        // Runs of one colour pair from the left column on.
        size_t at = static_cast<size_t>(view_->leftColumn);
        // A row with no more cells than leftColumn skips the loop and stays blank.
        while (at < cells.size()) {
            size_t end = at + 1;
            while (end < cells.size() && cells[end].fg == cells[at].fg && cells[end].bg == cells[at].bg)
                ++end;
            // Positions count from the left column: with leftColumn 5 and 8 pixel cells, a run
            // starting at cell 9 is drawn at x 32.
            const int x = static_cast<int>(at - static_cast<size_t>(view_->leftColumn)) * cw;
            if (x > dirty.right())
                break;
            QString text;
            text.reserve(static_cast<int>(end - at));
            for (size_t k = at; k < end; ++k)
                text += QLatin1Char(cells[k].ch);
            const QRect box(x, row * lh, static_cast<int>(end - at) * cw, lh);
            // A run in the context's background colour gets no box of its own and stands on the
            // fill made at the start.
            if (cells[at].bg != ctx.background)
                painter.fillRect(box, colour(cells[at].bg));
            painter.setPen(colour(cells[at].fg));
            DrawCellText(painter, x, row * lh + m.ascent(), cw, text);
            at = end;
        }
    }
    // The drag's rectangle, inverted.
    if (dragging_ && moved_) {
        const int left = std::min(dragStart_.column, dragEnd_.column), right = std::max(dragStart_.column, dragEnd_.column);
        const int top = std::min(dragStart_.row, dragEnd_.row), bottom = std::max(dragStart_.row, dragEnd_.row);
        // XOR with white flips every colour bit, so text stays visible under the rectangle. Both
        // end cells belong to it, hence the + 1: columns 3 to 5 at 8 pixels start at x 24 and are
        // 24 wide.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(QRect(left * cw, top * lh, (right - left + 1) * cw, (bottom - top + 1) * lh), Qt::white);
    }
}

void SourceViewWidget::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

// The distances are ignored: the model is given the absolute positions of both bars, and the
// viewport is painted afresh instead of shifted.
void SourceViewWidget::scrollContentsBy(int, int)
{
    if (syncing_)
        return;
    ScrollView(*view_, true, ScrollAction::Thumb, verticalScrollBar()->value());
    ScrollView(*view_, false, ScrollAction::Thumb, horizontalScrollBar()->value());
    viewport()->update();
}

// A left press only marks where a drag may begin, and a plain left click is never reported to the
// model. A right click is handled at once, on the press.
void SourceViewWidget::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    const CellPoint cell = cellAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton) {
        dragging_ = true;
        moved_ = false;
        dragStart_ = dragEnd_ = cell;
    } else if (event->button() == Qt::RightButton) {
        HandleSourceClick(*view_, cell, cell, ClickKind::RightClick, keys_of(event->modifiers()));
        viewport()->update();
    }
}

void SourceViewWidget::mouseMoveEvent(QMouseEvent* event)
{
    // In a move event button() names no button, so the held buttons are asked for instead.
    if (!dragging_ || (event->buttons() & Qt::LeftButton) == 0)
        return;
    const CellPoint cell = cellAt(event->position().toPoint());
    // Movement inside one cell changes nothing on screen, so only a new cell causes a repaint.
    if (cell.column != dragEnd_.column || cell.row != dragEnd_.row) {
        moved_ = true;
        dragEnd_ = cell;
        viewport()->update();
    }
}

void SourceViewWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragging_ || event->button() != Qt::LeftButton)
        return;
    // Cleared before the repaint, so that the inverted rectangle disappears.
    dragging_ = false;
    viewport()->update();
    const CellPoint end = cellAt(event->position().toPoint());
    // A drag that returns to its first cell selects nothing, although moved_ is still set.
    if (moved_ && (end.column != dragStart_.column || end.row != dragStart_.row)) {
        CellPoint a = dragStart_, b = end;
        // The ends are put in reading order, row first and column second. A drag from row 5,
        // column 2 up to row 3, column 9 is reported as starting at row 3, column 9. The columns
        // are not sorted on their own, unlike those of the drawn rectangle.
        if (b.row < a.row || (b.row == a.row && b.column < a.column))
            std::swap(a, b);
        HandleSourceClick(*view_, a, b, ClickKind::Drag, keys_of(event->modifiers()));
    }
}

void SourceViewWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Another release follows the double click; with no drag under way it is ignored.
    dragging_ = false;
    const CellPoint cell = cellAt(event->position().toPoint());
    HandleSourceClick(*view_, cell, cell, ClickKind::DoubleClick, keys_of(event->modifiers()));
    // The click may have detached the widget from its record, so it repaints only while the record
    // still names it.
    if (QtSourceViews::widget(*view_) == this)
        viewport()->update();
}

// Movement keys scroll the view, and single printable ASCII characters become view commands.
// Everything else goes to the base class.
void SourceViewWidget::keyPressEvent(QKeyEvent* event)
{
    bool moved = false;
    switch (event->key()) {
    case Qt::Key_PageUp: moved = ScrollByKey(*view_, ViewKey::PageUp); break;
    case Qt::Key_PageDown: moved = ScrollByKey(*view_, ViewKey::PageDown); break;
    case Qt::Key_End: moved = ScrollByKey(*view_, ViewKey::End); break;
    case Qt::Key_Home: moved = ScrollByKey(*view_, ViewKey::Home); break;
    case Qt::Key_Up: moved = ScrollByKey(*view_, ViewKey::Up); break;
    case Qt::Key_Down: moved = ScrollByKey(*view_, ViewKey::Down); break;
    case Qt::Key_Left: moved = ScrollByKey(*view_, ViewKey::Left); break;
    case Qt::Key_Right: moved = ScrollByKey(*view_, ViewKey::Right); break;
    default: {
        // Repeats are skipped here and on release, so the flag follows the key itself and does not
        // flicker while W is held down.
        if (event->key() == Qt::Key_W && !event->isAutoRepeat())
            wHeld_ = true;
        const QString text = TypedText(event);
        if (text.size() == 1 && text[0].unicode() >= 0x20 && text[0].unicode() < 0x7F) {
            SourceView* view = view_;
            // Nothing of the widget is used after this call, so a command that closes the view
            // does no harm here.
            SourceViewKeyCommand(*view, static_cast<char>(text[0].unicode()));
            return;
        }
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    }
    // Scrolling changes only the position, not the font or size, so sync() is enough and
    // relayout() is not needed.
    if (moved)
        sync();
}

void SourceViewWidget::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_W && !event->isAutoRepeat())
        wHeld_ = false;
    QAbstractScrollArea::keyReleaseEvent(event);
}

// ---------------------------------------------------------- command view

CommandView::CommandView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameStyle(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(true);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Window, Qt::white);
    viewport()->setPalette(pal);
    viewport()->setCursor(Qt::IBeamCursor);
    setFont(FontFromRecord(TheDisplaySettings().fonts[FONT_COMMAND].record));
}

// Brings the scroll bars in line with the command window's text. seen_ holds the change count last
// handled: while it is unchanged, the position the user scrolled to is kept; when it differs, the
// view goes to the last line and to the caret's column.
void CommandView::sync()
{
    const CommandWindowState& s = TheCommandWindow();
    const QFontMetrics m(font());
    const int lh = std::max(1, m.height());
    const int rows = std::max(1, viewport()->height() / lh);
    const int lines = static_cast<int>(s.lines.size());
    int widest = 0;
    if (s.changes != seen_)
        for (const std::string& l : s.lines)
            widest = std::max(widest, static_cast<int>(l.size()));
    // With 100 lines and 30 visible rows the last top line is 70. Text that fits gives 0 and
    // cannot scroll.
    verticalScrollBar()->setRange(0, std::max(0, lines - rows));
    verticalScrollBar()->setPageStep(rows);
    if (s.changes != seen_) {
        // New text or typing: the last line comes into view.
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        const int cw = std::max(1, m.horizontalAdvance(QLatin1Char('M')));
        const int columns = std::max(1, viewport()->width() / cw);
        // The extra column leaves room for the caret behind the longest line: 80 characters in 60
        // columns give a maximum of 21.
        horizontalScrollBar()->setRange(0, std::max(0, widest + 1 - columns));
        horizontalScrollBar()->setPageStep(columns);
        // Scrolls sideways only when the caret is out of sight, and then puts it in the last
        // visible column. With 60 columns and the caret at 75, the view starts at 16 and the caret
        // stands in column 59. Further left the result is clamped to 0.
        if (s.column - horizontalScrollBar()->value() >= columns || s.column < horizontalScrollBar()->value())
            horizontalScrollBar()->setValue(std::max(0, s.column - columns + 1));
        seen_ = s.changes;
    }
    viewport()->update();
}

void CommandView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), Qt::white);
    painter.setFont(font());
    const CommandWindowState& s = TheCommandWindow();
    const QFontMetrics m(font());
    const int lh = std::max(1, m.height());
    const int cw = std::max(1, m.horizontalAdvance(QLatin1Char('M')));
    const int top = verticalScrollBar()->value();
    const int left = horizontalScrollBar()->value();
    painter.setPen(ColourFromValue(TheDisplaySettings().fonts[FONT_COMMAND].textColour));
    for (int row = event->rect().top() / lh; row * lh <= event->rect().bottom(); ++row) {
        const size_t line = static_cast<size_t>(top + row);
        if (line >= s.lines.size())
            break;
        const std::string& text = s.lines[line];
        // substr() throws when its start lies past the end, so lines that are scrolled out
        // completely to the left are skipped.
        if (static_cast<size_t>(left) < text.size())
            painter.drawText(0, row * lh + m.ascent(), QString::fromLatin1(text.substr(static_cast<size_t>(left))));
    }
    // The caret on the last line.
    if (hasFocus()) {
        const int row = static_cast<int>(s.lines.size()) - 1 - top;
        const int x = (s.column - left) * cw;
        painter.fillRect(QRect(x, row * lh, 2, lh), Qt::black);
    }
}

void CommandView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A count that does not match makes sync() work out both ranges for the new size and bring the
    // caret back into view.
    seen_ = static_cast<size_t>(-1);
    sync();
}

void CommandView::keyPressEvent(QKeyEvent* event)
{
    std::optional<CommandKey> key;
    switch (event->key()) {
    case Qt::Key_Up: key = CommandKey::Up; break;
    case Qt::Key_Down: key = CommandKey::Down; break;
    case Qt::Key_Left: key = CommandKey::Left; break;
    case Qt::Key_Right: key = CommandKey::Right; break;
    case Qt::Key_PageUp: key = CommandKey::PageUp; break;
    case Qt::Key_PageDown: key = CommandKey::PageDown; break;
    case Qt::Key_Home: key = CommandKey::Home; break;
    case Qt::Key_End: key = CommandKey::End; break;
    case Qt::Key_Delete: key = CommandKey::Delete; break;
    // Backspace goes to the model as a character, so `key` stays empty and only sync() follows.
    case Qt::Key_Backspace: CommandCharacter('\b'); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // A command can delete this widget while it runs. The guarded pointer shows that, and the
        // open flag covers a window that is closed but not yet deleted; in both cases no member
        // may be touched any more.
        QPointer<CommandView> self(this);
        CommandCharacter('\r');
        if (!self || !TheCommandWindow().open)
            return;  // the command closed the window
        // The command window takes the keyboard back from any window the
        // command opened: the next line typed goes here.
        takeKeyboardBack();
        break;
    }
    default: {
        const QString text = TypedText(event);
        bool typed = false;
        // One key event can carry several characters, and each printable one is sent. If there is
        // none, the event goes to the base class.
        for (QChar c : text)
            if (c.unicode() >= 0x20 && c.unicode() < 0x7F) {
                CommandCharacter(static_cast<char>(c.unicode()));
                typed = true;
            }
        if (!typed) {
            QAbstractScrollArea::keyPressEvent(event);
            return;
        }
    }
    }
    if (key)
        CommandKeyDown(*key);
    sync();
}

// The subwindow is activated first and the focus set last, because activation can give the focus
// to another widget.
void CommandView::takeKeyboardBack()
{
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget())
        if (auto* host = qobject_cast<QMdiSubWindow*>(w)) {
            if (QMdiArea* area = host->mdiArea(); area != nullptr && area->activeSubWindow() != host)
                area->setActiveSubWindow(host);
            break;
        }
    setFocus();
}

void CommandView::mousePressEvent(QMouseEvent*)
{
    // The caret stays on the input line: a click only gives the focus.
    setFocus();
    viewport()->update();
}

// ------------------------------------------------------------- printing

// The printer's own fixed font.
QtPrintDevice::QtPrintDevice(QPrinter& printer) : printer_(printer), font_("Courier", 10) {}
// A painter that is still active is ended here, while the printer it draws on exists. The printer
// is held by reference and must outlive this object.
QtPrintDevice::~QtPrintDevice()
{
    if (painter_ && painter_->isActive())
        painter_->end();
}

bool QtPrintDevice::BeginDocument(std::string_view name)
{
    // The name is set before begin(), which starts the print job.
    printer_.setDocName(QString::fromStdString(std::string(name)));
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(&printer_)) {
        // Dropping the painter lets the later calls see that no document is open.
        painter_.reset();
        return false;
    }
    painter_->setFont(font_);
    firstPage_ = true;
    return true;
}

// In printer pixels, like LineHeight(), so the two can be divided to get the lines of a page.
int QtPrintDevice::PageHeight() { return printer_.pageLayout().paintRectPixels(printer_.resolution()).height(); }

// Measured for the printer and not the screen, since the same point size covers far more pixels at
// printer resolution.
int QtPrintDevice::LineHeight()
{
    const QFontMetrics m(font_, &printer_);
    return m.height() + m.leading();
}

bool QtPrintDevice::StartPage()
{
    // The first page is open with the document.
    if (!firstPage_ && !printer_.newPage())
        return false;
    firstPage_ = false;
    return true;
}

// `y` is the bottom of the line, while drawText() wants the baseline, so the descent is taken off:
// y 100 with a descent of 4 draws at 96.
void QtPrintDevice::DrawLine(int y, std::string_view text)
{
    const QFontMetrics m(font_, &printer_);
    // Tabs every 4 widest characters, expanded here.
    QString line;
    // A tab adds at least one space and then fills up to the next multiple of TAB_WIDTH. With a
    // width of 4, a tab after "ab" leads to column 4, and one at column 4 leads to column 8.
    for (char c : text) {
        if (c == '\t')
            do
                line += QLatin1Char(' ');
            while (line.size() % TAB_WIDTH != 0);
        else
            line += QLatin1Char(c);
    }
    painter_->drawText(0, y - m.descent(), line);
}

// Nothing to do: the newPage() of the next StartPage() finishes this page, so no blank page
// follows the last one.
bool QtPrintDevice::EndPage() { return true; }

void QtPrintDevice::EndDocument()
{
    if (painter_)
        painter_->end();
}

void QtPrintDevice::AbortDocument()
{
    // The job is aborted before the painter ends, since ending it first would complete the
    // document.
    printer_.abort();
    if (painter_ && painter_->isActive())
        painter_->end();
}

// ----------------------------------------------------------- the views' seam

SourceViewWidget* QtSourceViews::widget(const SourceView& view) { return static_cast<SourceViewWidget*>(view.window); }

void QtSourceViews::AttachPanes()
{
    HostWindow* host = frame_.host(ViewKind::Source);
    SourceView* pane0 = MainPane(0);
    if (host == nullptr || pane0 == nullptr)
        return;
    QWidget* area = host->pane(0);
    auto* layout = static_cast<QVBoxLayout*>(area->layout());
    if (layout == nullptr) {
        layout = new QVBoxLayout(area);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    for (QObject* child : area->children())
        if (auto* old = dynamic_cast<SourceViewWidget*>(child))
            delete old;
    for (int core = 0; core < 2; ++core)
        if (SourceView* pane = MainPane(core)) {
            auto* w = new SourceViewWidget(*pane, FONT_SOURCE, area);
            layout->addWidget(w);
            w->show();
            w->relayout();
        }
    // The bar is made once and outlives the panes, so its handler looks up the pane at each
    // command instead of keeping a pointer.
    if (host->bar(0) == nullptr)
        set_host_bar(host, area, SourceViewMenuRows(), [](int id) {
            if (SourceView* pane = MainPane(0))
                SourceViewCommand(*pane, id);
        });
}

// The arguments are not needed, because AttachPanes() rebuilds the widgets of all main panes.
void QtSourceViews::CreatePaneWindows(SourceView&, SourceView*) { AttachPanes(); }

bool QtSourceViews::CreateViewWindow(SourceView& view, std::string_view title)
{
    auto* w = new SourceViewWidget(view, FONT_BROWSER);
    HostWindow* host = frame_.createHost("KIVHOST", QString::fromStdString(std::string(title)), w, QSize(520, 360));
    if (host == nullptr) {
        // The widget has no parent yet, so it is deleted here, and the record must not go on
        // pointing to it.
        delete w;
        view.window = nullptr;
        return false;
    }
    SourceView* record = &view;
    set_host_bar(host, w, view.isSource() ? SourceViewMenuRows() : ListMenuRows(),
                 [record, w](int id) {
                     // Saving the event list needs a widget as the dialog's owner, so it is
                     // handled here and not by the model.
                     if (id == 118 && record->kind == VIEW_EVENTS)
                         SaveEventListDialog(w, *record);
                     else
                         SourceViewCommand(*record, id);
                 });
    // Runs when the host is closed from the frame's side. DestroyViewWindow() replaces this
    // handler, because by then the record may be gone. `window` is cleared before
    // ViewWindowClosed(), and the record is not used after that call.
    host->onDestroyed = [record, pane = QPointer<SourceViewWidget>(w)] {
        MDIUpdate();
        if (record->window != nullptr) {
            // The record goes: the window, not yet deleted, shows nothing.
            if (pane != nullptr)
                pane->detach();
            record->window = nullptr;
            ViewWindowClosed(*record);
        }
    };
    w->relayout();
    return true;
}

void QtSourceViews::DestroyViewWindow(SourceView& view)
{
    SourceViewWidget* w = widget(view);
    // Cleared first, so that anything called during the teardown finds no widget for this record.
    view.window = nullptr;
    if (w == nullptr)
        return;
    // The record goes now; the window may outlive it until the host is gone.
    w->detach();
    // Main panes share the source host, so only their widget is removed. Any other view has a host
    // of its own, which is closed with it.
    if (view.kind != VIEW_MAIN_PANE)
        for (QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget())
            if (auto* host = dynamic_cast<HostWindow*>(p)) {
                // The old handler holds a pointer to the record, so it has to be replaced before
                // close() can set it off.
                host->onDestroyed = [] { MDIUpdate(); };
                host->close();
                return;
            }
    // Deletion is put off until control is back in the event loop, so an event handler of this
    // widget that is still running can finish.
    w->deleteLater();
}

void QtSourceViews::ActivateView(SourceView& view)
{
    if (SourceViewWidget* w = widget(view))
        for (QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget())
            if (auto* host = dynamic_cast<HostWindow*>(p)) {
                if (host->mdiArea() != nullptr)
                    host->mdiArea()->setActiveSubWindow(host);
                break;
            }
}

// For changes of text, size or position: the view is laid out again and the bars follow.
// RepaintView() only draws the same layout once more.
void QtSourceViews::ViewChanged(SourceView& view)
{
    if (SourceViewWidget* w = widget(view))
        w->relayout();
}

void QtSourceViews::RepaintView(SourceView& view)
{
    if (SourceViewWidget* w = widget(view))
        w->viewport()->update();
}

void QtSourceViews::ShowPopup(SourceView& view, ViewPopup popup, bool withEvent)
{
    if (popup == ViewPopup::Selection) {
        LeftStatus("Selection: " + TheSourceSelection().selection);
        // The selected word's popup (or its command, with a key held).
        SelectPopupText(TheSourceSelection().selection);
        ThePopupSelection().name = TheSourceSelection().word;
        ThePopupSelection().file = view.name;
        if (view.fileKind == SOURCE_ASSEMBLY) {
            ShowSymbolSelectionPopup(widget(view), TheSourceSelection().word, view.name, Ui().ModifierState());
            return;
        }
        ShowVariablePopup(widget(view), Ui().ModifierState());
        return;
    }
    // Checked only here, so the status text and the selection branch above also work without an
    // interactive platform.
    if (!InteractivePlatform())
        return;
    QMenu menu;
    if (popup == ViewPopup::EventList) {
        for (const MenuRow& row : EventListPopupRows()) {
            QAction* a = menu.addAction(QString::fromUtf8(row.text));
            a->setData(row.id);
            a->setEnabled((row.flags & MENU_GREYED) == 0);
        }
    } else {
        std::unique_ptr<MenuItem> items = BuildMenu(LineNumberPopupRows());
        // The rows sit in the first submenu of the built tree. `items` owns them and has to live
        // as long as `list` is used.
        const MenuItem* list = items->at(0);
        for (const auto& item : list->items) {
            QAction* a = menu.addAction(QString::fromStdString(item->text));
            a->setData(item->id);
            // With an event on the line, item 804 is greyed and the others can be chosen. Without
            // one it is the reverse, and 804 is the only choice.
            a->setEnabled(item->id == 804 ? !withEvent : withEvent);
        }
    }
    if (QAction* chosen = menu.exec(QCursor::pos()))
        SourceViewCommand(view, chosen->data().toInt());
}

// Asks every view, because the key press went to the one that had the focus, which need not be the
// one concerned.
bool QtSourceViews::KeyHeld(char letter)
{
    for (const auto& v : SourceViews())
        if (SourceViewWidget* w = widget(*v); w != nullptr && w->keyHeld(letter))
            return true;
    return false;
}

std::unique_ptr<PrintDevice> QtSourceViews::ChoosePrinter()
{
    if (!InteractivePlatform())
        return nullptr;
    // Kept as a member because the returned device only refers to it. Another call replaces the
    // printer, so an earlier device must be gone by then.
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(printer_.get(), frame_.mainWindow());
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    return std::make_unique<QtPrintDevice>(*printer_);
}

void ChooseCommandFile(QWidget* owner, bool input)
{
    if (!InteractivePlatform()) {
        LeftStatus("Command files: no dialog on this display");
        return;
    }
    const char* dir_key = input ? "InDir" : "Outdir";
    const char* file_key = input ? "InFile" : "OutFile";
    // The directory and the file name are joined as they are; no separator is added here.
    std::string start = CommandFileStartDirectory(ReadSetting("CommandFile", dir_key, "")) +
                        ReadSetting("CommandFile", file_key, "");
    QString chosen = QFileDialog::getOpenFileName(
        owner, input ? "Command Input" : "Command Output", QString::fromStdString(start),
        input ? "Command Files(*.in);;All Files(*.*)" : "Output Files(*.out);;All Files(*.*)", nullptr,
        QFileDialog::DontConfirmOverwrite);
    // A cancelled dialog gives an empty name and leaves the command file in use as it was.
    if (chosen.isEmpty())
        return;
    UseCommandFile(chosen.toStdString(), input);
}
