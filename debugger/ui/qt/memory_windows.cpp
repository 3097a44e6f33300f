// The memory windows: the painted pane, its host and bar, and the dialogs
// that open a window and change its address and format.
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPainter>
#include <QPaintEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/services.h"
#include "debugger/ui/model/data_window_printing.h"
#include "debugger/ui/model/display_settings.h"
#include "debugger/ui/model/menu_model.h"
#include "debugger/ui/model/selection_dialogs.h"
#include "debugger/ui/model/small_services.h"
#include "debugger/ui/qt/data_windows_qt.h"
#include "debugger/ui/qt/frame_dialogs_qt.h"
#include "debugger/ui/qt/qt_frame.h"

namespace {

// Codes outside 0..18 become 1 before the lookup. The code is a raw byte from the line text, so a
// byte of 200 after a colour mark is drawn in colour 1.
QColor colour_of_code(int code)
{
    if (code < 0 || code > 18)
        code = 1;
    return ColourFromValue(GetDisplayColor(code));
}

int keys_of(Qt::KeyboardModifiers m)
{
    return ((m & Qt::ShiftModifier) != 0 ? MOD_SHIFT : 0) | ((m & Qt::ControlModifier) != 0 ? MOD_CTRL : 0);
}

}  // namespace

// Ties pane and record together: the record gets this pointer, the pane keeps the record's
// address. The cell size measured here is stored in the record, and both paintEvent and the
// initial window size in CreateMemoryWindow are worked out from it.
MemoryWindowWidget::MemoryWindowWidget(MemoryWindowState& state, QWidget* parent)
    : QAbstractScrollArea(parent), state_(&state)
{
    state.window = this;
    setFrameStyle(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // The vertical bar only takes clicks: it rests in the middle of 0..2.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(true);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Window, Qt::white);
    viewport()->setPalette(pal);
    viewport()->setFont(FontFromRecord(TheDisplaySettings().fonts[FONT_MEMORY].record));
    setFont(viewport()->font());
    const QFontMetrics m(viewport()->font());
    state.lineHeight = std::max(1, m.height());
    state.charWidth = std::max(1, m.horizontalAdvance(QLatin1Char('M')));
    verticalScrollBar()->setRange(0, 2);
    verticalScrollBar()->setValue(1);
    // Qt emits actionTriggered after moving the slider position but before changing the value. The
    // handlers can therefore treat the action as a request and, for the vertical bar, undo the
    // movement.
    QObject::connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int a) { verticalAction(a); });
    QObject::connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this, [this](int a) { horizontalAction(a); });
}

MemoryWindowWidget::~MemoryWindowWidget()
{
    // The window is gone: so is its record.
    if (state_ != nullptr)
        MemoryWindowDestroyed(*state_);
}

// Brings the scroll bars in line with the record and then asks for a repaint. RepaintMemoryWindow
// comes through here, so a change to the record reaches the bars and the text together.
void MemoryWindowWidget::sync()
{
    if (state_ == nullptr)
        return;
    syncing_ = true;
    verticalScrollBar()->setRange(0, 2);
    verticalScrollBar()->setValue(1);
    // The range has to be set before the value, because Qt clamps a new value to the range in
    // force at that moment.
    horizontalScrollBar()->setRange(0, MaxMemoryHScroll(*state_));
    horizontalScrollBar()->setPageStep(std::max(1, state_->visibleColumns));
    horizontalScrollBar()->setValue(state_->hScroll);
    syncing_ = false;
    viewport()->update();
}

