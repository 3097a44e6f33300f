/*
 * Shows form models as Qt dialogs and carries user actions back to them. The dialog constructor
 * builds one widget per control row, and each user signal passes through deliver(), which runs the
 * model's handler, copies the model's state back with Sync() and closes the dialog once the model
 * has a modal result. The host part runs such dialogs modally or keeps them for modeless use, and
 * DefaultFormHost() decides whether Qt forms can be used at all. The model holds the state; the
 * widgets only mirror it, so a change made in a handler becomes visible at the next Sync().
 */
#include "bdmpod/qt/forms_qt.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QVBoxLayout>

#include "bdmpod/core/host.h"

namespace bdmpod {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// Builds the widgets in table order and leaves their texts, states and list items to the closing
// Sync(). The dialog keeps a reference to the form, so the form has to outlive it.
QtFormDialog::QtFormDialog(FormModel& form, QWidget* parent) : QDialog(parent), form_(form)
{
    auto* top = new QVBoxLayout(this);
    std::span<const ControlRow> rows = form.rows();
    // Both vectors are indexed by control number, the row's position in the table. group_layouts
    // stays null for rows that are not groups.
    widgets_.assign(rows.size(), nullptr);
    std::vector<QVBoxLayout*> group_layouts(rows.size(), nullptr);
    for (size_t i = 0; i < rows.size(); ++i) {
        const ControlRow& row = rows[i];
        int32_t id = static_cast<int32_t>(i);
        // A control goes into its group's frame only if the group's row came earlier, since the
        // layout is created when that row is reached. With no group (negative) or one not built
        // yet, it goes straight into the dialog.
        QVBoxLayout* layout = row.group >= 0 && group_layouts[static_cast<size_t>(row.group)]
                                  ? group_layouts[static_cast<size_t>(row.group)]
                                  : top;
        QWidget* w = nullptr;
        switch (row.kind) {
        case CONTROL_GROUP: {
            auto* box = new QGroupBox;
            group_layouts[i] = new QVBoxLayout(box);
            w = box;
            break;
        }
        case CONTROL_LABEL: {
            auto* label = new QLabel;
            label->setWordWrap(true);
            w = label;
            break;
        }
        case CONTROL_MEMO: {
            auto* memo = new QPlainTextEdit;
            memo->setReadOnly(true);
            memo->setMaximumHeight(110);
            w = memo;
            break;
        }
        case CONTROL_PICTURE: {
            auto* picture = new QLabel;
            picture->setFrameShape(QFrame::Box);
            picture->setMinimumSize(64, 48);
            w = picture;
            break;
        }
        case CONTROL_BUTTON: {
            auto* button = new QPushButton;
            // Without this, Qt would let a push button in a dialog become the default on gaining
            // focus; only the model's default_button should answer Enter.
            button->setAutoDefault(false);
            button->setDefault(id == form.default_button);
            if (id == form.default_button)
                button->setFocus(Qt::OtherFocusReason);
            connect(button, &QPushButton::clicked, this, [this, id] { deliver([this, id] { form_.Click(id); }); });
            w = button;
            break;
        }
        case CONTROL_CHECK: {
            auto* check = new QCheckBox;
            // clicked, unlike toggled, is not emitted by setChecked(), so Sync() can set the box
            // without calling the model again.
            connect(check, &QCheckBox::clicked, this,
                    [this, id](bool on) { deliver([this, id, on] { form_.Check(id, on); }); });
            w = check;
            break;
        }
        case CONTROL_RADIO: {
            auto* radio = new QRadioButton;
            // Qt makes sibling radio buttons exclusive by default and then refuses to uncheck the
            // checked one. Switching that off lets Sync() show exactly the checked flags the model
            // holds.
            radio->setAutoExclusive(false);
            connect(radio, &QRadioButton::clicked, this, [this, id] { deliver([this, id] { form_.Click(id); }); });
            w = radio;
            break;
        }
        case CONTROL_LIST: {
            auto* combo = new QComboBox;
            // activated fires only on a user's choice, so filling the list and setting its index
            // in Sync() does not reach the model.
            connect(combo, &QComboBox::activated, this,
                    [this, id](int line) { deliver([this, id, line] { form_.Select(id, line); }); });
            w = combo;
            break;
        }
        case CONTROL_EDIT: {
            auto* edit = new QLineEdit;
            connect(edit, &QLineEdit::textEdited, this, [this, id](const QString& text) {
                // Marks this field while its handler runs, so that the Sync() inside deliver()
                // refreshes the other controls but does not replace the text and move the cursor
                // under the user. textEdited itself is not emitted by setText().
                typing_ = id;
                deliver([this, id, text] { form_.Type(id, text.toStdString()); });
                typing_ = -1;
            });
            // By now typing_ is -1 again, so this Sync() puts the model's version of the text into
            // the field, for example after the model has adjusted it.
            connect(edit, &QLineEdit::editingFinished, this, [this] { Sync(); });
            w = edit;
            break;
        }
        case CONTROL_RADIOS: {
            auto* box = new QGroupBox;
            auto* buttons = new QButtonGroup(box);
            // The layout installs itself on the box. Sync() later finds it through box->layout()
            // and the button group through findChild(), and creates the radio buttons there from
            // the item list.
            new QVBoxLayout(box);
            connect(buttons, &QButtonGroup::idClicked, this,
                    [this, id](int line) { deliver([this, id, line] { form_.Select(id, line); }); });
            w = box;
            break;
        }
        }
        w->setObjectName(row.name);
        // Adding to the layout gives the widget its parent. That must come before Sync() calls
        // setVisible(), because a parentless widget would open as a window of its own.
        layout->addWidget(w);
        widgets_[i] = w;
    }
    Sync();
}

// Copies the whole model into the widgets. It is called after each handler, so it has to be cheap
// to repeat and must not trigger the signals that report user actions.
void QtFormDialog::Sync()
{
    setWindowTitle(q(form_.caption));
    if (form_.colour != 0) {
        QPalette p = palette();
        p.setColor(QPalette::Window, form_.colour == 1 ? QColor(0, 160, 0) : QColor(128, 0, 0));
        setPalette(p);
        setAutoFillBackground(true);
    }
    std::span<const ControlRow> rows = form_.rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const ControlState& c = form_[static_cast<int32_t>(i)];
        QWidget* w = widgets_[i];
        w->setVisible(c.visible);
        w->setEnabled(c.enabled);
        switch (rows[i].kind) {
        case CONTROL_GROUP: static_cast<QGroupBox*>(w)->setTitle(q(c.text)); break;
        case CONTROL_LABEL:
        case CONTROL_PICTURE: static_cast<QLabel*>(w)->setText(q(c.text)); break;
        case CONTROL_MEMO: {
            auto* memo = static_cast<QPlainTextEdit*>(w);
            // Setting the text again would reset the scroll position and selection, so it is done
            // only on a difference.
            if (memo->toPlainText() != q(c.text))
                memo->setPlainText(q(c.text));
            break;
        }
        case CONTROL_BUTTON: static_cast<QPushButton*>(w)->setText(q(c.text)); break;
        case CONTROL_CHECK: {
            auto* check = static_cast<QCheckBox*>(w);
            check->setText(q(c.text));
            check->setChecked(c.checked);
            break;
        }
        case CONTROL_RADIO: {
            auto* radio = static_cast<QRadioButton*>(w);
            radio->setText(q(c.text));
            radio->setChecked(c.checked);
            break;
        }
        case CONTROL_LIST: {
            auto* combo = static_cast<QComboBox*>(w);
            QStringList items;
            for (const std::string& item : c.items)
                items << q(item);
            QStringList shown;
            for (int k = 0; k < combo->count(); ++k)
                shown << combo->itemText(k);
            // The list is rebuilt only when its items changed. Rebuilding moves the current index,
            // so the model's selection is applied afterwards in either case.
            if (shown != items) {
                combo->clear();
                combo->addItems(items);
            }
            combo->setCurrentIndex(c.selected);
            break;
        }
        case CONTROL_EDIT: {
            auto* edit = static_cast<QLineEdit*>(w);
            // A limit of zero or less leaves the widget's own maximum in place.
            if (c.max_length > 0)
                edit->setMaxLength(static_cast<int>(c.max_length));
            if (static_cast<int32_t>(i) != typing_ && edit->text() != q(c.text))
                edit->setText(q(c.text));
            break;
        }
        case CONTROL_RADIOS: {
            auto* box = static_cast<QGroupBox*>(w);
            box->setTitle(q(c.text));
            auto* buttons = box->findChild<QButtonGroup*>();
            auto* layout = static_cast<QVBoxLayout*>(box->layout());
            // Creates the buttons still lacking, so the first Sync() makes them all and later ones
            // reuse them. The count before each addition serves as the id, so three items get ids
            // 0, 1 and 2, the line numbers passed to Select().
            while (buttons->buttons().size() < static_cast<qsizetype>(c.items.size())) {
                auto* radio = new QRadioButton;
                radio->setObjectName(QString("%1_%2").arg(rows[i].name).arg(buttons->buttons().size()));
                buttons->addButton(radio, static_cast<int>(buttons->buttons().size()));
                layout->addWidget(radio);
            }
            for (int k = 0; k < static_cast<int>(c.items.size()); ++k) {
                QAbstractButton* b = buttons->button(k);
                b->setText(q(c.items[static_cast<size_t>(k)]));
                // The button group is exclusive, so checking the selected line also unchecks the
                // one checked before.
                b->setChecked(k == c.selected);
            }
            break;
        }
        }
    }
}

