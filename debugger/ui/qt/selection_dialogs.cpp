// The File Browser and Function Browser dialogs: combo boxes of the
// program's files and functions over the dialogs' models; the Browse menu
// opens a browser on the pick.
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>

#include "debugger/ui/model/selection_dialogs.h"
#include "debugger/ui/model/small_services.h"
#include "debugger/ui/model/source_browser_dialog.h"
#include "debugger/ui/qt/file_function_dialogs_qt.h"
#include "debugger/ui/qt/frame_dialogs_qt.h"
#include "debugger/ui/qt/qt_frame.h"

namespace {

// Lets the user pick a source file or a function from editable combo boxes and then opens a
// browser on the pick. The dialog classes hold no choice of their own: each user action goes to a
// model, and sync() copies the model's lists, entries and texts back into the boxes under a
// syncing_ flag that silences their handlers. The Run functions set the browser selection, run a
// dialog modally and read the selection afterwards to decide whether something was picked.
QComboBox* make_combo(const char* id)
{
    auto* box = new QComboBox;
    box->setObjectName(id);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumWidth(260);
    return box;
}

// The combo box shows the names, the entry and the edit text.
void show_in(QComboBox* box, const std::vector<std::string>& names, int current, const std::string& text)
{
    // The list is refilled only when its count or a name differs, so a sync after a mere change of
    // entry leaves the items in place.
    bool same = box->count() == static_cast<int>(names.size());
    for (int i = 0; same && i < box->count(); ++i)
        same = box->itemText(i).toStdString() == names[static_cast<size_t>(i)];
    if (!same) {
        box->clear();
        for (const std::string& n : names)
            box->addItem(QString::fromStdString(n));
    }
    // The index goes first because setting it on an editable box also replaces the edit text. Text
    // that differs from the entry, such as a partly typed name, is then put back.
    box->setCurrentIndex(current);
    if (box->currentText().toStdString() != text)
        box->setEditText(QString::fromStdString(text));
}

void select_edit(QComboBox* box)
{
    // lineEdit() is null for a box that is not editable.
    if (box->lineEdit() != nullptr)
        box->lineEdit()->selectAll();
    box->setFocus();
}

void paint_frames(QWidget* w)
{
    QPainter p(w);
    const QRect r = w->rect();
    // QRect's right and bottom are the last pixel inside. For a widget 100 pixels wide, right() is
    // 99, so the raised frame spans x 3 to 95 and the sunken one 7 to 90.
    Draw3DFrame(p, QRect(QPoint(r.left() + 3, r.top() + 3), QPoint(r.right() - 4, r.bottom() - 4)), true);
    Draw3DFrame(p, QRect(QPoint(r.left() + 7, r.top() + 7), QPoint(r.right() - 9, r.bottom() - 9)), false);
}

// Creates a push button and enters it in controls under its id, where the dialogs look it up to
// connect it. It has no parent until a layout takes it. Auto-default is off so that a focused
// button does not take over Enter from the one marked default.
QPushButton* button(const char* text, int id, std::map<int, QWidget*>& controls)
{
    auto* b = new QPushButton(text);
    b->setObjectName(QString::number(id));
    b->setAutoDefault(false);
    controls[id] = b;
    return b;
}

// A double-click on an entry of the combo box's list.
template <typename F>
void on_double_click(QComboBox* box, QObject* owner, F action)
{
    // Bound to the list view the box has now; a view set later would not be connected. The owner
    // as context drops the connection when the owner goes.
    QObject::connect(box->view(), &QAbstractItemView::doubleClicked, owner,
                     [action](const QModelIndex& index) { action(index.row()); });
}

template <typename Dialog>
bool run_with_help(Dialog& dialog, int help)
{
    DialogHelpScope scope(help);
    // An accepted dialog alone is not enough: the browser selection must also be filled, since the
    // callers act on it next.
    return RunFrameDialog(dialog) == 1 && !BrowserSelection().empty();
}

}  // namespace

// --- File Browser --------------------------------------------------------

