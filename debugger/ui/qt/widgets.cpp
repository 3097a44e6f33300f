// The frame's own widgets: the display field, the 3-D group, the status
// bar, the child menu bars and the view hosts.
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>
#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>

#include "debugger/kernel/services.h"
#include "debugger/ui/model/frame_command.h"
#include "debugger/ui/model/frame_state.h"
#include "debugger/ui/model/key_bindings.h"
#include "debugger/ui/model/menu_model.h"
#include "debugger/ui/model/small_services.h"
#include "debugger/ui/model/status_bar.h"
#include "debugger/ui/qt/qt_frame.h"

// Draws and drives the frame's own widgets, while sizes, hit tests and texts come from the
// toolkit-free model functions. A child menu bar keeps its selection and popup state in state_: a
// press selects or opens, a release runs a plain command, and run() passes it to the owner's
// handler or to the frame. A host window owns one or two panes with their bars under a client
// widget and places them again on each resize. Closing a host keeps the order of the other windows
// and puts its last callback off until control is back in the event loop.
ReadEdit::ReadEdit(QWidget* parent) : QLineEdit(parent)
{
    setReadOnly(true);
    setFocusPolicy(Qt::NoFocus);
    setFrame(true);
}

// An ignored key goes on to the parent widget, so the field never uses up a key meant for the
// window.
void ReadEdit::keyPressEvent(QKeyEvent* event) { event->ignore(); }

// A right press is taken and ends here; other buttons keep the normal behaviour, such as selecting
// text.
void ReadEdit::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        event->accept();
    else
        QLineEdit::mousePressEvent(event);
}

// Accepting the event without showing anything suppresses the edit menu of QLineEdit.
void ReadEdit::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

Group3D::Group3D(const QString& caption, QWidget* parent) : QWidget(parent), caption_(caption) {}

// Draws an outer frame with a caption box above a body box. With a font height of 16 the caption
// box reaches from y 3 to 21 and the body starts at 26.
void Group3D::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect().adjusted(1, 1, -1, -1);
    const int h = fontMetrics().height();
    Draw3DFrame(p, r, true);
    Draw3DFrame(p, QRect(QPoint(4, h + 10), QPoint(width() - 5, height() - 5)), false);
    Draw3DFrame(p, QRect(QPoint(4, 3), QPoint(width() - 5, h + 5)), false);
    int underlined = -1;
    QString text = QString::fromStdString(ChildMenuDrawnText(caption_.toStdString(), underlined));
    // Centres the caption: a text of 60 in a width of 200 starts at 70.
    int x = (width() - fontMetrics().horizontalAdvance(text)) / 2;
    QFont plain = font(), under = font();
    under.setUnderline(true);
    // Drawn letter by letter because only one may be underlined. Both fonts advance by the plain
    // font's widths, which keeps the text as wide as it was measured.
    for (int i = 0; i < text.size(); ++i) {
        p.setFont(i == underlined ? under : plain);
        p.drawText(x, 3 + QFontMetrics(plain).ascent(), QString(text[i]));
        x += QFontMetrics(plain).horizontalAdvance(text[i]);
    }
}

StatusBarWidget::StatusBarWidget(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
}

QSize StatusBarWidget::sizeHint() const { return {400, fontMetrics().height() + 8}; }

QRect StatusBarWidget::gaugeFill() const
{
    const StatusBar& bar = TheStatusBar();
    if (!bar.gaugeOn)
        return {};
    // The same area as in paintEvent(), so the fill starts at the frame's own corner.
    Rect area = GaugeArea({0, 0, width(), height()});
    int fill = GaugeFillWidth(bar.reached, bar.total);
    return QRect(area.left, area.top, fill, area.height() + 1);
}

void StatusBarWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const StatusBar& bar = TheStatusBar();
    int left = 2;
    for (size_t part = 0; part < 4; ++part) {
        // A part ends at least 2 beyond its start even if its edge lies further left, so the parts
        // never run backwards. With left 2 and an edge of 100 the cell starts at 3 and is 95 wide,
        // and the next part starts from 100.
        int right = std::max(left + 2, bar.edges[part]);
        QRect cell(left + 1, 3, right - left - 3, height() - 6);
        Draw3DFrame(p, cell, false);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(cell.adjusted(3, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   QString::fromStdString(bar.texts[part]));
        left = right;
    }
    // The gauge in the free area at the right end.
    if (bar.gaugeOn) {
        Rect area = GaugeArea({0, 0, width(), height()});
        QRect frame(area.left, area.top, area.width(), area.height());
        // The frame goes first and the red fill over it.
        Draw3DFrame(p, frame, true);
        p.fillRect(gaugeFill(), QColor(0xFF, 0, 0));
    }
}