// Runs the handler with exceptions caught here, since they must not pass through Qt's event loop.
// A failure is stored and turned into a cancel result, which then closes the dialog by the same
// path as a normal one.
void QtFormDialog::deliver(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (...) {
        failure_ = std::current_exception();
        form_.modal_result = kModalCancel;
    }
    Sync();
    // A modal dialog ends its exec() through done(), while a modeless one is only hidden so that
    // the host can show it again. A dialog not yet on screen is left alone.
    if (form_.modal_result != 0 && isVisible()) {
        if (isModal())
            done(form_.modal_result);
        else
            hide();
    }
}

// CloseBox() lets the model react and set its own result; the dialog then closes whatever that
// result is.
void QtFormDialog::reject()
{
    try {
        form_.CloseBox();
    } catch (...) {
        failure_ = std::current_exception();
        form_.modal_result = kModalCancel;
    }
    if (isModal())
        done(form_.modal_result);
    else
        hide();
}

// Show() may change the controls, hence the second Sync() after the one in the constructor. It may
// also set a result at once, and then the event loop is never entered. Close() runs before a
// stored failure is raised again, and the result comes from the form rather than from exec().
int32_t QtFormHost::RunModal(FormModel& form)
{
    QtFormDialog dialog(form, QApplication::activeWindow());
    dialog.setModal(true);
    form.Show();
    dialog.Sync();
    if (form.modal_result == 0)
        dialog.exec();
    form.Close();
    if (dialog.failure())
        std::rethrow_exception(dialog.failure());
    return form.modal_result;
}

