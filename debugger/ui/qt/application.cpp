// The application, its message filter and the frame's drawing helpers.
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTreeWidget>

#include <cstdio>
#include <exception>
#include <map>

#include "debugger/kernel/messages.h"
#include "debugger/ui/model/frame_command.h"
#include "debugger/ui/model/frame_state.h"
#include "debugger/ui/model/help_book.h"
#include "debugger/ui/model/key_bindings.h"
#include "debugger/ui/model/menu_help.h"
#include "debugger/ui/model/output_routing.h"
#include "debugger/ui/model/small_services.h"
#include "debugger/ui/qt/help_window_qt.h"
#include "debugger/ui/qt/qt_frame.h"

// Runs the Qt event loop and gives the rest of the interface its shared input and drawing helpers.
// Events pass through `KivApplication::notify`, which tracks nesting and holds back exceptions,
// while `FrameEventFilter` swallows keys and mouse messages, turns them into help or bound
// commands, or lets them through. The filter's flags are shared state: commands that poll or wait
// read from them what was pressed. The other functions convert colours and fonts between Qt and
// the stored values, draw framed or cell-aligned output, and build icons from small routines
// looked up by name.
bool InteractivePlatform()
{
    // The name is known only once the application object exists. Before that Qt gives an empty
    // name, which would count as interactive here.
    const QString name = QGuiApplication::platformName();
    return name != "offscreen" && name != "minimal";
}

KivApplication::KivApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // Closing the last window does not end the loop; `exec` returns only after an explicit quit or
    // exit.
    setQuitOnLastWindowClosed(false);
    setApplicationName("kivdebug");
}

int KivApplication::runMessageLoop()
{
    // `notify` starts a new capture only while this mark is set, so it must cover exactly the time
    // inside `exec`.
    inLoop_ = true;
    const int status = QApplication::exec();
    inLoop_ = false;
    return status;
}

