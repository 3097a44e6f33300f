// The disassembly window's panes: the painted instruction lines with the
// breakpoint backgrounds of the address column, the PC line and the
// current C line; the click-only scroll bar, keys, mouse breakpoints and
// the dump of the shown range.
#include <QApplication>
#include <QCursor>
#include <QInputDialog>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>

#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/services.h"
#include "debugger/ui/model/display_settings.h"
#include "debugger/ui/model/menu_model.h"
#include "debugger/ui/model/selection_popups.h"
#include "debugger/ui/qt/disassembly_window_qt.h"
#include "debugger/ui/qt/dump_dialog_qt.h"
#include "debugger/ui/qt/qt_frame.h"
#include "debugger/ui/qt/selection_popups_qt.h"

namespace {

// The pane widget of each core (the record of a pane may be made anew
// under its widget).
QPointer<DisassemblyPaneWidget> pane_widgets[2];

// Connects the model's DisassemblyView records to the widgets that paint them. Clicks, keys and
// scroll actions are turned into model calls, and the pane then repaints from the record's lines.
// In the other direction the model calls QtDisassemblyWindow to repaint, drop or recreate panes.
// View and widget point at each other, and either may go first, so detach(), attach() and the
// destructor must keep both links in step. The seam is installed before the first view is created,
// and pane_widgets remembers the widget of each core when its record is replaced.
int keys_of(Qt::KeyboardModifiers m)
{
    return ((m & Qt::ShiftModifier) != 0 ? MOD_SHIFT : 0) | ((m & Qt::ControlModifier) != 0 ? MOD_CTRL : 0);
}

// A code outside 0 to 18 falls back to colour 1, so a stray code byte in a line cannot index past
// that range.
QColor table_colour(int code)
{
    if (code < 0 || code > 18)
        code = 1;
    return ColourFromValue(GetDisplayColor(code));
}

}  // namespace

// Links view and widget both ways and gives the view its cell size from the assembler font. The
// seam later casts view.window back without a check, so it must hold this widget type. The size is
// at least 1 by 1 pixel, whatever the font reports.
DisassemblyPaneWidget::DisassemblyPaneWidget(DisassemblyView& view, QWidget* parent)
    : QAbstractScrollArea(parent), view_(&view)
{
    view.window = this;
    pane_widgets[view.core == 1 ? 1 : 0] = this;
    setFrameStyle(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(true);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Window, Qt::white);
    viewport()->setPalette(pal);
    viewport()->setFont(FontFromRecord(TheDisplaySettings().fonts[FONT_ASSEMBLER].record));
    setFont(viewport()->font());
    const QFontMetrics m(viewport()->font());
    view.lineHeight = std::max(1, m.height());
    view.charWidth = std::max(1, m.horizontalAdvance(QLatin1Char('M')));
    // The bar only delivers line and page clicks: it rests in the middle.
    verticalScrollBar()->setRange(0, 2);
    verticalScrollBar()->setValue(1);
    // The slider's position has already moved when this signal arrives, but its value has not;
    // verticalAction() relies on that to cancel the move.
    QObject::connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int a) { verticalAction(a); });
}

// Takes over a new record for the same widget. The new record knows neither cell size nor pane
// size, so both are set again before the repaint is requested.
void DisassemblyPaneWidget::attach(DisassemblyView& view)
{
    view_ = &view;
    view.window = this;
    pane_widgets[view.core == 1 ? 1 : 0] = this;
    const QFontMetrics m(viewport()->font());
    view.lineHeight = std::max(1, m.height());
    view.charWidth = std::max(1, m.horizontalAdvance(QLatin1Char('M')));
    DisassemblyViewResized(view, viewport()->width(), viewport()->height());
    viewport()->update();
}

DisassemblyPaneWidget::~DisassemblyPaneWidget()
{
    // The pane is gone: so is its record.
    if (view_ != nullptr)
        DisassemblyPaneDestroyed(*view_);
}