// Turns line and page clicks into scroll steps on the record. Dragging the thumb falls to the
// default case and scrolls nothing, since a position in 0..2 says nothing about an address.
void MemoryWindowWidget::verticalAction(int action)
{
    if (state_ == nullptr)
        return;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: ScrollMemoryWindow(*state_, SCROLL_LINE_UP); break;
    case QAbstractSlider::SliderSingleStepAdd: ScrollMemoryWindow(*state_, SCROLL_LINE_DOWN); break;
    case QAbstractSlider::SliderPageStepSub: ScrollMemoryWindow(*state_, SCROLL_PAGE_UP); break;
    case QAbstractSlider::SliderPageStepAdd: ScrollMemoryWindow(*state_, SCROLL_PAGE_DOWN); break;
    default: break;
    }
    // The bar goes back to the middle once the step is taken.
    verticalScrollBar()->setSliderPosition(1);
}

// Unlike the vertical bar, this one has a real range, so a drag is passed on as a column. It reads
// sliderPosition() because value() still holds the old column when the signal arrives.
void MemoryWindowWidget::horizontalAction(int action)
{
    if (state_ == nullptr)
        return;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: ScrollMemoryWindowHorizontally(*state_, SCROLL_LINE_UP); break;
    case QAbstractSlider::SliderSingleStepAdd: ScrollMemoryWindowHorizontally(*state_, SCROLL_LINE_DOWN); break;
    case QAbstractSlider::SliderPageStepSub: ScrollMemoryWindowHorizontally(*state_, SCROLL_PAGE_UP); break;
    case QAbstractSlider::SliderPageStepAdd: ScrollMemoryWindowHorizontally(*state_, SCROLL_PAGE_DOWN); break;
    case QAbstractSlider::SliderMove:
        ScrollMemoryWindowHorizontally(*state_, SCROLL_THUMB, horizontalScrollBar()->sliderPosition());
        break;
    default: break;
    }
}

