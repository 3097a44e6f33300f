// The popup menus of the Qt layer: a loaded popup (its rows, renamed and
// greyed by the models) shown as a QMenu with its submenus; the chosen
// item's command runs through the popup handlers, the Update commands
// through their dialogs.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <QPoint>

#include "debugger/ui/model/popup_menus.h"

class QAction;
class QMenu;
class QWidget;

// Builds the menu of the popup: one action per item (its id as data, its
// text and greying), a submenu per nested popup, separators.
void FillPopupMenu(QMenu& menu, const MenuItem& popup);
// Chooses from a built menu instead of the user (null: nothing chosen).
// Installed, it is asked on every platform; without one the menu is shown
// only on a platform with a display.
using PopupPicker = std::function<QAction*(QMenu&)>;
void SetPopupPicker(PopupPicker picker);
// Shows the popup at the global point; the chosen id, or 0.
int TrackPopupMenu(const MenuItem& popup, QWidget* owner, QPoint global);
// The items other parts add to a loaded popup (extensions): the actions of
// `part`, shown after the popup's own items, after a separator, each time
// the popup of that name is tracked. A chosen one is triggered and gives
// no id. A null part takes the name's part away.
void SetPopupMenuPart(std::string_view name, QMenu* part);
// Carries a request out: the command at once, or the popup tracked and its
// choice run. 906 opens the expression's Update dialog (when updatable),
// 924-926 the symbol's. Gives the command text run or the text shown.
std::string RunPopupRequest(const PopupRequest& request, QWidget* owner, QPoint global);