// Shared by the scroll bar and the arrow and page keys. Actions without a case, such as dragging
// the slider, scroll nothing.
void DisassemblyPaneWidget::verticalAction(int action)
{
    if (view_ != nullptr) {
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub: ScrollDisassemblyView(*view_, SCROLL_LINE_UP); break;
        case QAbstractSlider::SliderSingleStepAdd: ScrollDisassemblyView(*view_, SCROLL_LINE_DOWN); break;
        case QAbstractSlider::SliderPageStepSub: ScrollDisassemblyView(*view_, SCROLL_PAGE_UP); break;
        case QAbstractSlider::SliderPageStepAdd: ScrollDisassemblyView(*view_, SCROLL_PAGE_DOWN); break;
        default: break;
        }
    }
    // Putting the slider back to 1 before Qt adopts its position keeps the bar in the middle, so
    // the next click has room to move either way.
    verticalScrollBar()->setSliderPosition(1);
    viewport()->update();
}

void DisassemblyPaneWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), Qt::white);
    if (view_ == nullptr)
        return;
    DisassemblyView& v = *view_;
    // The lines are fetched again from the same first address when the view is not full, but not
    // while the target runs; then the lines already held are painted.
    if (!Frame().windows.running && !IsDisassemblyViewFull(v))
        FillDisassemblyView(v, v.firstAddress, true);
    const DisplaySettings& d = TheDisplaySettings();
    const QFontMetrics m(viewport()->font());
    const int lh = v.lineHeight, cw = v.charWidth;
    // The PC is cut to 24 bits before it is compared with the line addresses.
    const uint32_t pc = ReadCorePC(v.core) & 0xFFFFFF;
    const bool colouring = true;
    for (size_t row = 0; row < v.lines.size() && row < v.lineAddresses.size(); ++row) {
        const int y = static_cast<int>(row) * lh;
        if (y > viewport()->height())
            break;
        const uint32_t a = v.lineAddresses[row];
        const std::string& line = v.lines[row];
        // The address column: the breakpoint's background, if any.
        const int event = MemoryLineEventState(a);
        if (event != 0)
            painter.fillRect(QRect(0, y, 6 * cw, lh), ColourFromValue(event == 1 ? d.bkptOn : d.bkptOff));
        painter.setPen(Qt::black);
        painter.drawText(0, y + m.ascent(), QString::fromLatin1(line.data(), 6));
        // The rest: the PC line, the current C line, or plain.
        const bool atPc = a == pc;
        // The C line's range is half open: with lineStart 0x4000 and lineEnd 0x4006, address
        // 0x4004 is inside and 0x4006 belongs to what follows.
        const bool inLine = a >= v.lineStart && a < v.lineEnd;
        const QColor normal = atPc ? QColor(Qt::white) : QColor(Qt::black);
        // The PC line wins over the current C line when both apply. The fill starts after six
        // cells, leaving the breakpoint background of the address column visible.
        if (atPc || inLine)
            painter.fillRect(QRect(6 * cw, y, viewport()->width() - 6 * cw, lh),
                             ColourFromValue(atPc ? d.instruction : d.assembler));
        QColor fg = normal;
        int x = 6 * cw;
        for (size_t i = 6; i < line.size(); ++i) {
            // A mark and the code byte after it set the colour and take up no cell. With A, mark,
            // 3, B from index 6 on, A is drawn in cell 6 and B in cell 7 in colour 3.
            // COLOUR_MEMORY returns to the line's normal colour. On the PC line the codes are
            // skipped without effect, so the text stays white. A mark that ends the line is drawn
            // as a character.
            if (line[i] == COLOUR_MARK && i + 1 < line.size()) {
                const int c = static_cast<unsigned char>(line[++i]);
                if (colouring && !atPc)
                    fg = c == COLOUR_MEMORY ? normal : table_colour(c);
                continue;
            }
            painter.setPen(fg);
            // Characters are placed one at a time at multiples of the cell width, so columns stay
            // aligned even if the font's own advances differ.
            painter.drawText(x, y + m.ascent(), QString(QLatin1Char(line[i])));
            x += cw;
        }
    }
}

void DisassemblyPaneWidget::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (view_ != nullptr)
        DisassemblyViewResized(*view_, viewport()->width(), viewport()->height());
}