bool KivApplication::notify(QObject* receiver, QEvent* event)
{
    // Before every message taken at the top of the loop: the general
    // capture holds what one message's commands print. Events pumped
    // before the loop runs (the start command file, the program named on
    // the command line) come from inside a command: an extension's capture
    // may be running there.
    if (depth_ == 0 && inLoop_)
        WinSetFakeIo();
    // Counts nested deliveries. A handler that opens a modal dialog runs a second loop at depth 1,
    // so the dialog's events do not reset the capture of the command that opened it.
    ++depth_;
    // Stays false when the handler throws, so Qt sees the event as not handled.
    bool handled = false;
    // An exception must not travel through Qt's own loop code. Catching it here also means that
    // the count below is always taken back; otherwise depth would never return to 0 and no later
    // message would start a new capture.
    try {
        handled = QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
        // `bad_alloc` is caught ahead of its base class `std::exception`, and its text is a fixed
        // string, so that reporting it needs no formatting when memory is short.
        std::fputs("kivdebug: out of memory in a window handler\n", stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kivdebug: %s\n", e.what());
    } catch (...) {
        std::fputs("kivdebug: failure in a window handler\n", stderr);
    }
    --depth_;
    return handled;
}

namespace {

// Gives KEY_F1 to KEY_F1 + 11 for F1 to F12, and 0 for every other key; F3, for example, gives
// KEY_F1 + 2. Callers take 0 to mean "not a function key".
int function_key_code(int key) { return key >= Qt::Key_F1 && key <= Qt::Key_F12 ? KEY_F1 + (key - Qt::Key_F1) : 0; }

// True only when the object belongs to the main window and neither a modal dialog nor a popup is
// open, so that bound commands do not run underneath one.
bool in_main_window(QObject* watched)
{
    // The watched object need not be a widget: Qt also delivers keys to the QWindow behind a
    // top-level window. The cast then gives null, and the key is judged later, when it reaches a
    // widget.
    auto* widget = dynamic_cast<QWidget*>(watched);
    if (widget == nullptr)
        return false;
    QWidget* top = widget->window();
    return dynamic_cast<MainWindow*>(top) != nullptr && QApplication::activeModalWidget() == nullptr &&
           QApplication::activePopupWidget() == nullptr;
}

}  // namespace

// Returning true swallows the event; leaving the switch by `break` returns false and lets Qt
// deliver it as usual. The order of the tests in a key press matters: a polling command comes
// first, then a waiting one, then help, then the key bindings.
bool FrameEventFilter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            // `escapeDown` follows the key and falls again on release, while `escapePressed` stays
            // set here, so a poll that comes after a quick tap still sees it.
            escapeDown = true;
            escapePressed = true;
            // Without polling, Escape goes on through the tests below and so still closes dialogs
            // and menus in the normal way.
            if (polling)
                return true;
        }
        // While a command polls with `enterStops` set, Return and the keypad's Enter count as
        // Escape. `escapeDown` is left alone, since it stands for the Escape key itself.
        if (polling && enterStops && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            escapePressed = true;
            return true;
        }
        // A key press of any sort ends the wait, Shift or Escape alone included, and is swallowed
        // so that it does not also act on the window with the focus.
        if (waitingForKey) {
            keySeen = true;
            return true;
        }
        int code = function_key_code(key->key());
        if (code == 0)
            break;
        // F1 in an open menu: the help of the item highlighted. The menus
        // close first, so that the help window has the keyboard.
        if (code == KEY_F1 && dynamic_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr) {
            // Taken while the menu is still open, since the loop below closes the menu whose
            // highlighted item is wanted.
            const int number = HighlightedMenuNumber();
            // Each round closes the popup then active, so a submenu goes before its parent. The
            // limit of 16 keeps a popup that refuses to close from holding the loop for ever.
            for (int open = 0; open < 16 && QApplication::activePopupWidget() != nullptr; ++open)
                QApplication::activePopupWidget()->close();
            ShowMenuItemHelp(number);
            return true;
        }
        // F1 in a dialog: the dialog's help (the key binding dialog takes
        // F1 as a key to bind; the help window is its own help).
        if (QWidget* modal = QApplication::activeModalWidget(); code == KEY_F1 && modal != nullptr) {
            if (dynamic_cast<KeyBindDialog*>(modal) != nullptr)
                break;
            // In the help window itself F1 opens nothing, but the key is still swallowed below.
            if (dynamic_cast<HelpWindow*>(modal) == nullptr)
                ShowDialogHelp(modal->windowTitle().toStdString());
            return true;
        }
        // F1-F12 in the frame and its views run their bindings.
        if (in_main_window(watched) && !key->isAutoRepeat()) {
            bool shift = (key->modifiers() & Qt::ShiftModifier) != 0;
            bool ctrl = (key->modifiers() & Qt::ControlModifier) != 0;
            // The row is the key and the column is the modifiers: 0 plain, 1 Shift, 2 Control, 3
            // both. Control+Shift+F5 reads `keys[4][3]`. Alt is not looked at.
            int id = TheKeyBindings().keys[static_cast<size_t>(code - KEY_F1)][(shift ? 1 : 0) + (ctrl ? 2 : 0)];
            // 0 means that nothing is bound; the key then goes on to the widget.
            if (id != 0) {
                FunctionKeyWith(code, shift, ctrl);
                return true;
            }
        }
        break;
    }
    case QEvent::KeyRelease:
        // A held key can produce auto-repeat releases on some platforms. They are passed over, so
        // `escapeDown` stays true until the key really goes up. This comes before the waiting test
        // so that a swallowed release still clears the mark.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !static_cast<QKeyEvent*>(event)->isAutoRepeat())
            escapeDown = false;
        if (waitingForKey)
            return true;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        // `pause` without a number drops the mouse messages while it waits.
        if (waitingForKey)
            return true;
        break;
    // An open popup grabs the mouse, so moves over the menu bar arrive at the QMenu. The bar is
    // therefore given the global position, as the event's local one is in the menu's coordinates.
    case QEvent::MouseMove:
        if (waitingForKey)
            return true;
        // A move from an open popup over its child menu bar opens the item there.
        if (ChildMenuBarWidget* bar = ChildMenuBarWidget::tracking())
            if (dynamic_cast<QMenu*>(watched) != nullptr &&
                bar->trackMove(static_cast<QMouseEvent*>(event)->globalPosition().toPoint()))
                return true;
        break;
    default:
        break;
    }
    return false;
}

