// The Symbol Browser: the debugger symbols in a combo box and the value of
// the one shown.
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include "debugger/ui/model/selection_dialogs.h"
#include "debugger/ui/qt/browse_dialogs_qt.h"
#include "debugger/ui/qt/frame_dialogs_qt.h"
#include "debugger/ui/qt/qt_frame.h"

// Shows a list of symbol names and the value belonging to the one picked or typed. The widgets
// hold no logic: each pick, edit and button goes to model_, whose value is then copied into the
// value field. Buttons and Escape end the dialog with the model's result, and the runner reports
// success when that result is 1. The last function is separate: it fills a numbered combo box in
// another open dialog.
SymbolBrowserWindow::SymbolBrowserWindow(QWidget* parent, bool selecting) : QDialog(parent)
{
    setWindowTitle("Symbol Browser");
    model_.Open(selecting);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 16, 16);
    auto* symbol_label = new QLabel("&Symbol ");
    grid->addWidget(symbol_label, 0, 0);
    symbols_ = new QComboBox;
    symbol_label->setBuddy(symbols_);
    symbols_->setObjectName("612");
    symbols_->setEditable(true);
    symbols_->setInsertPolicy(QComboBox::NoInsert);
    symbols_->setMinimumWidth(240);
    for (const std::string& n : model_.names())
        symbols_->addItem(QString::fromStdString(n));
    // Adding the first item made it current. Clearing it here, before the signals are connected,
    // opens the box empty without telling the model of a choice.
    symbols_->setCurrentIndex(-1);
    controls_[SymbolDialog::SYMBOL] = symbols_;
    grid->addWidget(symbols_, 0, 1, 1, 2);
    grid->addWidget(new QLabel("Value "), 1, 0);
    value_ = new ReadEdit;
    value_->setObjectName("613");
    controls_[SymbolDialog::VALUE] = value_;
    grid->addWidget(value_, 1, 1, 1, 2);
    // Sent only for the user's own pick. A pick also changes the edit text, so the handler below
    // can run for it too.
    QObject::connect(symbols_, &QComboBox::activated, this, [this](int index) {
        model_.Choose(index);
        value_->setText(QString::fromStdString(model_.value()));
    });
    QObject::connect(symbols_, &QComboBox::editTextChanged, this, [this](const QString& text) {
        model_.EditText(text.toStdString());
        value_->setText(QString::fromStdString(model_.value()));
    });
    int column = 1;
    if (selecting) {
        auto* select = new QPushButton("&Select");
        select->setObjectName("614");
        select->setDefault(true);
        controls_[SymbolDialog::SELECT] = select;
        QObject::connect(select, &QPushButton::clicked, this, [this] { press(SymbolDialog::SELECT); });
        grid->addWidget(select, 2, column++);
    }
    auto* close = new QPushButton("&Close");
    close->setObjectName("601");
    // Push buttons in a dialog are auto-default unless told otherwise, which could let Enter press
    // Close.
    close->setAutoDefault(false);
    controls_[SymbolDialog::CLOSE] = close;
    QObject::connect(close, &QPushButton::clicked, this, [this] { press(SymbolDialog::CLOSE); });
    grid->addWidget(close, 2, column);
}

QWidget* SymbolBrowserWindow::control(int id) const
{
    auto found = controls_.find(id);
    return found != controls_.end() ? found->second : nullptr;
}

void SymbolBrowserWindow::press(int id)
{
    if (model_.Press(id))
        done(model_.result());
}

void SymbolBrowserWindow::keyPressEvent(QKeyEvent* event)
{
    // QDialog would reject by itself on Escape; the model has to hear of it first so that its
    // result is the one returned.
    if (event->key() == Qt::Key_Escape) {
        model_.Escape();
        done(model_.result());
        return;
    }
    QDialog::keyPressEvent(event);
}

void SymbolBrowserWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QRect r = rect();
    Draw3DFrame(p, QRect(QPoint(r.left() + 3, r.top() + 3), QPoint(r.right() - 4, r.bottom() - 4)), true);
    Draw3DFrame(p, QRect(QPoint(r.left() + 7, r.top() + 7), QPoint(r.right() - 9, r.bottom() - 9)), false);
}

bool RunSymbolBrowserDialog(QWidget* owner, bool selecting)
{
    SymbolBrowserWindow dialog(owner, selecting);
    return RunFrameDialog(dialog) == 1;
}

// The combo boxes of the frame's dialogs by control number: only a dialog
// that is one of the application's windows is followed.
int QtFrameUi::FillDialogCombo(void* dialog, int id, const std::vector<std::string>& names, std::string_view select)
{
    if (dialog == nullptr)
        return 0;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // The pointer is only compared, not dereferenced, until it matches a live top-level
        // window, so a stale one just yields 0.
        if (top != dialog)
            continue;
        auto* box = top->findChild<QComboBox*>(QString::number(id));
        if (box == nullptr)
            return 0;
        for (const std::string& n : names)
            box->addItem(QString::fromStdString(n));
        // The match is exact and case-sensitive. A name that isn't in the box leaves selection and
        // focus alone, and the count of names is returned either way.
        if (!select.empty()) {
            const int at = box->findText(QString::fromStdString(std::string(select)));
            if (at >= 0) {
                box->setCurrentIndex(at);
                if (box->lineEdit() != nullptr)
                    box->lineEdit()->selectAll();
                SetBrowserSelection(select);
                box->setFocus();
            }
        }
        return static_cast<int>(names.size());
    }
    return 0;
}