// Draws from the lines and addresses saved in the record and reads no memory itself. Backgrounds
// go down first, then the text in runs of one colour, and the caret last.
void MemoryWindowWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), Qt::white);
    if (state_ == nullptr)
        return;
    const MemoryWindowState& w = *state_;
    const QFontMetrics m(viewport()->font());
    const int lh = w.lineHeight, cw = w.charWidth;
    const QColor normal = Qt::black;
    // With no saved lines the pane stays white, apart from the running text in red while the
    // program runs.
    if (w.savedLines.empty()) {
        if (Frame().windows.running) {
            painter.setPen(Qt::red);
            painter.drawText(10, 10 + m.ascent(), QString::fromLatin1(RUNNING_TEXT.data(), RUNNING_TEXT.size()));
        }
        return;
    }
    const DisplaySettings& d = TheDisplaySettings();
    const bool code = w.kind == MEMORY_CODE;
    const bool colouring = true;
    for (size_t row = 0; row < w.savedLines.size(); ++row) {
        const std::string& line = w.savedLines[row];
        const int y = static_cast<int>(row) * lh;
        QColor fg = normal;
        bool atPc = false, inLine = false;
        // The last snapshot entry is not taken as the address of a row. With 10 entries, rows 0 to
        // 8 can get PC, source line and breakpoint marks, and a row 9 is drawn plain.
        if (code && row + 1 < w.snapshot.size()) {
            const uint32_t a = w.snapshot[row];
            // The PC is cut to 24 bits before the comparison, so a PC of 0xFF001000 marks the line
            // at 0x001000.
            atPc = a == (w.pc & 0xFFFFFF);
            // The end is exclusive: with a range of 0x100 to 0x108, the line at 0x106 is marked
            // and the one at 0x108 is not. An empty range marks nothing.
            inLine = w.lineStart < w.lineEnd && a >= w.lineStart && a < w.lineEnd;
            QColor bg = atPc ? ColourFromValue(d.instruction) : inLine ? ColourFromValue(d.assembler) : QColor(Qt::white);
            // The first six columns hold the address and stay out of the bar. With hScroll at 2
            // the bar starts four cells in; from 6 on the address is scrolled away and the bar
            // starts at the left edge.
            const int from = std::max(0, 6 - w.hScroll) * cw;
            if (atPc || inLine)
                painter.fillRect(QRect(from, y, viewport()->width() - from, lh), bg);
            if (atPc)
                fg = Qt::white;
            if (w.hScroll < 6) {
                // State 0 leaves the address cells alone, 1 paints them in the bkptOn colour and
                // other values in bkptOff. The band narrows with hScroll just as the address does.
                const int event = MemoryLineEventState(a);
                if (event != 0)
                    painter.fillRect(QRect(0, y, (6 - w.hScroll) * cw, lh),
                                     ColourFromValue(event == 1 ? d.bkptOn : d.bkptOff));
            }
        }
        const QColor lineColour = fg;
        // Counts characters from the start of the line, including those scrolled off to the left,
        // while x advances for drawn text alone. Both are needed: the address test works on line
        // columns, the drawing on pane positions.
        int column = 0;  // visible characters passed
        int x = 0;
        QString run;
        QColor runColour = fg;
        // Draws the collected run and moves x past it, one cell for each character. It must run
        // before runColour changes and once more after the loop, or the last run of the line would
        // be lost.
        auto flush = [&] {
            if (run.isEmpty())
                return;
            painter.setPen(runColour);
            DrawCellText(painter, x, y + m.ascent(), cw, run);
            x += static_cast<int>(run.size()) * cw;
            run.clear();
        };
        for (size_t i = 0; i < line.size(); ++i) {
            // A mark and the byte after it select a colour and take up no column. A mark that is
            // the last byte of the line has no code to read and is treated as an ordinary
            // character.
            if (line[i] == COLOUR_MARK && i + 1 < line.size()) {
                const int c = static_cast<unsigned char>(line[++i]);
                // On the PC's line the colour codes are skipped, so the text after the address
                // stays white on the instruction background.
                if (code && (!colouring || atPc))
                    continue;
                // COLOUR_NORMAL goes back to the colour of the whole line, not to a fixed black.
                fg = c == COLOUR_NORMAL ? lineColour : colour_of_code(c);
                continue;
            }
            // The address of the line at the PC keeps the normal colour:
            // the PC's colours start after it.
            const QColor colour = atPc && column < 6 ? normal : fg;
            // The column is counted even when the character is skipped. With hScroll at 3, columns
            // 0, 1 and 2 are passed over and column 3 lands at x 0.
            if (column++ < w.hScroll)
                continue;
            if (colour != runColour) {
                flush();
                runColour = colour;
            }
            run += QLatin1Char(line[i]);
        }
        flush();
        if (y > viewport()->height())
            break;
    }
    // XOR with white inverts the cell, so the character under the caret stays readable. This has
    // to follow the text, as it works on the pixels already there. caretColumn is a line column,
    // hence the subtraction of hScroll.
    if (w.caretMode != 0) {
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(QRect((w.caretColumn - w.hScroll) * cw, w.caretRow * lh, cw, lh), Qt::white);
    }
}

void MemoryWindowWidget::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (state_ == nullptr)
        return;
    MemoryWindowResized(*state_, viewport()->width(), viewport()->height());
}

// A single press acts with the right button and a double click with the left; both end in the same
// MemoryWindowClick call, with the modifiers and the state of the W key.
void MemoryWindowWidget::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    if (state_ != nullptr && event->button() == Qt::RightButton)
        MemoryWindowClick(*state_, event->pos().x(), event->pos().y(), keys_of(event->modifiers()), wHeld_);
}

void MemoryWindowWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    setFocus();
    if (state_ != nullptr && event->button() == Qt::LeftButton)
        MemoryWindowClick(*state_, event->pos().x(), event->pos().y(), keys_of(event->modifiers()), wHeld_);
}