// The model decides what the position means, with the modifiers and the held W key as input. This
// method then shows the popup the outcome asks for. The result is stored in lastClick after the
// popup has closed.
void DisassemblyPaneWidget::click(const QPoint& at, DisassemblyClick kind, Qt::KeyboardModifiers modifiers)
{
    if (view_ == nullptr)
        return;
    const DisassemblyClickResult r =
        DisassemblyClickCommand(*view_, at.x(), at.y(), kind, keys_of(modifiers), wHeld_);
    // The menu needs an interactive platform, as exec() waits for a user; otherwise the outcome is
    // just recorded.
    if (r.outcome == DisassemblyOutcome::BreakpointPopup && InteractivePlatform()) {
        QMenu menu(this);
        for (const auto& [id, label] : {std::pair<int, const char*>{BKPT_ON_OFF, "&On/Off"},
                                        {BKPT_DELETE, "&Delete"}, {BKPT_EDIT, "&Edit"}})
            menu.addAction(label)->setData(id);
        // exec() returns null when the menu is dismissed, and then no command runs.
        if (QAction* chosen = menu.exec(viewport()->mapToGlobal(at)))
            RunBreakpointPopupCommand(chosen->data().toInt());
    }
    if (r.outcome == DisassemblyOutcome::Word && !r.mnemonic)
        wordPopup(r.text, keys_of(modifiers));
    lastClick = r;
    viewport()->update();
}

void DisassemblyPaneWidget::wordPopup(const std::string& word, int modifiers)
{
    PopupSelection& s = ThePopupSelection();
    // The symbol is left in the shared selection because the calls below are not handed it. A word
    // that names no symbol gets the variable popup instead.
    s.symbol = rensym(word);
    if (s.symbol == nullptr) {
        ShowVariablePopup(this, modifiers);
        return;
    }
    // The modifier keys may already name a command; 0 means they do not, and the menu asks for
    // one.
    int command = SymbolPopupKeyCommand(modifiers);
    if (command == 0) {
        if (!InteractivePlatform())
            return;
        QMenu menu(this);
        for (const PopupItem& item : SymbolPopupItems(*s.symbol))
            menu.addAction(QString::fromStdString(item.text))->setData(item.command);
        QAction* chosen = menu.exec(QCursor::pos());
        if (chosen == nullptr)
            return;
        command = chosen->data().toInt();
    }
    // The update commands need a value, so they ask for it first, with the field prefilled from
    // the symbol's present value. Cancelling leaves the symbol alone.
    if (command >= SYM_UPDATE_BYTE && command <= SYM_UPDATE_LONG) {
        if (!InteractivePlatform())
            return;
        bool ok = false;
        const QString text = QInputDialog::getText(
            this, QString::fromStdString("Update  " + s.symbol->name), {}, QLineEdit::Normal,
            QString::fromStdString(SymbolUpdateFieldText(command, s.symbol->value)), &ok);
        if (!ok)
            return;
        const std::string field = text.toStdString();
        // An empty answer from the command for a non-empty field is reported as a bad number; an
        // empty field passes without a message.
        if (SymbolPopupCommand(command, &field).empty() && !field.empty())
            Frame().LeftStatus("Not a number: " + field);
        return;
    }
    SymbolPopupCommand(command);
}

// A left press just takes the focus; the model hears of right presses and left double clicks.
void DisassemblyPaneWidget::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    if (event->button() == Qt::RightButton)
        click(event->pos(), DisassemblyClick::Right, event->modifiers());
}

void DisassemblyPaneWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    setFocus();
    if (event->button() == Qt::LeftButton)
        click(event->pos(), DisassemblyClick::Double, event->modifiers());
}

void DisassemblyPaneWidget::keyPressEvent(QKeyEvent* event)
{
    // The flag lasts from press to release and is passed along with a click. W is not consumed
    // here, so it also reaches the typed-character command below.
    if (event->key() == Qt::Key_W)
        wHeld_ = true;
    switch (event->key()) {
    case Qt::Key_Up: verticalAction(QAbstractSlider::SliderSingleStepSub); return;
    case Qt::Key_Down: verticalAction(QAbstractSlider::SliderSingleStepAdd); return;
    case Qt::Key_PageUp: verticalAction(QAbstractSlider::SliderPageStepSub); return;
    case Qt::Key_PageDown: verticalAction(QAbstractSlider::SliderPageStepAdd); return;
    default: break;
    }
    const QString text = TypedText(event);
    // Just printable ASCII, codes 32 to 126, is passed on, so the narrowing to char loses nothing.
    if (text.size() == 1 && text[0].unicode() >= 32 && text[0].unicode() < 127)
        DisassemblyKeyCommand(static_cast<char>(text[0].unicode()));
}

void DisassemblyPaneWidget::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_W)
        wHeld_ = false;
}