void Draw3DFrame(QPainter& painter, const QRect& r, bool raised)
{
    // One-pixel lines just outside the rectangle.
    const QColor grey(0x60, 0x60, 0x60), white(Qt::white);
    // QRect's `right()` is left + width - 1, so a 20 x 20 rectangle at (10, 10) gets its lines at
    // 9 and 30 both ways, and its own pixels stay untouched. Callers must leave that pixel of
    // room.
    const int left = r.left() - 1, top = r.top() - 1, right = r.right() + 1, bottom = r.bottom() + 1;
    // Saved and restored so that the caller's pen survives.
    painter.save();
    painter.setPen(raised ? grey : white);
    painter.drawLine(left, bottom, left, top);
    painter.drawLine(left, top, right, top);
    painter.setPen(raised ? white : grey);
    painter.drawLine(right, top, right, bottom);
    painter.drawLine(right, bottom, left, bottom);
    painter.restore();
}

// Red is in the lowest byte: 0x0000FF is pure red and 0xFF0000 pure blue. This is the reverse of
// Qt's QRgb, so the two must not be mixed.
QColor ColourFromValue(uint32_t value) { return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); }

// The inverse of `ColourFromValue`: red 0x10, green 0x20, blue 0x30 gives 0x302010. Alpha is
// dropped.
uint32_t ValueFromColour(const QColor& c)
{
    return static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 |
           static_cast<uint32_t>(c.blue()) << 16;
}

// Each character is placed by its index, not by the font's advance, so columns line up in any
// font: with x 4 and cell width 8, character 3 starts at 28. `y` is the baseline. Spaces take
// their cell but draw nothing.
void DrawCellText(QPainter& painter, int x, int y, int cellWidth, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] != QLatin1Char(' '))
            painter.drawText(x + static_cast<int>(i) * cellWidth, y, QString(text[i]));
}

QString TypedText(const QKeyEvent* event)
{
    // Alt and Control with a letter are the menus' and the key table's; a
    // window's one-letter commands and its editing take the plain letter.
    if ((event->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)) != 0)
        return {};
    // Shift is not among the modifiers refused, so capitals come through. Keys that carry no text,
    // such as the arrows, give an empty string.
    return event->text();
}

void LetTreeLinesScroll(QTreeWidget* tree)
{
    // The one column as wide as its widest line shown: a line wider than the
    // window scrolls into view instead of being cut off with "...".
    tree->header()->setStretchLastSection(false);
    // This works only with the stretch switched off above: Qt lets stretching override the resize
    // mode of the last column, and column 0 is the last here.
    tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

QFont FontFromRecord(const LogicalFont& r)
{
    QFont font(QString::fromStdString(r.face));
    // The sign of the height is dropped, so -16 and 16 both give 16 pixels. A height of 0 falls
    // back to 13, since Qt refuses a pixel size that is not positive.
    int pixels = r.height < 0 ? -r.height : r.height;
    font.setPixelSize(pixels > 0 ? pixels : 13);
    // Qt's weights run from 1 to 1000: 0 or less becomes the normal 400, and 1200 becomes 1000.
    int weight = r.weight <= 0 ? 400 : r.weight > 1000 ? 1000 : r.weight;
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(r.italic != 0);
    font.setUnderline(r.underline != 0);
    font.setStrikeOut(r.strikeOut != 0);
    // Only the two low bits are tested, and the value 1 there means fixed pitch. The style hint
    // steers Qt to a typewriter face when the named one is not installed.
    if ((r.pitchAndFamily & 3) == 1) {
        font.setFixedPitch(true);
        font.setStyleHint(QFont::TypeWriter);
    }
    return font;
}

LogicalFont RecordFromFont(const QFont& font)
{
    LogicalFont r;
    QFontInfo info(font);
    // `pixelSize()` is -1 for a font set in points, so the size then comes from the QFontInfo of
    // the font really used. The height is written negative, and `FontFromRecord` drops the sign
    // again.
    r.height = -(font.pixelSize() > 0 ? font.pixelSize() : info.pixelSize());
    r.weight = font.weight();
    r.italic = font.italic() ? 1 : 0;
    r.underline = font.underline() ? 1 : 0;
    r.strikeOut = font.strikeOut() ? 1 : 0;
    // The low bits are 1 for fixed and 2 for variable pitch, which is what `FontFromRecord` tests,
    // so the pitch survives a round trip.
    r.pitchAndFamily = info.fixedPitch() ? 0x31 : 0x32;
    r.face = font.family().toStdString().substr(0, FONT_FACE_LIMIT);
    return r;
}

QString PlainText(std::string_view text)
{
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        // A mark is the byte 1 with one byte after it, and both are dropped: "ab", 1, "3", "cd"
        // gives "abcd". A mark at the very end has nothing after it and simply ends the loop.
        if (text[i] == '\x01') {
            ++i;
            continue;
        }
        plain += text[i];
    }
    return QString::fromStdString(plain);
}