// Navigation keys go straight to the record's functions and return; what remains is treated as
// typed text.
void MemoryWindowWidget::keyPressEvent(QKeyEvent* event)
{
    if (state_ == nullptr)
        return;
    switch (event->key()) {
    case Qt::Key_Left: MemoryWindowArrowKey(*state_, ARROW_LEFT); return;
    case Qt::Key_Right: MemoryWindowArrowKey(*state_, ARROW_RIGHT); return;
    case Qt::Key_Up: MemoryWindowArrowKey(*state_, ARROW_UP); return;
    case Qt::Key_Down: MemoryWindowArrowKey(*state_, ARROW_DOWN); return;
    case Qt::Key_PageUp: ScrollMemoryWindow(*state_, SCROLL_PAGE_UP); return;
    case Qt::Key_PageDown: ScrollMemoryWindow(*state_, SCROLL_PAGE_DOWN); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: MemoryWindowChar(*state_, '\r'); return;
    case Qt::Key_Escape: MemoryWindowEscape(*state_); return;
    default: break;
    }
    // W counts as held for later clicks in a code window, but not while the caret is active, when
    // it is just a typed letter. There is no return here, so the letter also goes on to
    // MemoryWindowChar.
    if (event->key() == Qt::Key_W && state_->kind == MEMORY_CODE && state_->caretMode == 0)
        wHeld_ = true;
    const QString text = TypedText(event);
    // Passes on single characters from 32 to 126, which keeps control characters, non-ASCII text
    // and longer input out of the cast to char.
    if (text.size() == 1 && text[0].unicode() >= 32 && text[0].unicode() < 127)
        MemoryWindowChar(*state_, static_cast<char>(text[0].unicode()));
}

void MemoryWindowWidget::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_W)
        wHeld_ = false;
}

// Tells the record about the loss of focus only while a caret is active.
void MemoryWindowWidget::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    if (state_ != nullptr && state_->caretMode != 0)
        MemoryWindowFocusLost(*state_);
}

// Reached from the menu bar that CreateMemoryWindow attaches. The record may already be detached,
// hence the test before any command runs.
void MemoryWindowWidget::command(int id)
{
    if (state_ == nullptr)
        return;
    switch (id) {
    case MEM_ADDRESS: RunMemoryAddressDialog(this, *state_); break;
    case MEM_FORMAT: RunMemoryFormatDialog(this, *state_); break;
    case MEM_FILL:
    case MEM_DUMP:
    case MEM_SRECORDS: RunMemoryDumpCommand(this, *state_, id); break;
    case MEM_PRINT: PrintMemoryWindow(*state_); break;
    default: break;
    }
}

// ------------------------------------------------------------ the seam

MemoryWindowWidget* QtMemoryWindows::widget(const MemoryWindowState& w)
{
    // The cast relies on the pane's constructor having stored its own pointer in w.window. A null
    // pointer stays null, and the callers test for it.
    return static_cast<MemoryWindowWidget*>(w.window);
}

// Climbs from the pane through its parents to the first HostWindow. Without a pane the loop does
// not start and the result is null.
HostWindow* QtMemoryWindows::host(const MemoryWindowState& w)
{
    MemoryWindowWidget* pane = widget(w);
    for (QWidget* p = pane; p != nullptr; p = p->parentWidget())
        if (auto* h = dynamic_cast<HostWindow*>(p))
            return h;
    return nullptr;
}

