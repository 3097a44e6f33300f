// The popup menus the views show, as data: for each popup the items of the
// submenu that the views track (id, text, nested submenus), loaded by the
// frame at start-up under the popup's name. Also the routing of a chosen
// item to the handler of its range, and the preparation of the variable and
// symbol popups (items renamed and greyed) before the window layer shows them.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "debugger/ui/model/menu_model.h"

// The rows of a popup (depth 0: the items of the tracked submenu); empty
// for a name the frame does not know.
std::span<const MenuRow> PopupMenuRows(std::string_view name);
// The caption of the tracked submenu ("Assembler Variable", ...); empty for
// an unknown name.
const char* PopupMenuTitle(std::string_view name);

// Runs a popup command on the popup selection: 801-808 on its breakpoint,
// 901-916 on its expression, 920-933 on its assembler symbol, 960-973 on
// its C label. `updateField` is the Update dialog's field for 924-926
// (none: cancelled). Gives the command text run or the text shown, empty
// for none.
std::string RunPopupCommand(int command, const std::string* updateField = nullptr);
// `MonitorSelection` (menu 703): "monit " and the selection's text; the
// command run, empty without a selection.
std::string MonitorSelection();
// What the last RunPopupCommand ran or showed.
const std::string& LastPopupCommandText();

// The C label popup's commands (960-973): the selection's text evaluated
// again stands for the symbol's address and name; nothing when it does not
// evaluate. Gives the text shown or the expression acted on.
std::string LabelPopupCommand(int command);

// What a click on a word asks of the window layer: a loaded popup to
// track (renamed and greyed for the word), or a command to run at once (a
// Shift or Ctrl held), or neither (help was shown instead, or the word is
// nothing the debugger knows).
struct PopupRequest {
    MenuItem* popup = nullptr;
    int command = 0;
};

// A C word (`ShowVariablePopup`) on the selection's text: VARPOPUP with
// its items rewritten for a variable, FUNCPOPUP for a function, LBLPOPUP
// with "Address &of " + the text for a C label. A word the evaluator cannot
// access is tried as a C keyword, a library function, a #define and a
// typedef of the selection's file; failing those, "Can't access " + name.
PopupRequest PrepareSelectionPopup(int modifiers);

// A word of assembler text (`ShowSymbolSelection`): an instruction mnemonic
// or a directive gets its help; a debugger symbol (unless `file` is given
// and the word is an extern variable of it) becomes the selection's symbol
// and gets ASMPOPUP with "Address &of " + its name; other words are C
// words as above.
PopupRequest ShowSymbolSelection(std::string_view word, std::string_view file, int modifiers);
