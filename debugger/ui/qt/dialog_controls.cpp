// The dialogs' own controls, the message dialog and the "Search" dialog.
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>
#include <QStyle>

#include <cstdio>
#include <map>

#include "debugger/ui/model/display_settings.h"
#include "debugger/ui/model/small_services.h"
#include "debugger/ui/model/source_panes.h"
#include "debugger/ui/model/source_view.h"
#include "debugger/ui/qt/dialog_controls.h"
#include "debugger/ui/qt/qt_frame.h"

// --- Controls ---------------------------------------------------------------

FilteredEdit::FilteredEdit(EditClass kind, QWidget* parent) : QLineEdit(parent), kind_(kind)
{
    // Typed characters are filtered in keyPressEvent; what arrives at once
    // (paste, drop) loses its refused characters here.
    QObject::connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        const std::string raw = text.toStdString();
        // Nothing refused means that the text is left alone, which keeps the undo history;
        // `setText` would clear it.
        int refused = 0;
        std::string kept = FilterEditText(kind_, raw, &refused);
        if (refused == 0)
            return;
        // `setText` moves the cursor to the end, so its place is saved first and then held within
        // the shortened text: a cursor at 6 goes to 4 when only four characters are kept.
        // `setText` does not emit `textEdited`, so this handler is not entered again.
        int cursor = cursorPosition();
        setText(QString::fromStdString(kept));
        setCursorPosition(std::min(cursor, static_cast<int>(kept.size())));
        ErrorBeep();
    });
}