FileBrowserWindow::FileBrowserWindow(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("File Browser");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 16, 16);
    auto* label = new QLabel("&File ");
    label->setObjectName("605");
    grid->addWidget(label, 0, 0);
    files_ = make_combo("610");
    label->setBuddy(files_);
    controls_[FileDialog::FILE] = files_;
    grid->addWidget(files_, 0, 1, 1, 3);
    QPushButton* ok = button("Ok", FileDialog::OK, controls_);
    ok->setDefault(true);
    grid->addWidget(ok, 1, 1);
    grid->addWidget(button("Cancel", FileDialog::CANCEL, controls_), 1, 2);
    grid->addWidget(button("Default", FileDialog::DEFAULT, controls_), 1, 3);
    // The id is captured by value, because the loop variable is gone by the time a button is
    // clicked.
    for (int id : {FileDialog::OK, FileDialog::CANCEL, FileDialog::DEFAULT})
        QObject::connect(static_cast<QPushButton*>(controls_[id]), &QPushButton::clicked, this, [this, id] { press(id); });
    // The model is opened and shown before the handlers are connected, so the first fill does not
    // come back as user input.
    model_.Open();
    sync();
    select_edit(files_);
    QObject::connect(files_, &QComboBox::activated, this, [this](int index) {
        if (syncing_)
            return;
        model_.Choose(index);
        sync();
    });
    // Each keystroke goes to the model without a sync, which leaves the text and cursor alone
    // while the user types.
    QObject::connect(files_, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (!syncing_)
            model_.EditText(text.toStdString());
    });
    on_double_click(files_, this, [this](int row) {
        // The model decides whether the row ends the dialog; if not, it stays open.
        if (model_.DoubleClick(row))
            done(model_.result());
    });
}

QWidget* FileBrowserWindow::control(int id) const
{
    auto found = controls_.find(id);
    return found != controls_.end() ? found->second : nullptr;
}

// Copies the model into the box. The flag is needed because clear, setCurrentIndex and setEditText
// emit editTextChanged, which would otherwise write intermediate texts back into the model.
void FileBrowserWindow::sync()
{
    syncing_ = true;
    show_in(files_, model_.files(), model_.current(), model_.text());
    syncing_ = false;
}

void FileBrowserWindow::press(int id)
{
    // The boxes are synced even when the press ends the dialog, and done() comes last with the
    // model's result as the dialog code.
    const bool ends = model_.Press(id);
    sync();
    if (id == FileDialog::DEFAULT)
        select_edit(files_);
    if (ends)
        done(model_.result());
}

void FileBrowserWindow::keyPressEvent(QKeyEvent* event)
{
    // Caught before QDialog, whose own Escape handling would reject the dialog without telling the
    // model.
    if (event->key() == Qt::Key_Escape) {
        model_.Escape();
        done(model_.result());
        return;
    }
    QDialog::keyPressEvent(event);
}

void FileBrowserWindow::paintEvent(QPaintEvent*) { paint_frames(this); }

// --- Function Browser ----------------------------------------------------

FunctionBrowserWindow::FunctionBrowserWindow(QWidget* parent, bool selecting) : QDialog(parent)
{
    setWindowTitle("Function Browser");
    // The model learns the mode before anything is built; the same flag then picks the buttons:
    // Select and Cancel, or Ok, Cancel and Default.
    model_.Open(selecting);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 16, 16);
    auto* function_label = new QLabel("Function ");
    function_label->setObjectName("606");
    grid->addWidget(function_label, 0, 0);
    functions_ = make_combo("611");
    controls_[FunctionDialog::FUNCTION] = functions_;
    grid->addWidget(functions_, 0, 1, 1, 3);
    auto* file_label = new QLabel("File ");
    file_label->setObjectName("605");
    grid->addWidget(file_label, 1, 0);
    files_ = make_combo("610");
    controls_[FunctionDialog::FILE] = files_;
    grid->addWidget(files_, 1, 1, 1, 3);
    int column = 1;
    if (selecting) {
        QPushButton* select = button("&Select", FunctionDialog::SELECT, controls_);
        select->setDefault(true);
        grid->addWidget(select, 2, column++);
        grid->addWidget(button("&Cancel", FunctionDialog::CANCEL, controls_), 2, column++);
    } else {
        QPushButton* ok = button("Ok", FunctionDialog::OK, controls_);
        ok->setDefault(true);
        grid->addWidget(ok, 2, column++);
        grid->addWidget(button("Cancel", FunctionDialog::CANCEL, controls_), 2, column++);
        grid->addWidget(button("Default", FunctionDialog::DEFAULT, controls_), 2, column++);
    }
    // The list covers the buttons of both modes. control() returns null for an id this mode did
    // not create, and using controls_[id] here instead would insert null entries.
    for (int id : {FunctionDialog::OK, FunctionDialog::CANCEL, FunctionDialog::DEFAULT, FunctionDialog::SELECT})
        if (auto* b = static_cast<QPushButton*>(control(id)))
            QObject::connect(b, &QPushButton::clicked, this, [this, id] { press(id); });
    sync();
    // With no function text the focus is left where Qt puts it.
    if (!model_.functionText().empty())
        select_edit(functions_);
    QObject::connect(files_, &QComboBox::activated, this, [this](int index) {
        if (syncing_)
            return;
        // The sync that follows refreshes both boxes, so the function list shows what the model
        // holds for the new file.
        model_.ChooseFile(index);
        sync();
    });
    QObject::connect(functions_, &QComboBox::activated, this, [this](int index) {
        if (syncing_)
            return;
        model_.ChooseFunction(index);
        sync();
    });
    // Both edit fields feed the same model call, told apart by the control id.
    QObject::connect(files_, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (!syncing_)
            model_.EditText(FunctionDialog::FILE, text.toStdString());
    });
    QObject::connect(functions_, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (!syncing_)
            model_.EditText(FunctionDialog::FUNCTION, text.toStdString());
    });
    on_double_click(functions_, this, [this](int row) {
        if (model_.DoubleClickFunction(row))
            done(model_.result());
    });
}