namespace {

// Our own pictures, drawn on a 16 x 16 grid.
using Painter = void (*)(QPainter&);

// Sets font and pen itself, so it may follow any drawing; the brush is left as it was. It comes
// last in the pictures so that the letter lies on top.
void letter(QPainter& p, const QString& text, const QColor& colour, int size = 9)
{
    QFont f("Sans Serif");
    f.setPixelSize(size);
    f.setBold(true);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, text);
}

// With x 5 the shaft runs from y 2 to 11 and the head spans 1 to 9 with its tip at y 14. The pen
// is left at NoPen, so whatever draws lines next must set its own.
void arrow_down(QPainter& p, const QColor& c, int x)
{
    p.setPen(QPen(c, 2));
    p.drawLine(x, 2, x, 11);
    p.setBrush(c);
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygon({QPoint(x - 4, 9), QPoint(x + 4, 9), QPoint(x, 14)}));
}

// A memory chip: the memory window button and the memory windows.
void memory_chip(QPainter& p)
{
    p.setPen(QColor(0x30, 0x30, 0x30));
    p.setBrush(QColor(0x30, 0x80, 0x30));
    p.drawRect(3, 1, 10, 14);
    p.setPen(QColor(0xC0, 0xC0, 0x60));
    // Five pins a side, at y 2, 5, 8, 11 and 14.
    for (int y = 2; y <= 14; y += 3) {
        p.drawLine(1, y, 3, y);
        p.drawLine(13, y, 15, y);
    }
}