bool QtMemoryWindows::CreateMemoryWindow(MemoryWindowState& w)
{
    // The pane must exist before the size is worked out, because its constructor fills in
    // w.charWidth.
    auto* pane = new MemoryWindowWidget(w);
    const int width = w.kind == MEMORY_CODE ? 400 : w.showAscii != 0 ? 350 : 250;
    const Rect& position = TheDisplaySettings().memoryDefault;
    // A stored position with no width or height counts as not set.
    const bool placed = position.width() > 0 && position.height() > 0;
    // Without a stored position the window is wide enough for a line plus 40 pixels, but not below
    // the minimum for its kind. A code window with 60 columns of 8 pixels gets 60 * 8 + 40 = 520
    // instead of 400.
    const QSize size = placed ? QSize(position.width(), position.height())
                              : QSize(std::max(width, w.lineWidth * w.charWidth + 40), 150);
    HostWindow* h = frame_.createHost("MEMHOST", QString::fromStdString(w.title), pane, size);
    // The pane was not taken over by a host, so it is deleted here. Its state_ is still set, so
    // its destructor also calls MemoryWindowDestroyed on w.
    if (h == nullptr) {
        w.window = nullptr;
        delete pane;
        return false;
    }
    auto* bar = new ChildMenuBarWidget(BuildMenu(MemoryWindowMenuRows(w)), pane, 0, nullptr);
    bar->onCommand = [pane](int id, int) { pane->command(id); };
    h->setBar(0, bar);
    // The place of [RtMemWindow] "Position" unless the windows are tiled.
    if (placed && MDIUpdate() == 0)
        h->move(position.left, position.top);
    // Closed: the record goes at once (the widget follows later).
    h->onClosed = [pane] {
        // The record's address is fetched before detach() breaks the link, and the record is
        // destroyed after it, so the pane's later destructor finds nothing left to do.
        if (MemoryWindowState* s = pane->state()) {
            pane->detach();
            MemoryWindowDestroyed(*s);
        }
    };
    h->onDestroyed = [] { MDIUpdate(); };
    w.clientWidth = pane->viewport()->width();
    w.clientHeight = pane->viewport()->height();
    pane->setFocus();
    return true;
}

// The order matters. The host is looked up through w while the record still exists, the pane is
// detached so that closing does not destroy the record again, and after MemoryWindowDestroyed only
// the local pointers are used.
void QtMemoryWindows::DestroyMemoryWindow(MemoryWindowState& w)
{
    MemoryWindowWidget* pane = widget(w);
    HostWindow* h = host(w);
    if (pane != nullptr)
        pane->detach();
    MemoryWindowDestroyed(w);
    if (h != nullptr) {
        // Dropping this callback keeps the MDIUpdate() that follows a user's close from running
        // for a close made by the program.
        h->onDestroyed = nullptr;
        h->close();
    }
}

void QtMemoryWindows::RepaintMemoryWindow(MemoryWindowState& w)
{
    if (MemoryWindowWidget* pane = widget(w))
        pane->sync();
}

void QtMemoryWindows::SetMemoryWindowCaption(MemoryWindowState& w)
{
    if (HostWindow* h = host(w))
        h->setWindowTitle(QString::fromStdString(w.title));
}

// ------------------------------------------------------------ dialogs