QWidget* FunctionBrowserWindow::control(int id) const
{
    auto found = controls_.find(id);
    return found != controls_.end() ? found->second : nullptr;
}

void FunctionBrowserWindow::sync()
{
    // One flag guards both boxes, so it must stay set until the second is filled.
    syncing_ = true;
    show_in(files_, model_.files(), model_.currentFile(), model_.fileText());
    show_in(functions_, model_.functions(), model_.currentFunction(), model_.functionText());
    syncing_ = false;
}

void FunctionBrowserWindow::press(int id)
{
    const bool ends = model_.Press(id);
    sync();
    // After Default the function text is selected, ready to be typed over.
    if (id == FunctionDialog::DEFAULT)
        select_edit(functions_);
    if (ends)
        done(model_.result());
}

void FunctionBrowserWindow::keyPressEvent(QKeyEvent* event)
{
    // As in the file dialog, the model must see Escape before the dialog closes with its result.
    if (event->key() == Qt::Key_Escape) {
        model_.Escape();
        done(model_.result());
        return;
    }
    QDialog::keyPressEvent(event);
}

void FunctionBrowserWindow::paintEvent(QPaintEvent*) { paint_frames(this); }

// --- Running them --------------------------------------------------------

bool RunFileSelectionDialog(QWidget* owner)
{
    // Must come before the dialog runs: run_with_help judges by the selection afterwards, and one
    // left by an earlier run must not count as a new pick.
    SetBrowserSelection("");
    FileBrowserWindow dialog(owner);
    return run_with_help(dialog, FileDialog::HELP_ID);
}

bool RunFunctionSelectionDialog(QWidget* owner, bool selecting)
{
    SetBrowserSelection("");
    FunctionBrowserWindow dialog(owner, selecting);
    return run_with_help(dialog, FunctionDialog::HELP_ID);
}

// The Browse menu's File (620) and Function (622): a browser on the pick.
bool RunFileBrowserDialog(QWidget* owner)
{
    // A cancelled dialog returns here, so the browser opens only on a pick made in this run.
    if (!RunFileSelectionDialog(owner))
        return false;
    BrowseSelectedFile();
    return true;
}

bool RunFunctionBrowserDialog(QWidget* owner)
{
    // False asks for the browsing form of the dialog, with Ok, Cancel and Default.
    if (!RunFunctionSelectionDialog(owner, false))
        return false;
    BrowseSelectedFunction();
    return true;
}

void RunSourceBrowserDialog(QWidget* owner)
{
    // Without an interactive platform nobody could answer the file dialog, so nothing is opened.
    if (!InteractivePlatform())
        return;
    const QString chosen = QFileDialog::getOpenFileName(owner, SOURCE_BROWSER_TITLE,
                                                        QString::fromStdString(SourceBrowserName()),
                                                        SOURCE_BROWSER_FILTER);
    // Cancelling the file dialog gives an empty name.
    if (!chosen.isEmpty())
        OpenChosenSourceFile(chosen.toStdString());
}