// Built at the first call and kept. The lambdas capture nothing, so they convert to plain function
// pointers, and names are matched exactly, case included.
const std::map<std::string, Painter>& painters()
{
    static const std::map<std::string, Painter> table = {
        {"OpenFile",
         [](QPainter& p) {
             p.setPen(QColor(0x80, 0x60, 0x10));
             p.setBrush(QColor(0xF0, 0xC8, 0x50));
             p.drawRect(1, 4, 13, 10);
             p.drawRect(1, 2, 6, 2);
             p.setBrush(QColor(0xFF, 0xE0, 0x80));
             p.drawPolygon(QPolygon({QPoint(3, 7), QPoint(15, 7), QPoint(13, 14), QPoint(1, 14)}));
         }},
        {"CBreak",
         [](QPainter& p) {
             p.setPen(QColor(0x80, 0, 0));
             p.setBrush(QColor(0xE0, 0x20, 0x20));
             p.drawEllipse(2, 2, 12, 12);
             letter(p, "B", Qt::white, 8);
         }},
        {"IStep",
         [](QPainter& p) {
             arrow_down(p, QColor(0, 0x60, 0xC0), 5);
             // The leading space pushes the centred letter to the right, clear of the arrow at x
             // 5.
             letter(p, " A", QColor(0x40, 0x40, 0x40));
         }},
        {"MStep",
         [](QPainter& p) {
             arrow_down(p, QColor(0, 0x60, 0xC0), 5);
             letter(p, " M", QColor(0x40, 0x40, 0x40));
         }},
        {"CStep",
         [](QPainter& p) {
             arrow_down(p, QColor(0, 0x80, 0x30), 5);
             letter(p, " C", QColor(0x40, 0x40, 0x40));
         }},
        {"OStep",
         [](QPainter& p) {
             p.setPen(QPen(QColor(0, 0x80, 0x30), 2));
             p.setBrush(Qt::NoBrush);
             // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock,
             // so 0 and 180 * 16 give the upper half. The arrow head below sits at its right end.
             p.drawArc(QRect(2, 3, 11, 10), 0, 180 * 16);
             p.setBrush(QColor(0, 0x80, 0x30));
             p.setPen(Qt::NoPen);
             p.drawPolygon(QPolygon({QPoint(10, 8), QPoint(16, 8), QPoint(13, 12)}));
             p.setPen(QPen(QColor(0x40, 0x40, 0x40), 2));
             p.drawLine(2, 14, 14, 14);
         }},
        {"Go",
         [](QPainter& p) {
             p.setPen(QColor(0, 0x60, 0));
             p.setBrush(QColor(0x20, 0xB0, 0x30));
             p.drawPolygon(QPolygon({QPoint(3, 2), QPoint(14, 8), QPoint(3, 14)}));
         }},
        {"Stop",
         [](QPainter& p) {
             p.setPen(QColor(0x80, 0, 0));
             p.setBrush(QColor(0xD0, 0x20, 0x20));
             p.drawRect(3, 3, 10, 10);
         }},
        {"Project",
         [](QPainter& p) {
             p.setPen(QColor(0x30, 0x30, 0x80));
             p.drawLine(4, 4, 4, 13);
             p.drawLine(4, 8, 9, 8);
             p.drawLine(4, 13, 9, 13);
             p.setBrush(QColor(0x50, 0x70, 0xD0));
             p.drawRect(2, 1, 5, 4);
             p.drawRect(9, 6, 5, 4);
             p.drawRect(9, 11, 5, 4);
         }},
        {"Command",
         [](QPainter& p) {
             p.setPen(QColor(0x20, 0x20, 0x20));
             p.setBrush(QColor(0x20, 0x20, 0x20));
             p.drawRect(1, 2, 14, 12);
             p.setPen(QPen(QColor(0x40, 0xE0, 0x40), 1.5));
             p.drawLine(4, 6, 7, 8);
             p.drawLine(7, 8, 4, 10);
             p.drawLine(8, 11, 12, 11);
         }},
        {"Disa",
         [](QPainter& p) {
             p.setPen(QColor(0x60, 0x60, 0x60));
             p.setBrush(Qt::white);
             p.drawRect(1, 1, 14, 14);
             p.setPen(QColor(0, 0, 0xA0));
             for (int y = 4; y <= 12; y += 3)
                 p.drawLine(3, y, 7, y);
             p.setPen(QColor(0xA0, 0, 0));
             for (int y = 4; y <= 12; y += 3)
                 p.drawLine(9, y, 13, y);
         }},
        {"Regs",
         [](QPainter& p) {
             p.setPen(QColor(0x60, 0x60, 0x60));
             p.setBrush(QColor(0xF0, 0xF0, 0xC0));
             p.drawRect(1, 1, 14, 14);
             letter(p, "R", QColor(0x80, 0x20, 0x20), 11);
         }},
        {"Stack",
         [](QPainter& p) {
             p.setPen(QColor(0x30, 0x30, 0x60));
             const QColor colours[] = {QColor(0x70, 0x90, 0xE0), QColor(0x90, 0xB0, 0xF0), QColor(0xB0, 0xD0, 0xFF)};
             for (int i = 0; i < 3; ++i) {
                 p.setBrush(colours[i]);
                 p.drawRect(2, 2 + i * 4, 12, 3);
             }
             p.drawLine(2, 15, 14, 15);
         }},
        {"Locs",
         [](QPainter& p) {
             p.setPen(QColor(0x60, 0x60, 0x60));
             p.setBrush(QColor(0xE0, 0xF0, 0xE0));
             p.drawRect(1, 1, 14, 14);
             letter(p, "L", QColor(0, 0x70, 0), 11);
         }},
        {"Globs",
         [](QPainter& p) {
             p.setPen(QColor(0x20, 0x50, 0x90));
             p.setBrush(QColor(0x90, 0xC0, 0xF0));
             p.drawEllipse(1, 1, 14, 14);
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(5, 1, 6, 14);
             p.drawLine(1, 8, 15, 8);
         }},
        {"Monit",
         [](QPainter& p) {
             p.setPen(QColor(0x40, 0x40, 0x40));
             p.setBrush(QColor(0xC0, 0xE0, 0xFF));
             p.drawRect(1, 2, 14, 10);
             p.drawLine(5, 14, 11, 14);
             p.drawLine(8, 12, 8, 14);
             letter(p, "x", QColor(0, 0, 0x80), 9);
         }},
        {"Memory", memory_chip},
        // The memory windows' class (code, data and real-time windows
        // alike) shows the picture of the button that opens them.
        {"DATAIcon", memory_chip},
        {"RtMon",
         [](QPainter& p) {
             p.setPen(QColor(0x40, 0x40, 0x40));
             p.setBrush(Qt::white);
             p.drawEllipse(1, 1, 14, 14);
             p.setPen(QPen(QColor(0xC0, 0, 0), 1.5));
             p.drawLine(8, 8, 8, 3);
             p.drawLine(8, 8, 12, 10);
         }},
        {"RtMem",
         [](QPainter& p) {
             p.setPen(QColor(0x30, 0x30, 0x30));
             p.setBrush(QColor(0x30, 0x80, 0x30));
             p.drawRect(1, 4, 9, 11);
             p.setBrush(Qt::white);
             p.drawEllipse(7, 1, 8, 8);
             p.setPen(QColor(0xC0, 0, 0));
             p.drawLine(11, 5, 11, 2);
         }},
        {"KIVIcon",
         [](QPainter& p) {
             p.setPen(QColor(0x20, 0x20, 0x40));
             p.setBrush(QColor(0x30, 0x40, 0x80));
             p.drawRect(3, 3, 10, 10);
             p.setPen(QColor(0xC0, 0xC0, 0xC0));
             for (int i = 4; i <= 12; i += 2) {
                 p.drawLine(i, 0, i, 2);
                 p.drawLine(i, 14, i, 16);
                 p.drawLine(0, i, 2, i);
                 p.drawLine(14, i, 16, i);
             }
             letter(p, "K", QColor(0xFF, 0xE0, 0x40), 9);
         }},
    };
    return table;
}