namespace {
// The bar whose popup is open, at most one in the program. It turns null by itself if that bar is
// deleted.
QPointer<ChildMenuBarWidget> tracking_bar;

// Shared with layoutPanes(), so a host without a bar still reckons with the height a bar would
// have.
int menu_bar_height(const QWidget* w) { return w->fontMetrics().height() + 6; }
}  // namespace

ChildMenuBarWidget::ChildMenuBarWidget(std::unique_ptr<MenuItem> menu, QWidget* pane, int paneNumber, QWidget* parent)
    : QWidget(parent), menu_(std::move(menu)), pane_(pane)
{
    state_.pane = paneNumber;
    setFocusPolicy(Qt::ClickFocus);
    // Move events arrive even with no button held; mouseMoveEvent() acts on them only while an
    // item is selected.
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xD4, 0xD0, 0xC8));
    setPalette(pal);
    setFixedHeight(menu_bar_height(this));
}

ChildMenuBarWidget::~ChildMenuBarWidget()
{
    // Another bar may be the tracking one by now, so only the bar's own entry is cleared.
    if (tracking_bar == this)
        tracking_bar = nullptr;
}

ChildMenuBarWidget* ChildMenuBarWidget::tracking() { return tracking_bar; }

void ChildMenuBarWidget::setStatus(const QString& text)
{
    state_.status = text.toStdString();
    // Paints at once and does not wait for the event loop, so the new status shows even if a long
    // command follows.
    repaint();
}

std::vector<ChildMenuItemSpan> ChildMenuBarWidget::spans() const
{
    std::vector<std::string> texts;
    // A separator gives an empty text and is not left out, so that a span's index is also the
    // index in menu_->items. Painting and hit testing both depend on that.
    if (menu_)
        for (const auto& item : menu_->items)
            texts.push_back(item->separator ? std::string() : item->text);
    const QFontMetrics metrics = fontMetrics();
    return LayoutChildMenu(texts, [&](char c) { return metrics.horizontalAdvance(QChar(c)); });
}

void ChildMenuBarWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const std::vector<ChildMenuItemSpan> items = spans();
    const QFontMetrics metrics = fontMetrics();
    const int baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    QFont under = font();
    under.setUnderline(true);
    // Without a menu there are no items to draw, but the texts at the right end are still painted.
    for (size_t i = 0; menu_ && i < items.size(); ++i) {
        const MenuItem& item = *menu_->items[i];
        if (item.separator)
            continue;
        bool selected = state_.selected == static_cast<int>(i);
        if (selected)
            p.fillRect(QRect(items[i].left, 0, items[i].right - items[i].left, height()), palette().highlight());
        p.setPen(selected ? Qt::white : item.greyed ? Qt::gray : Qt::black);
        // Set by the call below to the position of the letter to underline; -1 matches no letter.
        int underlined = -1;
        std::string text = ChildMenuDrawnText(item.text, underlined);
        int x = items[i].left + 6;
        for (size_t c = 0; c < text.size(); ++c) {
            p.setFont(static_cast<int>(c) == underlined ? under : font());
            p.drawText(x, baseline, QString(QChar(text[c])));
            x += metrics.horizontalAdvance(QChar(text[c]));
        }
    }
    // At the right end: the pane's core name (two cores), then the status text.
    int right = width() - 10;
    // Puts a text to the left of the last one and moves the limit on. In a width of 400 the limit
    // is 390: a text of 40 starts at 350 and the next one ends at 340.
    auto right_text = [&](const QString& text) {
        int w = metrics.horizontalAdvance(text);
        QRect r(right - w, (height() - metrics.height()) / 2 - 1, w, metrics.height());
        p.setFont(font());
        p.setPen(Qt::black);
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, text);
        Draw3DFrame(p, r.adjusted(-2, 0, 3, 0), true);
        right = r.left() - 10;
    };
    // The bar's parent is the host's client, and the client's parent is the host. A bar placed
    // elsewhere gives null and is drawn as for a single pane.
    auto* host = dynamic_cast<HostWindow*>(parentWidget() != nullptr ? parentWidget()->parentWidget() : nullptr);
    if (host != nullptr && host->pane(1) != nullptr)
        right_text(state_.pane == 0 ? "Core 0" : "Core 1");
    else
        right -= 10;
    if (!state_.status.empty())
        right_text(QString::fromStdString(state_.status));
}

