// The register window's pane and its update dialog.
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "debugger/kernel/registers.h"
#include "debugger/kernel/services.h"
#include "debugger/ui/model/display_settings.h"
#include "debugger/ui/model/data_window_printing.h"
#include "debugger/ui/model/selection_dialogs.h"
#include "debugger/ui/model/small_services.h"
#include "debugger/ui/qt/data_windows_qt.h"
#include "debugger/ui/qt/frame_dialogs_qt.h"
#include "debugger/ui/qt/qt_frame.h"

// Shows the register text held in the shared TheRegisterWindow() state and feeds mouse and key
// input back to it. The constructor stores the cell size and the widget pointer there; painting
// reads the text, marks, change flags and caret from the same state. Edits go through
// BeginRegisterEditAt, RegisterEditKey and EndRegisterEdit, while repaints and the update dialog
// reach the widget through the stored pointer.
RegisterWindowWidget::RegisterWindowWidget(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setFont(FontFromRecord(TheDisplaySettings().fonts[FONT_REGISTER].record));
    // Measured only after setFont, because painting places each character and the caret by these
    // cell sizes. The lower bound of 1 keeps a cell from having no extent.
    const QFontMetrics m(font());
    RegisterWindowState& s = TheRegisterWindow();
    s.lineHeight = std::max(1, m.height());
    s.charWidth = std::max(1, m.horizontalAdvance(QLatin1Char('M')));
    s.window = this;
}

RegisterWindowWidget::~RegisterWindowWidget()
{
    RegisterWindowState& s = TheRegisterWindow();
    // Only the widget still registered clears the state; if a newer one has taken the slot, its
    // pointer, text and edit stay untouched.
    if (s.window == this) {
        s.window = nullptr;
        s.editing = false;
        s.text.clear();
        s.changed.clear();
    }
}

void RegisterWindowWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const RegisterWindowState& s = TheRegisterWindow();
    const QFontMetrics m(font());
    int row = 0, column = 0;
    size_t index = 0;  // characters without marks, as `changed` counts them
    int forced = 0;    // 2 red, 3 blue while a mark holds
    for (size_t i = 0; i < s.text.size(); ++i) {
        const char c = s.text[i];
        // A mark is byte 1 plus a code byte; it moves neither index nor column. With bytes 1, 2,
        // 'A', newline, 'B', both letters are red: 'A' has index 0, the newline takes index 1 and
        // 'B' has index 2, since a new row does not end a mark. Any code but 2 or 3 ends the
        // colour. A byte 1 at the very end is drawn as a character.
        if (c == 1 && i + 1 < s.text.size()) {
            const int code = s.text[++i];
            forced = (code == 2 || code == 3) ? code : 0;
            continue;
        }
        const bool changed = index < s.changed.size() && s.changed[index];
        ++index;
        if (c == '\n') {
            ++row;
            column = 0;
            continue;
        }
        painter.setPen(forced == 2 ? QColor(Qt::red) : (forced == 3 || changed) ? QColor(Qt::blue) : QColor(Qt::black));
        painter.drawText(column * s.charWidth, row * s.lineHeight + m.ascent(), QString(QLatin1Char(c)));
        ++column;
    }
    if (s.editing) {
        // XOR with white inverts the caret cell, so the character under it stays readable. It must
        // come after the text has been drawn.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(QRect(s.caretColumn * s.charWidth, s.caretRow * s.lineHeight, s.charWidth, s.lineHeight),
                         Qt::white);
    }
}

void RegisterWindowWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    setFocus();
    if (event->button() == Qt::LeftButton)
        BeginRegisterEditAt(event->pos().x(), event->pos().y());
}

void RegisterWindowWidget::keyPressEvent(QKeyEvent* event)
{
    // Handled apart from the typed text because the printable range below would drop a carriage
    // return.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        RegisterEditKey('\r');
        return;
    }
    const QString text = TypedText(event);
    // Exactly one printable ASCII character, 32 to 126, passes, so the narrowing to char loses
    // nothing.
    if (text.size() == 1 && text[0].unicode() >= 32 && text[0].unicode() < 127)
        RegisterEditKey(static_cast<char>(text[0].unicode()));
}

void RegisterWindowWidget::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // Leaving the window ends an edit in progress.
    EndRegisterEdit();
}

void RegisterWindowWidget::command(int id)
{
    switch (id) {
    case REG_REFRESH: RefreshRegisterPane(); break;
    case REG_SAVE: {
        if (!InteractivePlatform())
            return;
        const QString name = QFileDialog::getSaveFileName(this, "Save Registers", {},
                                                          "Register Files(*.reg);;All Files(*.*)");
        if (!name.isEmpty())
            SaveRegisterText(name.toStdString());
        break;
    }
    case REG_PRINT: PrintRegisterWindow(); break;
    default: break;
    }
}

void QtRegisterWindow::RepaintRegisterWindow()
{
    if (auto* w = static_cast<RegisterWindowWidget*>(TheRegisterWindow().window))
        w->update();
}

bool QtRegisterWindow::RunRegisterUpdateDialog(int code)
{
    DialogHelpScope help(REGISTER_UPDATE_HELP_ID);
    QDialog dialog(static_cast<QWidget*>(TheRegisterWindow().window));
    dialog.setWindowTitle(QString("Update $") + GetRegisterName(code));
    dialog.setMinimumWidth(320);
    auto* layout = new QVBoxLayout(&dialog);
    auto* field = new QLineEdit(&dialog);
    field->setObjectName("c704");
    layout->addWidget(field);
    // A picked symbol or function puts its address into the field.
    AddAddressPickButtons(dialog, layout, [field](const AddressPick& pick) {
        field->setText(QString::asprintf("0x%x", pick.address));
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        uint32_t value = 0;
        // Text that gives no value beeps and leaves the dialog open for correction; nothing is
        // written to the register.
        if (!RegisterValueFromText(field->text().trimmed().toStdString(), value)) {
            QApplication::beep();
            return;
        }
        WriteRegisterValue(code, value);
        dialog.accept();
    });
    // accept() yields 1, so true means a value was handed to WriteRegisterValue.
    return RunFrameDialog(dialog) == 1;
}
