// The variable popup of a selected word and the Update dialog of a C
// expression: the popup's items come from the selection model; a chosen
// item, or the key held at the click, runs its command.
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "debugger/kernel/dispatch.h"
#include "debugger/ui/model/frame_ui.h"
#include "debugger/ui/model/selection_popups.h"
#include "debugger/ui/qt/popup_menus_qt.h"
#include "debugger/ui/qt/qt_frame.h"
#include "debugger/ui/qt/selection_popups_qt.h"

namespace {

// Shows the popup of a selected word and a modal dialog that changes the value of an expression.
// The two popup functions pass a request from the selection model to RunPopupRequest at the mouse
// position and return its string. The dialog fills its field through VariableUpdateFieldText, can
// fetch the value again with a letter from this table, and on Ok builds a command for docmd.
constexpr struct {
    int command;
    char letter;
    const char* label;
} format_items[] = {{710, 'c', "&Character"}, {717, 'b', "&Binary"},      {711, 'o', "&Octal"},
                    {712, 'd', "&Decimal"},   {713, 'u', "&Unsigned"},    {714, 'x', "&Hexadecimal"},
                    {715, 's', "&String"}};

}  // namespace

bool RunVariableUpdateDialog(QWidget* owner, const std::string& text)
{
    // exec() below blocks until someone closes the dialog, so without an interactive platform the
    // function leaves before building it.
    if (!InteractivePlatform())
        return false;
    QDialog dialog(owner);
    dialog.setWindowTitle(QString::fromStdString("Update  " + text));
    auto* layout = new QVBoxLayout(&dialog);
    auto* field = new QLineEdit(QString::fromStdString(VariableUpdateFieldText(text)), &dialog);
    layout->addWidget(field);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* ok = buttons->addButton("&Ok", QDialogButtonBox::AcceptRole);
    buttons->addButton("&Cancel", QDialogButtonBox::RejectRole);
    QPushButton* format = buttons->addButton("&Format", QDialogButtonBox::ActionRole);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // The box's accepted signal is not connected, so Ok closes the dialog only through accept()
    // here, after the command has gone out.
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
        const std::string command = VariableUpdateCommandText(text, field->text().toStdString());
        if (command.empty())
            return;  // an empty field keeps the dialog open
        docmd(command.c_str(), 1);
        dialog.accept();
    });
    QObject::connect(format, &QPushButton::clicked, &dialog, [&] {
        QMenu menu(&dialog);
        for (const auto& f : format_items)
            menu.addAction(f.label)->setData(static_cast<int>(f.letter));
        // Choosing "&Binary" brings back 'b' and reads the expression again with that letter. A
        // dismissed menu returns null, and an empty value is dropped, so both keep what the field
        // holds.
        if (QAction* chosen = menu.exec(dialog.mapToGlobal(QPoint(60, 80)))) {
            const std::string value = VariableUpdateFieldText(text, static_cast<char>(chosen->data().toInt()));
            if (!value.empty())
                field->setText(QString::fromStdString(value));
        }
    });
    return dialog.exec() == QDialog::Accepted;
}

std::string ShowVariablePopup(QWidget* owner, int modifiers)
{
    // The word is no argument: QtSourceViews::ShowPopup stores it through SelectPopupText and
    // ThePopupSelection() before this call.
    return RunPopupRequest(PrepareSelectionPopup(modifiers), owner, QCursor::pos());
}

std::string ShowSymbolSelectionPopup(QWidget* owner, const std::string& word, const std::string& file, int modifiers)
{
    return RunPopupRequest(ShowSymbolSelection(word, file, modifiers), owner, QCursor::pos());
}