void DisassemblyPaneWidget::command(int id)
{
    // The dump is refused while the target runs. A cancelled dialog yields no choice, and nothing
    // is written.
    if (view_ == nullptr || id != DISASSEMBLY_DUMP || Frame().windows.running)
        return;
    // The shown range, which the user may change.
    const std::optional<DumpChoice> chosen =
        RunDumpDialog(this, DumpKind::Disassembly, {view_->firstAddress, view_->lastAddress});
    if (chosen)
        DumpDisassembly(chosen->file, chosen->range.from, chosen->range.to);
}

// ------------------------------------------------------------ the seam

void QtDisassemblyWindow::RepaintDisassemblyView(DisassemblyView& v)
{
    if (auto* w = static_cast<DisassemblyPaneWidget*>(v.window))
        w->viewport()->update();
}

// The markers are painted together with the lines, so the whole pane is repainted.
void QtDisassemblyWindow::RepaintDisassemblyMarkers(DisassemblyView& v) { RepaintDisassemblyView(v); }

bool QtDisassemblyWindow::DisassemblyHostMinimised()
{
    DisassemblyView* v = DisassemblyPane(0);
    if (v == nullptr || v->window == nullptr)
        return false;
    // The walk starts at core 0's pane and climbs through its parents, since the minimised window
    // may be the host or anything around it.
    for (QWidget* p = static_cast<QWidget*>(static_cast<DisassemblyPaneWidget*>(v->window)); p != nullptr;
         p = p->parentWidget())
        if (p->isMinimized())
            return true;
    return false;
}

DisassemblyPaneWidget* QtDisassemblyWindow::widget(int core)
{
    DisassemblyView* v = DisassemblyPane(core);
    return v != nullptr ? static_cast<DisassemblyPaneWidget*>(v->window) : nullptr;
}

// The widget lets go of the record first, so later paints and its destructor do not use it; then
// the record forgets the widget.
void QtDisassemblyWindow::DisassemblyViewGone(DisassemblyView& v)
{
    if (auto* w = static_cast<DisassemblyPaneWidget*>(v.window))
        w->detach();
    v.window = nullptr;
}

QWidget* CreateDisassemblyPaneWidget()
{
    // Being static, the seam outlives the window that caused its creation, and reopening the
    // window installs the same object again.
    static QtDisassemblyWindow seam;
    SetDisassemblyWindowUi(&seam);
    return new DisassemblyPaneWidget(*CreateDisassemblyView(0));
}

// Climbs from the first pane to the nearest HostWindow. The QPointer turns null when that pane is
// destroyed, so a closed window gives null.
HostWindow* DisassemblyHost()
{
    for (QWidget* w = pane_widgets[0]; w != nullptr; w = w->parentWidget())
        if (auto* host = dynamic_cast<HostWindow*>(w))
            return host;
    return nullptr;
}

// Brings the widgets in line with the records after the model has made its panes anew. The first
// pane is attached even when no host is found. The second is removed, attached again or created,
// depending on whether core 1 has a record and whether its widget still sits in the host.
void QtDisassemblyWindow::DisassemblyPanesCreated()
{
    HostWindow* host = DisassemblyHost();
    if (DisassemblyView* v = DisassemblyPane(0); v != nullptr && pane_widgets[0] != nullptr)
        pane_widgets[0]->attach(*v);
    if (host == nullptr)
        return;
    DisassemblyView* second = DisassemblyPane(1);
    if (second == nullptr) {
        // One core: the first pane fills the host again.
        if (host->pane(1) != nullptr)
            host->setSecondPane(nullptr, nullptr);
        pane_widgets[1] = nullptr;
        return;
    }
    // Reuse requires that the remembered widget is the one the host shows; otherwise a new pane is
    // built, whose constructor enters it in pane_widgets.
    if (pane_widgets[1] != nullptr && host->pane(1) == pane_widgets[1]) {
        pane_widgets[1]->attach(*second);
        return;
    }
    // The second core's pane below the first, with its own "Dump" bar.
    auto* pane = new DisassemblyPaneWidget(*second);
    auto* bar = new ChildMenuBarWidget(BuildMenu(DisassemblyMenuRows()), pane, 1, nullptr);
    // The bar's command goes to its own pane, so "Dump" offers the range that the second core's
    // pane shows.
    bar->onCommand = [pane](int id, int) { pane->command(id); };
    host->setSecondPane(pane, bar);
}
