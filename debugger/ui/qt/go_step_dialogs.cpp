// The go and step dialogs of the Debug menu over their model.
#include <QGridLayout>

#include <algorithm>
#include <optional>

#include "debugger/ui/model/selection_dialogs.h"
#include "debugger/ui/model/small_services.h"
#include "debugger/ui/qt/dialog_controls.h"

namespace {

// Taking the names by value lets the sort leave the caller's vector alone. The order is plain
// std::string order, so "Zed" comes before "abc". Adding to an empty combo box selects its first
// item, hence the reset to index -1 and an empty text: until the user picks or types something,
// the box reads as empty. A refill also drops whatever was typed before.
void fill_sorted(QComboBox* box, std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    box->clear();
    for (const std::string& n : names)
        box->addItem(QString::fromStdString(n));
    box->setCurrentIndex(-1);
    box->setEditText({});
}

QComboBox* name_combo(QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    // Without NoInsert, Enter in the edit field would add the typed text to the list.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumWidth(220);
    return box;
}

}  // namespace

// The command fixes the model's resource, and the resource decides which fields are built. Only
// the controls built here enter controls_, so the other methods have to expect some ids to be
// absent.
GoStepDialogWidget::GoStepDialogWidget(int command, QWidget* parent) : FramedDialog(parent), model_(command)
{
    const GoStepResource resource = model_.resource;
    setWindowTitle(GoStepCaption(resource));
    setObjectName(GoStepResourceName(resource));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 16, 16);

    auto* function = name_combo(this);
    auto* file = name_combo(this);
    controls_[GS_FUNCTION] = function;
    controls_[GS_FILE] = file;
    auto* functionLabel = new QLabel("&Function ", this);
    functionLabel->setBuddy(function);
    auto* fileLabel = new QLabel("Fi&le ", this);
    fileLabel->setBuddy(file);
    grid->addWidget(functionLabel, 0, 0);
    grid->addWidget(function, 0, 1, 1, 3);
    grid->addWidget(fileLabel, 1, 0);
    grid->addWidget(file, 1, 1, 1, 3);

    // An empty kind gives a plain line edit, a set one a FilteredEdit of that class. The label
    // goes into the given column and the edit into the next, so columns 0 and 2 place two pairs
    // side by side on row 2.
    auto add_edit = [this, grid](int id, const char* label, std::optional<EditClass> kind, int row, int column) {
        QLineEdit* edit = kind ? new FilteredEdit(*kind, this) : new QLineEdit(this);
        auto* text = new QLabel(label, this);
        text->setBuddy(edit);
        grid->addWidget(text, row, column);
        grid->addWidget(edit, row, column + 1);
        controls_[id] = edit;
        // A user's change applies the rule between the fields; the texts
        // the rule empties go back to their fields.
        QObject::connect(edit, &QLineEdit::textEdited, this, [this, id, edit] {
            // textEdited reports typing but not setText, so writing the other fields back below
            // does not start this handler again.
            model_.UserEdited(id, edit->text().toStdString());
            for (int other : {GS_LINE, GS_ADDRESS, GS_COUNT})
                if (auto* field = qobject_cast<QLineEdit*>(control(other)); field != nullptr && other != id)
                    if (const std::string* value = model_.Field(other))
                        field->setText(QString::fromStdString(*value));
        });
    };
    if (resource != GoStepResource::StepToFunction)
        add_edit(GS_LINE, "L&ine", EditClass::NumEdit, 2, 0);
    if (resource == GoStepResource::GoEdit)
        add_edit(GS_ADDRESS, "&Address", std::nullopt, 2, 2);
    if (resource == GoStepResource::StepEdit)
        add_edit(GS_COUNT, "Cou&nt", EditClass::NumEdit, 2, 2);
    if (resource != GoStepResource::GoEdit) {
        auto* box = new QCheckBox("Assembler", this);
        // A click on a three-state box steps through the partial state by itself, so the handler
        // below overwrites the result with the model's two-state answer. It listens to clicked,
        // which setCheckState does not emit.
        box->setTristate(true);
        controls_[GS_ASSEMBLER] = box;
        grid->addWidget(box, 3, 1);
        QObject::connect(box, &QCheckBox::clicked, this, [this, box] {
            model_.ToggleAssembler();
            box->setCheckState(model_.assembler ? Qt::Checked : Qt::Unchecked);
        });
    }
    auto* okButton = new QPushButton("&Ok", this);
    auto* cancelButton = new QPushButton("&Cancel", this);
    okButton->setDefault(true);
    controls_[GS_OK] = okButton;
    controls_[GS_CANCEL] = cancelButton;
    grid->addWidget(okButton, 4, 1);
    grid->addWidget(cancelButton, 4, 2);
    QObject::connect(okButton, &QPushButton::clicked, this, [this] { ok(); });
    QObject::connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // The lists: every source file, every function; a file chosen keeps
    // only its functions.
    fill_sorted(file, BrowserListFiles(true));
    // Needs GS_FUNCTION in controls_ already, since fillFunctions looks the box up there.
    fillFunctions({});
    QObject::connect(file, &QComboBox::activated, this, [this, file](int) { fillFunctions(file->currentText()); });
    function->setFocus();
}

// Gives nullptr for an id this variant of the dialog did not build, such as GS_COUNT in the GoEdit
// form.
QWidget* GoStepDialogWidget::control(int id) const
{
    auto found = controls_.find(id);
    return found != controls_.end() ? found->second : nullptr;
}

void GoStepDialogWidget::fillFunctions(const QString& file)
{
    fill_sorted(static_cast<QComboBox*>(control(GS_FUNCTION)), BrowserListFuncs(file.toStdString()));
}

void GoStepDialogWidget::ok()
{
    // The file and function boxes exist in every variant, so they are cast without a check. The
    // edits below may be missing: qobject_cast passes the null on and the model's field stays as
    // it was.
    model_.file = static_cast<QComboBox*>(control(GS_FILE))->currentText().toStdString();
    model_.function = static_cast<QComboBox*>(control(GS_FUNCTION))->currentText().toStdString();
    for (int id : {GS_LINE, GS_ADDRESS, GS_COUNT})
        if (auto* field = qobject_cast<QLineEdit*>(control(id)))
            *model_.Field(id) = field->text().toStdString();
    // A message from the model means the input was refused: the dialog stays open with its texts
    // for correction, and accept() is not reached.
    if (std::optional<std::string> message = model_.Ok()) {
        message_ = *message;
        ShowOwnedErrorBox(*message);
        return;
    }
    accept();
}

// Returns an empty string on cancel, with no command run. The answers are read from the dialog
// while it is still in scope, after exec() has closed it.
std::string RunGoStepDialog(QWidget* owner, int command)
{
    GoStepDialogWidget dialog(command, owner);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    RunGoStepCommand(dialog.answers());
    return LastGoStepCommand();
}