void FilteredEdit::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    // Control and Alt combinations go straight to the base class, so that shortcuts such as paste
    // still work. Backspace and Return also carry a single control character, so `EditAccepts`
    // decides about them too.
    if (text.size() == 1 && (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0) {
        const QChar c = text[0];
        const unsigned code = c.unicode();
        // The range test must come before the cast, which would keep only the low byte: U+0141
        // would turn into 0x41 and pass as "A".
        if (code > 0xFF || !EditAccepts(kind_, static_cast<unsigned char>(code))) {
            ErrorBeep();
            // Accepted although refused, so that the key does not travel on to the dialog.
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

DisabledBox::DisabledBox(QWidget* parent) : QListWidget(parent) {}

// The base class is not called, so a click cannot select a row. Only the press beeps; release and
// double click are silently dropped, which gives a double click one beep, not several.
void DisabledBox::mousePressEvent(QMouseEvent* event)
{
    ErrorBeep();
    event->accept();
}

void DisabledBox::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void DisabledBox::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

Text3D::Text3D(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void Text3D::paintEvent(QPaintEvent* event)
{
    // The label draws itself first, and the frame goes over it.
    QLabel::paintEvent(event);
    QPainter p(this);
    // The limit of 127 characters applies only to the frame's measure; the label above draws its
    // text in full.
    const QString shown = text().left(127);
    QRect r(0, 0, fontMetrics().horizontalAdvance(shown), fontMetrics().height());
    // `Draw3DFrame` draws one pixel outside its rectangle, so the left and top are moved in by one
    // to keep those lines inside the widget. A text 60 wide and 14 high gets lines at 0 and 60
    // across, and at 0 and 14 down.
    Draw3DFrame(p, r.adjusted(1, 1, 0, 0), false);
}

FramedDialog::FramedDialog(QWidget* parent) : QDialog(parent) {}

void FramedDialog::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter p(this);
    // In a dialog of 200 x 100 the outer frame's lines fall at 2 and 196 across and 2 and 96 down;
    // the inner frame's at 6 and 191, and 6 and 91.
    const QRect outer = rect().adjusted(3, 3, -4, -4);
    Draw3DFrame(p, outer, true);
    Draw3DFrame(p, outer.adjusted(4, 4, -5, -5), false);
}

// --- The message dialog -----------------------------------------------------

namespace {

// The constructor measures with this font and `paintEvent` draws with it. The two must agree, or
// the text would not fit the computed size.
QFont message_font() { return QFontDatabase::systemFont(QFontDatabase::FixedFont); }

}  // namespace

MessageDialogWidget::MessageDialogWidget(QWidget* owner, bool icon, bool twoButtons, const QString& caption,
                                         std::string_view text)
    : QDialog(owner), lines_(ParseMessageText(text)), icon_(icon)
{
    setWindowTitle(caption.isEmpty() ? QString("Info") : caption);
    setObjectName(twoButtons ? "CLRMESSMORE" : "CLRMESS");
    const QFontMetrics fm(message_font());
    MessageMetrics m;
    for (const MessageLine& line : lines_)
        m.lineWidths.push_back(fm.horizontalAdvance(QString::fromStdString(MessageLineText(line))));
    m.lineHeight = fm.height();
    m.frameWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    m.iconWidth = style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    m.resourceWidth = 200;
    m.resourceHeight = 110;
    m.buttonWidth = 70;
    m.buttonY = 60;
    // Gives the dialog's size, the buttons' places and the first text line from the measures
    // above; `paintEvent` relies on the same layout, hence the fixed size below.
    layout_ = LayoutMessageDialog(m, icon, twoButtons);
    for (int w : m.lineWidths)
        widest_ = std::max(widest_, w);
    setFixedSize(layout_.width, layout_.height);
    ok_ = new QPushButton("&OK", this);
    ok_->setDefault(true);
    ok_->setGeometry(layout_.okX, layout_.buttonY, m.buttonWidth, 26);
    // The result of `exec` is 0 for OK and 1 for More.
    QObject::connect(ok_, &QPushButton::clicked, this, [this] { done(0); });
    if (twoButtons) {
        more_ = new QPushButton("&More", this);
        more_->setGeometry(layout_.moreX, layout_.buttonY, m.buttonWidth, 26);
        QObject::connect(more_, &QPushButton::clicked, this, [this] { done(1); });
    }
}

void MessageDialogWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    p.setFont(message_font());
    const QFontMetrics fm(message_font());
    const int iconWidth = style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    if (icon_)
        style()->standardIcon(QStyle::SP_MessageBoxInformation).paint(&p, 20, 20, iconWidth, iconWidth);
    // The widest line sets one left edge for all the lines, so they are not centred one by one.
    const int x0 = MessageTextX(width(), widest_, iconWidth, icon_);
    int y = layout_.textY;
    for (const MessageLine& line : lines_) {
        int x = x0;
        // Each run starts where the last one ended. A negative colour entry means the palette's
        // text colour; others are looked up in the display settings at each paint.
        for (const MessageRun& run : line) {
            p.setPen(run.colourEntry < 0 ? palette().color(QPalette::ButtonText)
                                         : ColourFromValue(GetDisplayColor(run.colourEntry)));
            const QString piece = QString::fromStdString(run.text);
            p.drawText(x, y + fm.ascent(), piece);
            x += fm.horizontalAdvance(piece);
        }
        y += fm.height();
    }
}

void MessageDialogWidget::closeEvent(QCloseEvent* event)
{
    event->accept();
    // Closing the window gives 1, the same as More. `QDialog::closeEvent` is not called, since it
    // would reject the dialog with 0, which is the result of OK.
    done(1);
}

int RunQtMessageDialog(QWidget* owner, bool icon, bool twoButtons, std::string_view caption, std::string_view text)
{
    // Without a display nobody could end a modal dialog, so the text goes to stderr without its
    // colour marks and the answer is 0, as for OK.
    if (!InteractivePlatform()) {
        std::string line = "[" + std::string(caption.empty() ? "Info" : caption) + "] " +
                           PlainText(text).toStdString() + "\n";
        std::fputs(line.c_str(), stderr);
        return 0;
    }
    MessageDialogWidget dialog(owner, icon, twoButtons, QString::fromStdString(std::string(caption)), text);
    return dialog.exec();
}

void InstallQtMessageDialog(QWidget* owner)
{
    // The runner can outlive the owner. The QPointer then turns null, and the dialog opens without
    // a parent instead of using a dead pointer.
    QPointer<QWidget> guarded(owner);
    SetMessageDialogRunner([guarded](bool icon, bool two, std::string_view caption, std::string_view text) {
        return RunQtMessageDialog(guarded.data(), icon, two, caption, text);
    });
}

// --- The "Search" dialog ----------------------------------------------------

namespace {
// One open dialog for each search record. The map does not own the dialogs: a QPointer turns null
// by itself when its dialog is deleted.
std::map<const SearchRecord*, QPointer<SearchDialogWidget>> search_dialogs;
}

SearchDialogWidget::SearchDialogWidget(SourceView& view, SearchRecord& record, QWidget* parent)
    : QDialog(parent), view_(&view)
{
    setWindowTitle("Search");
    setObjectName("SEARCH_DLG");
    setModal(false);
    // Closing deletes the dialog, so it must be created with `new`, and pointers kept to it must
    // be guarded as in `search_dialogs`.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* grid = new QGridLayout(this);
    auto* label = new QLabel("&Find", this);
    auto* edit = new QLineEdit(this);
    label->setBuddy(edit);
    grid->addWidget(label, 0, 0);
    grid->addWidget(edit, 0, 1, 1, 2);
    auto* direction = new QGroupBox("Direction", this);
    auto* rows = new QGridLayout(direction);
    auto* up = new QRadioButton("&Up", direction);
    auto* down = new QRadioButton("&Down", direction);
    rows->addWidget(up, 0, 0);
    rows->addWidget(down, 0, 1);
    grid->addWidget(direction, 1, 0, 1, 2);
    auto* next = new QPushButton("Find &Next", this);
    auto* cancel = new QPushButton("&Cancel", this);
    next->setDefault(true);
    grid->addWidget(next, 0, 3);
    grid->addWidget(cancel, 1, 3);
    controls_ = {{SEARCH_TEXT, edit}, {SEARCH_UP, up}, {SEARCH_DOWN, down}, {SEARCH_FIND_NEXT, next},
                 {SEARCH_CANCEL, cancel}};

    // The model takes the record first; the text and the state of the Find Next button are then
    // read from it.
    model_.Open(record);
    edit->setText(QString::fromStdString(model_.text));
    (record.direction == SEARCH_UP ? up : down)->setChecked(true);
    next->setEnabled(model_.findNextEnabled);
    QObject::connect(edit, &QLineEdit::textEdited, this, [this, next](const QString& text) {
        model_.TextChanged(text.toStdString());
        next->setEnabled(model_.findNextEnabled);
    });
    QObject::connect(up, &QRadioButton::clicked, this, [this] { model_.Command(SEARCH_UP); });
    QObject::connect(down, &QRadioButton::clicked, this, [this] { model_.Command(SEARCH_DOWN); });
    QObject::connect(next, &QPushButton::clicked, this, [this] {
        // The tests run in this order: the model must accept the command, then the view is
        // checked, and only then does the search run. The view is told to redraw only when
        // something was found.
        if (model_.Command(SEARCH_FIND_NEXT) && view_ != nullptr &&
            SearchNext(*view_, *model_.record) == SearchResult::Found)
            ViewsUi().ViewChanged(*view_);
    });
    // Cancel takes the same path as the window's close box, so `closeEvent` is the one place where
    // the model hears of the cancel.
    QObject::connect(cancel, &QPushButton::clicked, this, &QWidget::close);
}

SearchDialogWidget::~SearchDialogWidget()
{
    // The record serves only as a key here and is not read. If the model holds no record, the map
    // entry stays with a null pointer, and the opener fills it again.
    if (model_.record != nullptr)
        search_dialogs.erase(model_.record);
}

// Null for a number that the dialog does not have.
QWidget* SearchDialogWidget::control(int id) const
{
    auto found = controls_.find(id);
    return found != controls_.end() ? found->second : nullptr;
}

void SearchDialogWidget::closeEvent(QCloseEvent* event)
{
    model_.Command(SEARCH_CANCEL);
    QDialog::closeEvent(event);
}

void InstallQtSearchDialog(QWidget* owner)
{
    QPointer<QWidget> guarded(owner);
    SetSearchDialogOpener([guarded](SourceView& view, SearchRecord& record) {
        // Creates an empty entry for a record seen for the first time. The reference stays valid
        // while other entries come and go, as std::map does not move its elements.
        QPointer<SearchDialogWidget>& open = search_dialogs[&record];
        // A second request for the same record brings the open dialog to the front; the dialog
        // keeps the view it was made with.
        if (open) {
            open->raise();
            open->activateWindow();
            return;
        }
        // Owned by the view's window, so that it goes with the view.
        QWidget* parent = view.window != nullptr ? static_cast<QWidget*>(view.window) : guarded.data();
        // Stored before it is shown, so that a later request for this record finds it.
        open = new SearchDialogWidget(view, record, parent);
        open->show();
    });
}