namespace {

// The button ids in the two groups are the unit size and format values themselves, so
// commit_format can store checkedId() directly. The dialog owns the controls, and the pointers are
// good for as long as it lives.
struct FormatChoice {
    QButtonGroup* unit;
    QButtonGroup* format;
    QCheckBox* ascii;
};

// Builds the size, format and Ascii controls shared by the new window and format dialogs. They
// start from the common defaults, and those stay unchanged until commit_format is called.
FormatChoice add_format_controls(QDialog& dialog, QVBoxLayout* layout)
{
    const MemoryWindowDefaults& d = TheMemoryWindowDefaults();
    FormatChoice c{new QButtonGroup(&dialog), new QButtonGroup(&dialog), new QCheckBox("&Ascii", &dialog)};
    auto* size = new QGroupBox("Size", &dialog);
    auto* sizeRow = new QHBoxLayout(size);
    const std::pair<const char*, int> sizes[] = {{"&Byte", 1}, {"&Word", 2}, {"&Long", 4}};
    for (auto [text, n] : sizes) {
        auto* b = new QRadioButton(text, size);
        b->setChecked(d.unitSize == n);
        c.unit->addButton(b, n);
        sizeRow->addWidget(b);
    }
    auto* format = new QGroupBox("Format", &dialog);
    auto* formatRow = new QHBoxLayout(format);
    const std::pair<const char*, int> formats[] = {
        {"Binary", FORMAT_BINARY}, {"Octal", FORMAT_OCTAL}, {"Decimal", FORMAT_DECIMAL}, {"Hexadecimal", FORMAT_HEX}};
    for (auto [text, n] : formats) {
        auto* b = new QRadioButton(text, format);
        b->setChecked(d.format == n);
        c.format->addButton(b, n);
        formatRow->addWidget(b);
    }
    c.ascii->setChecked(d.showAscii != 0);
    layout->addWidget(size);
    layout->addWidget(format);
    layout->addWidget(c.ascii);
    return c;
}

void commit_format(const FormatChoice& c)
{
    MemoryWindowDefaults& d = TheMemoryWindowDefaults();
    // checkedId() is -1 when no button is checked. A default unit size of 3, for example, matches
    // no button, and if the user picks none it is stored as 2; the format falls back to
    // hexadecimal in the same way.
    d.unitSize = c.unit->checkedId() > 0 ? c.unit->checkedId() : 2;
    d.format = c.format->checkedId() > 0 ? c.format->checkedId() : FORMAT_HEX;
    d.showAscii = c.ascii->isChecked() ? 1 : 0;
}

// Connects Cancel alone. The callers connect Ok themselves, since two of them must check the input
// before the dialog may close.
QDialogButtonBox* add_buttons(QDialog& dialog, QVBoxLayout* layout)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return buttons;
}

}  // namespace

bool RunNewMemoryWindowDialog(QWidget* owner)
{
    DialogHelpScope help(NEW_MEMORY_WINDOW_HELP_ID);
    QDialog dialog(owner);
    dialog.setWindowTitle("Memory Window");
    auto* layout = new QVBoxLayout(&dialog);
    auto* type = new QButtonGroup(&dialog);
    auto* typeRow = new QHBoxLayout;
    auto* codeButton = new QRadioButton("&Code", &dialog);
    auto* dataButton = new QRadioButton("&Data", &dialog);
    type->addButton(codeButton, MEMORY_TYPE_CODE);
    type->addButton(dataButton, MEMORY_TYPE_DATA);
    (TheMemoryWindowDefaults().type == MEMORY_TYPE_CODE ? codeButton : dataButton)->setChecked(true);
    typeRow->addWidget(codeButton);
    typeRow->addWidget(dataButton);
    layout->addLayout(typeRow);
    auto* field = new QLineEdit(&dialog);
    const std::string& title = TheMemoryWindowDefaults().dataTitle;
    // Drops a leading "data:" so that the field holds the bare address: "data:1000" is shown as
    // "1000". The prefix counts only at the very start of the title.
    field->setText(QString::fromStdString(title.rfind("data:", 0) == 0 ? title.substr(5) : title));
    auto* label = new QLabel("&Address", &dialog);
    label->setBuddy(field);
    layout->addWidget(label);
    layout->addWidget(field);
    field->setFocus();
    field->selectAll();
    const FormatChoice choice = add_format_controls(dialog, layout);
    // Size, format and Ascii apply to data windows, so they are greyed out for code. The chosen
    // type goes into the defaults at once, on opening and on each click, and so is kept even if
    // the dialog is cancelled.
    auto enable = [&] {
        const bool data = type->checkedId() == MEMORY_TYPE_DATA;
        for (QAbstractButton* b : choice.unit->buttons())
            b->setEnabled(data);
        for (QAbstractButton* b : choice.format->buttons())
            b->setEnabled(data);
        choice.ascii->setEnabled(data);
        TheMemoryWindowDefaults().type = type->checkedId();
    };
    QObject::connect(type, &QButtonGroup::idClicked, &dialog, [&](int) { enable(); });
    enable();
    QDialogButtonBox* buttons = add_buttons(dialog, layout);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        const std::string text = field->text().trimmed().toStdString();
        if (text.empty())
            return;
        // The format is stored before the window is opened. If opening fails, the stored format
        // remains and the dialog stays up for another try.
        commit_format(choice);
        if (OpenMemoryWindowFromDialog(type->checkedId(), text))
            dialog.accept();
    });
    return RunFrameDialog(dialog) != 0;
}

