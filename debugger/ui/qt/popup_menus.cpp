// The loaded popups as QMenus, and their commands run.
#include <QAction>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>

#include <string>
#include <utility>
#include <vector>

#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/services.h"
#include "debugger/ui/model/frame_ui.h"
#include "debugger/ui/model/selection_popups.h"
#include "debugger/ui/qt/popup_menus_qt.h"
#include "debugger/ui/qt/qt_frame.h"
#include "debugger/ui/qt/selection_popups_qt.h"

namespace {

// Shows the popups of the menu model as QMenus and runs what is chosen. RunPopupRequest takes a
// command given directly or gets one from TrackPopupMenu, then sends the Update commands to their
// dialogs and the others to RunPopupCommand. Zero means no command throughout. The picker and the
// added parts are shared by later calls, so they stay in force until replaced or removed.
PopupPicker picker;
// The parts other parts add to the loaded popups, by popup name.
std::vector<std::pair<std::string, QPointer<QMenu>>> popup_parts;

// Searches nested popups as well. An id that is not found, or a null popup, counts as not greyed.
bool greyed_in(const MenuItem* popup, int id)
{
    if (popup == nullptr)
        return false;
    for (const auto& item : popup->items) {
        if (item->popup && greyed_in(item.get(), id))
            return true;
        if (!item->popup && item->id == id)
            return item->greyed;
    }
    return false;
}

// The symbol Update dialog: "Update  " + name, the unit's value in the
// field; OK writes a whole number that fits (an empty field writes nothing).
std::string update_symbol(QWidget* owner, int command)
{
    const DebuggerSymbol* symbol = ThePopupSelection().symbol;
    if (symbol == nullptr || !InteractivePlatform())
        return {};
    bool ok = false;
    const QString text = QInputDialog::getText(owner, QString::fromStdString("Update  " + symbol->name), {},
                                               QLineEdit::Normal,
                                               QString::fromStdString(SymbolUpdateFieldText(command, symbol->value)),
                                               &ok);
    if (!ok)
        return {};
    const std::string field = text.toStdString();
    const std::string done = SymbolPopupCommand(command, &field);
    // No result for a filled field means that the text was refused, which the status line reports;
    // an empty field stays silent.
    if (done.empty() && !field.empty())
        Frame().LeftStatus("Not a number: " + field);
    return done;
}

}  // namespace

void FillPopupMenu(QMenu& menu, const MenuItem& popup)
{
    for (const auto& item : popup.items) {
        if (item->separator) {
            menu.addSeparator();
        } else if (item->popup) {
            QMenu* sub = menu.addMenu(QString::fromStdString(item->text));
            sub->setEnabled(!item->greyed);
            // Nested popups are built by the same function, to whatever depth the model has.
            FillPopupMenu(*sub, *item);
        } else {
            QAction* a = menu.addAction(QString::fromStdString(item->text));
            a->setData(item->id);
            a->setEnabled(!item->greyed);
        }
    }
}

void SetPopupPicker(PopupPicker p) { picker = std::move(p); }

void SetPopupMenuPart(std::string_view name, QMenu* part)
{
    // The old part is dropped first, so a name has at most one part.
    std::erase_if(popup_parts, [&](const auto& p) { return p.first == name; });
    if (part != nullptr)
        popup_parts.emplace_back(std::string(name), part);
}

int TrackPopupMenu(const MenuItem& popup, QWidget* owner, QPoint global)
{
    QMenu menu(owner);
    FillPopupMenu(menu, popup);
    QList<QAction*> added;
    for (const auto& [name, part] : popup_parts) {
        // The popup is matched by address, so a part appears only on the loaded popup itself, not
        // on a copy. A part whose menu has been destroyed reads as null and is passed over.
        if (part == nullptr || part->actions().isEmpty() || PopupMenu(name) != &popup)
            continue;
        menu.addSeparator();
        added += part->actions();
        // addActions does not take ownership: the actions still belong to the part and outlive
        // this local menu.
        menu.addActions(part->actions());
    }
    QAction* chosen = nullptr;
    if (picker)
        chosen = picker(menu);
    else if (InteractivePlatform())
        chosen = menu.exec(global);
    // A picker can return a greyed action, which the user could not choose, so that counts as no
    // choice.
    if (chosen == nullptr || !chosen->isEnabled())
        return 0;
    if (added.contains(chosen)) {
        // The menu triggered it when the user chose it.
        if (picker)
            chosen->trigger();
        return 0;
    }
    return chosen->data().toInt();
}

std::string RunPopupRequest(const PopupRequest& request, QWidget* owner, QPoint global)
{
    int command = request.command;
    // A command already in the request skips the menu.
    if (command == 0 && request.popup != nullptr)
        command = TrackPopupMenu(*request.popup, owner, global);
    if (command == 0)
        return {};
    if (command == VAR_UPDATE) {
        // A held key runs Update only on what the popup would enable.
        if (greyed_in(PopupMenu("VARPOPUP"), VAR_UPDATE))
            return {};
        RunVariableUpdateDialog(owner, ThePopupSelection().text);
        return {};
    }
    // The test takes in the whole range of ids from byte to long; update_symbol uses the id to
    // pick the unit.
    if (command >= SYM_UPDATE_BYTE && command <= SYM_UPDATE_LONG)
        return update_symbol(owner, command);
    return RunPopupCommand(command);
}
