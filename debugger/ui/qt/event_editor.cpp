// The Code, Data and Time Event Editors over the editor model.
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "debugger/kernel/events.h"
#include "debugger/ui/model/event_editor.h"
#include "debugger/ui/model/selection_dialogs.h"
#include "debugger/ui/model/source_panes.h"
#include "debugger/ui/model/small_services.h"
#include "debugger/ui/qt/dialog_controls.h"
#include "debugger/ui/qt/frame_dialogs_qt.h"
#include "debugger/ui/qt/qt_frame.h"

namespace {

// Builds the modal editors for code, time and data events and the save dialog of the events list.
// common_controls() makes the controls that the editors share, and each editor adds its own rows
// and connections. On "&Ok" the code and data editors collect the controls into EventEditorFields,
// let the model build a command text and apply it. Every dialog here runs through
// RunFrameDialog(), which hands it to dialog_driver when the platform is not interactive.
// RunEventEditor() picks the editor and sets the help context around it.
std::function<void(QDialog&)> dialog_driver;

// Returns the widget it was given, with its own type, so that creating and naming fit in one
// expression. Number 160 gives the object name "c160", which is what DialogControl() searches for.
template <class T>
T* named(T* widget, int number)
{
    widget->setObjectName(QString("c%1").arg(number));
    return widget;
}

// An edit field of the editors: digits only where the model says so.
QLineEdit* edit_field(QWidget* parent, int number)
{
    QLineEdit* edit = EventEditorDigitsOnly(number) ? new FilteredEdit(EditClass::NumEdit, parent) : new QLineEdit(parent);
    return named(edit, number);
}

// A field's label: its mnemonic takes the keyboard to the field.
QLabel* label(const char* text, QWidget* field)
{
    auto* l = new QLabel(text, field->parentWidget());
    l->setBuddy(field);
    return l;
}

// An editable box for names that are listed or typed. NoInsert keeps a typed name out of the list
// when Enter is pressed, so the list holds only what the model supplied.
QComboBox* name_box(QWidget* parent, int number, const std::vector<std::string>& names, bool sorted)
{
    auto* box = named(new QComboBox(parent), number);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& n : names)
        box->addItem(QString::fromStdString(n));
    if (sorted)
        box->model()->sort(0);
    // Adding the first item to an empty box selects it. Without this reset the dialog would open
    // with a name nobody chose.
    box->setCurrentIndex(-1);
    box->setMinimumWidth(220);
    return box;
}

// Selects the entry when the text is listed, so that index and text agree. A name that is not
// listed is only put into the edit line. The search is exact and minds the case.
void set_box_text(QComboBox* box, const std::string& text)
{
    int i = box->findText(QString::fromStdString(text));
    if (i >= 0)
        box->setCurrentIndex(i);
    else
        box->setEditText(QString::fromStdString(text));
}

std::string text_of(QComboBox* box) { return box->currentText().toStdString(); }
std::string text_of(QLineEdit* edit) { return edit->text().toStdString(); }

// The controls both editors share.
struct EditorControls {
    QDialog* dialog = nullptr;
    QGridLayout* grid = nullptr;
    QComboBox* files = nullptr;
    QRadioButton* breakpoint = nullptr;
    QRadioButton* watchpoint = nullptr;
    QComboBox* status = nullptr;
    QLineEdit* count = nullptr;
    QLineEdit* action = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* onOff = nullptr;
    QPushButton* cancel = nullptr;

    // Fills only the shared fields. The function, lines, address or variable are left for the
    // calling editor to add.
    void fillCommon(EventEditorFields& f) const
    {
        f.file = text_of(files);
        f.watch = watchpoint->isChecked();
        // Compares with the item's text, so it must stay the same word as in the list that
        // common_controls() adds.
        f.suspended = status->currentText() == "Suspended";
        f.count = text_of(count);
        f.action = text_of(action);
    }
    // Shows the shared fields of an existing event, except the file, which is left to the caller.
    // For a breakpoint the first call changes nothing, as common_controls() has already checked
    // "&Breakpoint".
    void showEvent(const EventEditorFields& f) const
    {
        watchpoint->setChecked(f.watch);
        count->setText(QString::fromStdString(f.count));
        // The index follows the order in which the items were added: 0 is "Active", 1 is
        // "Suspended". connect_on_off() relies on the same order.
        status->setCurrentIndex(f.suspended ? 1 : 0);
        action->setText(QString::fromStdString(f.action));
    }
};