// Applies to data windows on an interactive platform and returns false otherwise. On Ok the choice
// goes into the common defaults first and from there to w, so the next dialog starts from the same
// values.
bool RunMemoryFormatDialog(QWidget* owner, MemoryWindowState& w)
{
    if (!InteractivePlatform() || w.kind != MEMORY_DATA)
        return false;
    DialogHelpScope help(DATA_WINDOW_FORMAT_HELP_ID);
    QDialog dialog(owner);
    dialog.setWindowTitle("Data Window Format");
    auto* layout = new QVBoxLayout(&dialog);
    const FormatChoice choice = add_format_controls(dialog, layout);
    QDialogButtonBox* buttons = add_buttons(dialog, layout);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    commit_format(choice);
    const MemoryWindowDefaults& d = TheMemoryWindowDefaults();
    ChangeMemoryWindowFormat(w, d.showAscii, d.unitSize, d.format);
    return true;
}

void AddAddressPickButtons(QDialog& dialog, QBoxLayout* layout, const std::function<void(const AddressPick&)>& picked)
{
    auto* row = new QHBoxLayout;
    for (auto [number, label] : {std::pair{PICK_SYMBOL_BUTTON, "&Symbol"}, std::pair{PICK_FUNCTION_BUTTON, "&C Function"}}) {
        auto* button = new QPushButton(label, &dialog);
        button->setObjectName(QString("c%1").arg(number));
        // Without this, Enter could press one of the pick buttons in place of Ok.
        button->setAutoDefault(false);
        row->addWidget(button);
        // A plain copy, because lambdas could not capture structured bindings before C++20.
        const int control = number;
        // The callback is captured by value: the reference may be to a temporary made from the
        // caller's lambda, which is gone by the time the button is clicked. A pick that returns
        // nothing leaves the dialog as it was.
        QObject::connect(button, &QPushButton::clicked, &dialog, [control, picked] {
            if (std::optional<AddressPick> pick = PickAddress(control))
                picked(*pick);
        });
    }
    layout->addLayout(row);
}

// There are two ways to finish, a picked name or a typed address. Both fill address and text
// before accept(), so the last line can treat them alike.
bool RunMemoryAddressDialog(QWidget* owner, MemoryWindowState& w)
{
    DialogHelpScope help(MEMORY_ADDRESS_HELP_ID);
    QDialog dialog(owner);
    dialog.setWindowTitle("Data Window Address");
    dialog.setMinimumWidth(320);
    auto* layout = new QVBoxLayout(&dialog);
    // The field opens with the window's present address in hex, for example 0x1000 for 4096.
    auto* field = new QLineEdit(QString::asprintf("0x%x", w.firstAddress), &dialog);
    field->setObjectName("c704");
    layout->addWidget(field);
    // A picked symbol or function ends the dialog at its address, the
    // window titled by the name.
    uint32_t address = 0;
    std::string text;
    AddAddressPickButtons(dialog, layout, [&](const AddressPick& pick) {
        address = pick.address;
        text = pick.name;
        dialog.accept();
    });
    QDialogButtonBox* buttons = add_buttons(dialog, layout);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        text = field->text().trimmed().toStdString();
        // Text that gives no address beeps and keeps the dialog open.
        if (!MemoryAddressDialogValue(text, address)) {
            QApplication::beep();
            return;
        }
        dialog.accept();
    });
    // Cancel leaves before w is touched, whatever the handlers put into the local address and
    // text.
    if (RunFrameDialog(dialog) == 0)
        return false;
    return ChangeMemoryWindowAddress(w, address, text);
}