// Shared by the mouse press, by moves with a selected item and by trackMove(). Only popup items
// act here; a plain command waits for the release.
void ChildMenuBarWidget::press(int x)
{
    const std::vector<ChildMenuItemSpan> items = spans();
    // The hit test works on state_, which the painting reads, so the repaint comes before the
    // early return.
    int index = ChildMenuHitTest(state_, items, x);
    repaint();
    if (index < 0 || !menu_)
        return;
    const MenuItem& item = *menu_->items[static_cast<size_t>(index)];
    if (item.popup) {
        if (!hasFocus())
            setFocus();
        openPopup(index);
    }
}

void ChildMenuBarWidget::openPopup(int index)
{
    const MenuItem& item = *menu_->items[static_cast<size_t>(index)];
    QMenu popup(this);
    for (const auto& child : item.items) {
        if (child->separator) {
            popup.addSeparator();
            continue;
        }
        // The model parts the text from its key with a backspace character; QMenu shows what
        // follows a tab in the shortcut column.
        QAction* a = popup.addAction(QString::fromStdString(child->text).replace('\b', '\t'));
        a->setEnabled(!child->greyed);
        // Copied as a value, so the handler does not depend on the menu item.
        int id = child->id;
        QObject::connect(a, &QAction::triggered, this, [this, id] {
            // A command of an opened popup: the focus to the host, the
            // command to the pane the bar serves.
            if (parentWidget() != nullptr)
                parentWidget()->setFocus();
            run(id);
        });
    }
    // Set before exec(), because the popup takes the focus and focusOutEvent() would otherwise
    // drop the selection.
    state_.tracking = true;
    tracking_bar = this;
    popup.exec(mapToGlobal(QPoint(state_.openExtent.left, height())));
    // exec() returns only after the popup has closed. If trackMove() has gone on to another item
    // meanwhile, it has cleared tracking_bar, and the selection must be left as it is.
    if (tracking_bar == this && state_.tracking) {
        state_.tracking = false;
        tracking_bar = nullptr;
        state_.selected = -1;
        repaint();
    }
}

// Takes a mouse position while a popup is open. True means that the move led to another item and
// the popup is being changed.
bool ChildMenuBarWidget::trackMove(const QPoint& global)
{
    QPoint local = mapFromGlobal(global);
    if (!ChildMenuTrackMove(state_, local.x(), local.y(), height()))
        return false;
    // Cleared before the popup closes: this tells the waiting openPopup() not to reset the
    // selection.
    tracking_bar = nullptr;
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    QPointer<ChildMenuBarWidget> self(this);
    int x = local.x();
    // The next popup opens from the event loop, after the exec() of the old one has had its chance
    // to return; opening it here would nest one inside the other.
    QTimer::singleShot(0, this, [self, x] {
        if (self)
            self->press(x);
    });
    return true;
}

void ChildMenuBarWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        press(event->position().toPoint().x());
}

void ChildMenuBarWidget::mouseMoveEvent(QMouseEvent* event)
{
    // With a selected item, moving along the bar acts like pressing at each new place.
    if (state_.selected >= 0)
        press(event->position().toPoint().x());
}

void ChildMenuBarWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !menu_ || state_.selected < 0)
        return;
    const MenuItem& item = *menu_->items[static_cast<size_t>(state_.selected)];
    // The selection is cleared and painted before the command runs, so the item does not stay
    // highlighted while a dialog is open.
    state_.selected = -1;
    repaint();
    // Popup items have already acted on the press and separators have no command.
    if (!item.popup && !item.separator)
        run(item.id);
}

void ChildMenuBarWidget::run(int id)
{
    // The owner's handler comes first, as the variables browsers set one; without it the command
    // goes to the frame with the number of the pane.
    if (onCommand)
        onCommand(id, state_.pane);
    else
        FrameCommand(static_cast<uint32_t>(id), CommandParam{state_.pane, {}});
}

void ChildMenuBarWidget::focusOutEvent(QFocusEvent*)
{
    // The focus went to the bar's own popup, so the bar is still in use.
    if (state_.tracking)
        return;
    ChildMenuKillFocus(state_);
    repaint();
}

void ChildMenuBarWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        ChildMenuEscape(state_);
        repaint();
        return;
    }
    // The base class leaves other keys unhandled, so they go on to the parent.
    QWidget::keyPressEvent(event);
}