// Window icons: a coloured tile with the view's letter.
struct WindowIcon {
    const char* name;
    const char* text;
    QRgb colour;
};
// These colours are 0xRRGGBB, unlike the values of `ColourFromValue`. They need no alpha byte,
// because QColor ignores it in a QRgb and makes the colour opaque.
constexpr WindowIcon window_icons[] = {
    {"STACKIcon", "S", 0x4060C0}, {"MONIcon", "M", 0x308060},
    {"REGIcon", "R", 0xA04040},  {"LISTIcon", "L", 0x606060},  {"STATIcon", "T", 0x806030},
    {"DISAIcon", "A", 0x304080}, {"CMDIcon", ">", 0x202020},   {"VIEWIcon", "C", 0x207040},
};

}  // namespace

// Tries the cache, then the drawn pictures, then the letter tiles. A name in neither table gives a
// transparent icon, which is cached like the others. `name` must not be null.
QIcon FrameIcon(const char* name)
{
    static std::map<std::string, QIcon> cache;
    auto found = cache.find(name);
    if (found != cache.end())
        return found->second;
    QIcon icon;
    // Both sizes come from the same 16-unit drawing, scaled by 1 and by 2, so the larger one is
    // drawn sharply, not stretched from the small pixmap.
    for (int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 16.0, size / 16.0);
        auto drawn = painters().find(name);
        if (drawn != painters().end()) {
            drawn->second(p);
        } else {
            for (const WindowIcon& w : window_icons)
                if (std::string_view(w.name) == name) {
                    p.setPen(Qt::NoPen);
                    p.setBrush(QColor(w.colour));
                    p.drawRoundedRect(1, 1, 14, 14, 3, 3);
                    letter(p, w.text, Qt::white, 10);
                }
        }
        // The painter must let go of the pixmap before the pixmap is copied into the icon.
        p.end();
        icon.addPixmap(pixmap);
    }
    cache.emplace(name, icon);
    return icon;
}