QtFormHost::~QtFormHost()
{
    // After the application is gone its widgets are gone too (at process
    // end); otherwise they are deleted on the application's thread.
    auto* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() != app->thread())
        return;
    for (QtFormDialog* dialog : modeless_)
        delete dialog;
    modeless_.clear();
}

// Forms are matched by address, so each form object has at most one modeless dialog.
QtFormDialog* QtFormHost::Modeless(FormModel& form)
{
    for (QtFormDialog* d : modeless_)
        if (&d->form() == &form)
            return d;
    return nullptr;
}

void QtFormHost::ShowModeless(FormModel& form)
{
    QtFormDialog* dialog = Modeless(form);
    if (dialog == nullptr) {
        // Created without a parent, so the host owns the dialog and deletes it in its destructor.
        dialog = new QtFormDialog(form);
        dialog->setModal(false);
        modeless_.push_back(dialog);
    }
    dialog->Sync();
    dialog->show();
    dialog->raise();
    // Paints immediately instead of waiting for the event loop, so the form is drawn even if the
    // caller carries on working without returning to it.
    dialog->repaint();
}

void QtFormHost::HideModeless(FormModel& form)
{
    if (QtFormDialog* dialog = Modeless(form))
        dialog->hide();
}

int32_t QtFormHost::MessageBox(std::string_view text, int32_t type, int32_t buttons)
{
    QMessageBox box(QApplication::activeWindow());
    // The view need not end in a null character, so its length is passed along.
    box.setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    box.setIcon(type == kDialogError ? QMessageBox::Critical
                                     : (type == kDialogConfirmation ? QMessageBox::Question : QMessageBox::Information));
    // A yes/no request takes precedence over the type; otherwise only a confirmation offers
    // Cancel.
    if (buttons == kButtonsYesNo)
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    else if (type == kDialogConfirmation)
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    else
        box.setStandardButtons(QMessageBox::Ok);
    // Closing the box counts as its escape button: No beside Yes, Cancel beside Ok, or Ok when it
    // stands alone. The default branch therefore handles Cancel.
    switch (box.exec()) {
    case QMessageBox::Yes: return kAnswerYes;
    case QMessageBox::No: return kAnswerNo;
    case QMessageBox::Ok: return kAnswerOk;
    default: return 2;
    }
}

// Handles pending events, so user actions, and with them model handlers, can run inside this call.
void QtFormHost::ProcessMessages() { QCoreApplication::processEvents(); }

QtFormHost& QtForms()
{
    // Built on first use and destroyed with the library's statics, which is when the destructor
    // removes the remaining modeless dialogs.
    static QtFormHost host;
    return host;
}

namespace {
bool driven = false;
}  // namespace

void SetQtFormsDriven(bool on) { driven = on; }

// Forms exist in a Qt Widgets application, on its GUI thread, on a display
// (on the offscreen and minimal platforms nobody could answer them, unless
// a test drives them).
FormHost* DefaultFormHost()
{
    // The cast gives null both when there is no application object and when it is not a widgets
    // application, so one test covers both.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app == nullptr || QThread::currentThread() != app->thread())
        return nullptr;
    const QString platform = QGuiApplication::platformName();
    if (!driven && (platform == "offscreen" || platform == "minimal"))
        return nullptr;
    return &QtForms();
}

}  // namespace bdmpod