namespace {

// The host's client: places the panes and their bars by the host's layout.
class HostClient : public QWidget {
public:
    explicit HostClient(HostWindow* host) : host_(host)
    {
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::white);
        setPalette(pal);
    }

protected:
    // The client's size is what counts for the panes, so the layout follows its resize as well as
    // the host's.
    void resizeEvent(QResizeEvent*) override { host_->layoutPanes(); }

private:
    HostWindow* host_;
};

}  // namespace

HostWindow::HostWindow(const HostClass& host, const QString& title, QWidget* pane1, QWidget* pane2)
    : host_(host), client_(new HostClient(this)), pane1_(pane1), pane2_(pane2)
{
    // Closing deletes the host, and with it the client, panes and bars below it. Pointers kept
    // elsewhere must allow for that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    setWindowIcon(FrameIcon(host.icon));
    setWidget(client_);
    // The new parent owns the pane from here on; the caller no longer deletes it.
    pane1_->setParent(client_);
    if (pane2_ != nullptr)
        pane2_->setParent(client_);
}

void HostWindow::setBar(int pane, ChildMenuBarWidget* bar)
{
    (pane == 0 ? bar1_ : bar2_) = bar;
    bar->setParent(client_);
    // Qt hides a widget when its parent changes, so it has to be shown again.
    bar->show();
    layoutPanes();
}

// Replaces the second pane and its bar, or removes them when null is passed. A pane or bar that is
// passed again is kept.
void HostWindow::setSecondPane(QWidget* pane, ChildMenuBarWidget* bar)
{
    // The old pane may be on its way through an event of its own: it goes
    // once control is back in the loop.
    if (pane2_ != nullptr && pane2_ != pane) {
        // Hidden at once, because the deletion comes only later and the old pane would cover the
        // new layout until then.
        pane2_->hide();
        pane2_->deleteLater();
    }
    if (bar2_ != nullptr && bar2_ != bar) {
        bar2_->hide();
        bar2_->deleteLater();
    }
    pane2_ = pane;
    bar2_ = bar;
    if (pane2_ != nullptr) {
        pane2_->setParent(client_);
        pane2_->show();
    }
    if (bar2_ != nullptr) {
        bar2_->setParent(client_);
        bar2_->show();
    }
    layoutPanes();
}

void HostWindow::layoutPanes()
{
    const int m = bar1_ != nullptr ? bar1_->height() : menu_bar_height(this);
    const QRect c = client_->rect();
    HostLayout layout = LayoutHost({0, 0, c.width(), c.height()}, m, pane2_ != nullptr, bar1_ != nullptr,
                                   host_.proc == HostProc::Host);
    // A null widget is skipped, so the calls below need no tests of their own.
    auto place = [](QWidget* w, const Rect& r) {
        if (w != nullptr)
            w->setGeometry(r.left, r.top, r.width(), r.height());
    };
    place(pane1_, layout.pane1);
    // The layout leaves out the rectangle of a part it has no room or use for; that widget keeps
    // its geometry.
    if (layout.bar1)
        place(bar1_, *layout.bar1);
    if (layout.pane2)
        place(pane2_, *layout.pane2);
    if (layout.bar2)
        place(bar2_, *layout.bar2);
}

// Lists the visible children from back to front without the given one. The guarded pointers turn
// null if a child is deleted before the list is used.
std::vector<QPointer<QMdiSubWindow>> StackingWithout(QMdiArea* area, QMdiSubWindow* gone)
{
    std::vector<QPointer<QMdiSubWindow>> order;
    if (area != nullptr)
        for (QMdiSubWindow* w : area->subWindowList(QMdiArea::StackingOrder))
            if (w != gone && w->isVisible())
                order.emplace_back(w);
    return order;
}

void KeepStackingOrder(QMdiArea* area, const std::vector<QPointer<QMdiSubWindow>>& order, bool activate)
{
    if (area == nullptr)
        return;
    // The order to give: the kept children, then those opened since.
    std::vector<QMdiSubWindow*> stack;
    // Children deleted or hidden since the order was taken drop out here.
    for (const QPointer<QMdiSubWindow>& w : order)
        if (w != nullptr && w->isVisible())
            stack.push_back(w);
    for (QMdiSubWindow* w : area->subWindowList(QMdiArea::StackingOrder))
        if (w->isVisible() && std::find(order.begin(), order.end(), w) == order.end())
            stack.push_back(w);
    // The activation raises windows of its own: it goes first.
    for (auto it = stack.rbegin(); activate && it != stack.rend(); ++it)
        if (!(*it)->isMinimized()) {
            // The search goes from the front and ends at the first window that is not minimized;
            // if that one is already active, nothing is set.
            if (area->activeSubWindow() != *it)
                area->setActiveSubWindow(*it);
            break;
        }
    // Raised from back to front, so the last one ends on top: with A, B, C kept and D opened
    // since, the order becomes A, B, C, D.
    for (QMdiSubWindow* w : stack)
        w->raise();
}