// `row` is where the shared block starts. It takes four rows, and the file box takes row 0. The
// code editor passes 5, so rows 1 to 4 are free for its own fields and the buttons land in row 8.
// The widgets are children of the dialog and go with it; the returned struct only points to them.
EditorControls common_controls(QDialog& dialog, int row)
{
    EditorControls c;
    c.dialog = &dialog;
    c.grid = new QGridLayout(&dialog);
    c.files = name_box(&dialog, EDIT_FILE, BrowserListFiles(true), true);
    c.grid->addWidget(label("Fi&le ", c.files), 0, 0);
    c.grid->addWidget(c.files, 0, 1, 1, 3);
    c.breakpoint = named(new QRadioButton("&Breakpoint", &dialog), EDIT_BREAKPOINT);
    c.watchpoint = named(new QRadioButton("&Watchpoint", &dialog), EDIT_WATCHPOINT);
    c.breakpoint->setChecked(true);
    c.grid->addWidget(c.breakpoint, row, 0);
    c.grid->addWidget(c.watchpoint, row, 1);
    c.status = named(new QComboBox(&dialog), EDIT_STATUS);
    c.status->addItems({"Active", "Suspended"});
    c.grid->addWidget(label("St&atus", c.status), row + 1, 0);
    c.grid->addWidget(c.status, row + 1, 1);
    c.count = edit_field(&dialog, EDIT_COUNT);
    c.grid->addWidget(label("H&it Count", c.count), row + 1, 2);
    c.grid->addWidget(c.count, row + 1, 3);
    c.action = edit_field(&dialog, EDIT_ACTION);
    c.grid->addWidget(label("A&ction", c.action), row + 2, 0);
    c.grid->addWidget(c.action, row + 2, 1, 1, 3);
    c.ok = named(new QPushButton("&Ok", &dialog), EDIT_OK);
    c.onOff = named(new QPushButton("O&n/off", &dialog), EDIT_ON_OFF);
    c.cancel = named(new QPushButton("&Cancel", &dialog), EDIT_CANCEL);
    c.ok->setDefault(true);
    c.grid->addWidget(c.ok, row + 3, 1);
    c.grid->addWidget(c.onOff, row + 3, 2);
    c.grid->addWidget(c.cancel, row + 3, 3);
    QObject::connect(c.cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    return c;
}

// The button flips the status shown and, for an existing event, switches the event itself at once,
// without waiting for "&Ok". Number 0 stands for a new event, where only the box changes. A later
// cancel does not undo the switch, which is why RunEventEditor() refreshes the views after one.
void connect_on_off(const EditorControls& c, int edited)
{
    QComboBox* status = c.status;
    QObject::connect(c.onOff, &QPushButton::clicked, [status, edited] {
        status->setCurrentIndex(status->currentIndex() == 0 ? 1 : 0);
        if (edited != 0)
            ToggleEventActive(edited);
    });
}

// A failed check: the "Error" box, and the message kept on the dialog.
void refuse(QDialog& dialog, const std::string& message)
{
    dialog.setProperty("error", QString::fromStdString(message));
    ShowOwnedErrorBox(message);
}

// A null event opens the editor for a new one. The locals live on this stack frame until exec()
// returns, so the "&Ok" handler may capture them by reference.
int run_code_editor(QWidget* owner, const EventRecord* event, bool time)
{
    QDialog dialog(owner);
    dialog.setWindowTitle(time ? "Time Event Editor" : "Code Event Editor");
    EditorControls c = common_controls(dialog, 5);
    QComboBox* functions = name_box(&dialog, EDIT_FUNCTION, BrowserListFuncs("*.*"), true);
    auto* whole = named(new QRadioButton("&Whole", &dialog), EDIT_WHOLE);
    auto* entry = named(new QRadioButton("On Entr&y", &dialog), EDIT_ON_ENTRY);
    QLineEdit* address = edit_field(&dialog, EDIT_ADDRESS);
    QLineEdit* start = edit_field(&dialog, EDIT_START);
    QLineEdit* end = edit_field(&dialog, EDIT_END);
    // The four radio buttons share one parent, and Qt would treat them as a single exclusive set.
    // Without the two groups, checking "&Whole" would clear "&Breakpoint".
    auto* range = new QButtonGroup(&dialog);
    range->addButton(whole);
    range->addButton(entry);
    auto* kind = new QButtonGroup(&dialog);
    kind->addButton(c.breakpoint);
    kind->addButton(c.watchpoint);
    c.grid->addWidget(label("&Function ", functions), 1, 0);
    c.grid->addWidget(functions, 1, 1, 1, 3);
    c.grid->addWidget(whole, 2, 1);
    c.grid->addWidget(entry, 2, 2);
    c.grid->addWidget(label("&Start", start), 3, 0);
    c.grid->addWidget(start, 3, 1);
    c.grid->addWidget(label("&End", end), 3, 2);
    c.grid->addWidget(end, 3, 3);
    c.grid->addWidget(label("&Address", address), 4, 0);
    c.grid->addWidget(address, 4, 1, 1, 3);

    // The fields in their order on the dialog.
    QWidget* const order[] = {c.files, functions, whole, entry, start, end, address, c.breakpoint,
                              c.watchpoint, c.status, c.count, c.action, c.ok, c.onOff, c.cancel};
    // Links each control to the next, 14 links for the 15 controls. It is needed because the
    // shared controls were created before the function and line fields, and the default tab order
    // follows creation.
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
    const int edited = event != nullptr ? event->number : 0;
    if (event != nullptr) {
        EventEditorFields f = FieldsOfEvent(*event);
        c.showEvent(f);
        set_box_text(c.files, f.file);
        if (!f.function.empty()) {
            set_box_text(functions, f.function);
            auto whole_lines = FunctionLinesFor(f.function, EDIT_WHOLE);
            SetWholeOrEntryChoice(whole_lines && std::to_string(whole_lines->second) == f.end ? EDIT_WHOLE
                                                                                               : EDIT_ON_ENTRY);
        }
        // A line of "0" is shown as an empty field.
        start->setText(QString::fromStdString(f.start == "0" ? "" : f.start));
        end->setText(QString::fromStdString(f.end == "0" ? "" : f.end));
        address->setText(QString::fromStdString(f.address));
    }
    (WholeOrEntryChoice() == EDIT_WHOLE ? whole : entry)->setChecked(true);

    // Captures copies of the widget pointers, so it can be copied into the connections below. It
    // reads the choice from the model, not from the buttons, so the choice must be set before the
    // call. When no lines are found the fields keep what they have.
    auto fill_lines = [=] {
        auto lines = FunctionLinesFor(text_of(functions), WholeOrEntryChoice());
        if (!lines)
            return;
        start->setText(QString::number(lines->first));
        end->setText(QString::number(lines->second));
    };
    // `activated` comes only from a choice by the user. Setting the box from code, as
    // set_box_text() does for an existing event, therefore does not wipe the function and lines.
    QObject::connect(c.files, &QComboBox::activated, [=](int) {
        functions->clear();
        for (const std::string& n : BrowserListFuncs(text_of(c.files)))
            functions->addItem(QString::fromStdString(n));
        functions->setCurrentIndex(-1);
        start->clear();
        end->clear();
    });
    QObject::connect(functions, &QComboBox::activated, [=](int) { fill_lines(); });
    QObject::connect(whole, &QRadioButton::clicked, [=] {
        // Stored first, since fill_lines() reads the choice back.
        SetWholeOrEntryChoice(EDIT_WHOLE);
        fill_lines();
    });
    QObject::connect(entry, &QRadioButton::clicked, [=] {
        SetWholeOrEntryChoice(EDIT_ON_ENTRY);
        fill_lines();
    });
    connect_on_off(c, edited);
    QObject::connect(c.ok, &QPushButton::clicked, [&] {
        if (time) {
            dialog.accept();
            return;
        }
        // Takes the choice from the buttons again, so that the model agrees with what is on screen
        // when the command is built.
        SetWholeOrEntryChoice(whole->isChecked() ? EDIT_WHOLE : EDIT_ON_ENTRY);
        EventEditorFields f;
        c.fillCommon(f);
        f.function = text_of(functions);
        f.address = text_of(address);
        f.start = text_of(start);
        f.end = text_of(end);
        EventEditorCommand built = BuildCodeEventCommand(f);
        // After an error the dialog stays open with its fields untouched, so the user can correct
        // them and press "&Ok" again.
        if (!built.error.empty()) {
            refuse(dialog, built.error);
            return;
        }
        dialog.setProperty("command", QString::fromStdString(built.command));
        ApplyEventEditorCommand(built.command, edited, f.suspended, false);
        dialog.accept();
    });
    return RunFrameDialog(dialog);
}

int run_data_editor(QWidget* owner, const EventRecord* event)
{
    QDialog dialog(owner);
    dialog.setWindowTitle("Data Event Editor");
    EditorControls c = common_controls(dialog, 3);
    // The same pattern with which the variable list is filled on the next line, so box and list
    // agree from the start.
    c.files->setEditText("*.*");
    QComboBox* variables = name_box(&dialog, EDIT_VARIABLE, BrowserListVars("*.*"), false);
    c.grid->addWidget(label("&Variable ", variables), 1, 0);
    c.grid->addWidget(variables, 1, 1, 1, 3);
    auto* kind = new QButtonGroup(&dialog);
    kind->addButton(c.breakpoint);
    kind->addButton(c.watchpoint);
    const char* access[] = {"R&ead", "W&rite", "&Access"};
    for (int i = 0; i < 3; ++i) {
        auto* radio = named(new QRadioButton(access[i], &dialog), 160 + i);
        radio->hide();
    }
    const int edited = event != nullptr ? event->number : 0;
    if (event != nullptr) {
        EventEditorFields f = FieldsOfEvent(*event);
        c.showEvent(f);
        set_box_text(variables, f.variable);
    }
    // Lists the variables of the chosen file anew and leaves none selected, as the first one added
    // would be otherwise.
    QObject::connect(c.files, &QComboBox::activated, [=](int) {
        variables->clear();
        for (const std::string& n : BrowserListVars(text_of(c.files)))
            variables->addItem(QString::fromStdString(n));
        variables->setCurrentIndex(-1);
    });
    connect_on_off(c, edited);
    QObject::connect(c.ok, &QPushButton::clicked, [&] {
        EventEditorFields f;
        c.fillCommon(f);
        // Only a listed variable counts.
        f.variable = variables->findText(variables->currentText()) >= 0 ? text_of(variables) : std::string();
        EventEditorCommand built = BuildDataEventCommand(f);
        // Without a command the dialog stays open. Unlike the code editor it shows no message
        // here.
        if (built.command.empty())
            return;
        dialog.setProperty("command", QString::fromStdString(built.command));
        ApplyEventEditorCommand(built.command, edited, f.suspended, true);
        dialog.accept();
    });
    return RunFrameDialog(dialog);
}

}  // namespace

// The driver stays in force for all later dialogs until it is replaced. An empty function removes
// it.
void SetDialogDriver(std::function<void(QDialog&)> driver) { dialog_driver = std::move(driver); }

int RunFrameDialog(QDialog& dialog)
{
    if (!InteractivePlatform()) {
        // Returns the same value as a cancel, so callers change nothing when the dialog could not
        // be shown.
        if (!dialog_driver)
            return 0;
        // The timer is queued now but fires only once exec() below runs its loop, so the driver
        // meets a running dialog that it can accept or reject. The reference stays valid because
        // exec() does not return before the dialog ends.
        QTimer::singleShot(0, &dialog, [&dialog] { dialog_driver(dialog); });
    }
    return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

int RunEventEditor(QWidget* owner, int command, const EventRecord* event)
{
    const int editor = EventEditorFor(command, event);
    if (editor == 0)
        return 0;
    const int help = DialogHelpContext();
    // DialogHelpContext() gives a reference to shared state. The old value is put back after the
    // dialog, so that an editor opened from another dialog does not leave its own context behind.
    DialogHelpContext() = EventEditorHelpContext(editor);
    const int edited = event != nullptr ? event->number : 0;
    int result = editor == DATA_EVENT_EDITOR ? run_data_editor(owner, event)
                                             : run_code_editor(owner, event, editor == TIME_EVENT_EDITOR);
    DialogHelpContext() = help;
    // "O&n/off" may have switched the edited event before a cancel.
    if (result == 0 && edited != 0) {
        // The event is looked up again by its number, and if it is no longer in the list nothing
        // is refreshed.
        for (const EventRecord& e : Events())
            if (e.number == edited)
                RefreshEventViews(&e);
    }
    return result;
}

void SaveEventListDialog(QWidget* owner, const SourceView& view)
{
    QFileDialog dialog(owner, "Save Breakpoints");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({"Breakpoint Files(*.bkp)", "All Files(*.*)"});
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (RunFrameDialog(dialog) == 0 || dialog.selectedFiles().isEmpty())
        return;
    // The wait cursor covers only the writing. It is set after the dialog has ended, so the user
    // never sees it while choosing a file.
    CursorWait();
    SaveEventList(view, dialog.selectedFiles().front().toStdString());
    CursorStd();
}