void HostWindow::closeEvent(QCloseEvent* event)
{
    if (refusesClose) {
        event->ignore();
        return;
    }
    // The others keep the order they had (the MDI client brings the child
    // it activated before to the front). Done at once: the focus leaves this
    // window for the front one before it hides.
    QMdiArea* area = mdiArea();
    // Order and activity are both read before the base class closes the window, since that already
    // changes them.
    const std::vector<QPointer<QMdiSubWindow>> others = StackingWithout(area, this);
    const bool active = area != nullptr && area->activeSubWindow() == this;
    QMdiSubWindow::closeEvent(event);
    if (event->isAccepted() && area != nullptr)
        KeepStackingOrder(area, others, active);
    // Emptied before it is called, so the callback cannot run twice even if it leads back here.
    if (event->isAccepted() && onClosed)
        std::exchange(onClosed, nullptr)();
    if (event->isAccepted() && onDestroyed) {
        // Once the window is gone from the MDI client (the arrangement then
        // tiles the others).
        QObject* context = mdiArea() != nullptr ? static_cast<QObject*>(mdiArea()) : qApp;
        // The timer's function holds the callback and this window only refers to it weakly, so
        // whichever of the timer and finishClose() comes first runs it and leaves it empty for the
        // other.
        auto pending = std::make_shared<std::function<void()>>(std::exchange(onDestroyed, nullptr));
        pendingDestroyed_ = pending;
        QTimer::singleShot(0, context, [pending] {
            if (*pending)
                std::exchange(*pending, nullptr)();
        });
    }
}

// Runs the put-off callback now, for a caller that cannot wait for the event loop. It does nothing
// if there is none or if it has already run.
void HostWindow::finishClose()
{
    if (std::shared_ptr<std::function<void()>> pending = pendingDestroyed_.lock(); pending && *pending)
        std::exchange(*pending, nullptr)();
}

void HostWindow::resizeEvent(QResizeEvent* event)
{
    QMdiSubWindow::resizeEvent(event);
    // Minimized, maximized and empty sizes are not kept, so sizeHint() gives back the last normal
    // size.
    if (!isMinimized() && !isMaximized() && !event->size().isEmpty())
        normalSize_ = event->size();
    layoutPanes();
}

QSize HostWindow::sizeHint() const
{
    // The cascade gives each child its size hint: the host keeps the size
    // it had (its panes have no size of their own to ask for).
    return normalSize_;
}

void HostWindow::keyPressEvent(QKeyEvent* event)
{
    // In Qt's key order this takes in letters, Escape, Enter and the arrows; F1 and the codes
    // above it go to the base class.
    if (pane1_ != nullptr && event->key() < Qt::Key_F1) {
        // A key the host itself receives goes to the first pane once. A key
        // that the pane (or a widget in it) had and left comes back up
        // here: it is not offered again, and goes no further.
        QWidget* focus = QApplication::focusWidget();
        const bool fromPane = focus != nullptr && (focus == pane1_ || pane1_->isAncestorOf(focus));
        // A key that the pane ignores is passed up to its parents and so comes back here during
        // sendEvent(); forwarding_ stops it from being sent in circles.
        if (!fromPane && !forwarding_) {
            forwarding_ = true;
            QApplication::sendEvent(pane1_, event);
            forwarding_ = false;
        }
        event->accept();
        return;
    }
    QMdiSubWindow::keyPressEvent(event);
}

void HostWindow::wheelEvent(QWheelEvent* event)
{
    if (host_.proc == HostProc::Vars || pane1_ == nullptr) {
        QMdiSubWindow::wheelEvent(event);
        return;
    }
    // n line scrolls for n notches of 120, down for a negative delta.
    WheelScroll scroll = WheelLines(event->angleDelta().y());
    // Only a pane that is itself a scroll area is scrolled; with another kind of pane the wheel is
    // taken without effect.
    auto* area = dynamic_cast<QAbstractScrollArea*>(pane1_);
    if (area != nullptr) {
        // One single step of the scroll bar per line, so a delta of -240 moves two steps down.
        for (int i = 0; i < scroll.lines; ++i)
            area->verticalScrollBar()->triggerAction(scroll.down ? QAbstractSlider::SliderSingleStepAdd
                                                                 : QAbstractSlider::SliderSingleStepSub);
    }
    event->accept();
}
