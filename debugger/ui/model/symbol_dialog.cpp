/*
 * Keeps the state of a symbol dialog, while one shared browser selection carries the name in and
 * out. Picking an entry and typing both end in Show, which stores the text there first and then
 * derives the value from what was stored. The free functions run the dialog with its own help
 * number and put the previous one back.
 */
#include "debugger/ui/model/symbol_dialog.h"

#include "debugger/kernel/debugger_symbols.h"
#include "debugger/ui/model/frame_ui.h"
#include "debugger/ui/model/selection_dialogs.h"
#include "debugger/ui/model/small_services.h"

void SymbolDialog::Open(bool selecting)
{
    selecting_ = selecting;
    names_ = ListDebuggerSymbols();
    value_.clear();
    result_ = 0;
}

void SymbolDialog::Show(std::string_view text)
{
    SetBrowserSelection(text);
    value_ = SymbolValueText(BrowserSelection());
}

void SymbolDialog::Choose(int index)
{
    if (index >= 0 && index < static_cast<int>(names_.size()))
        Show(names_[index]);
}

void SymbolDialog::EditText(std::string_view text) { Show(text); }

bool SymbolDialog::Press(int control)
{
    if (control == CLOSE) {
        result_ = 0;
        return true;
    }
    if (control == SELECT && selecting_) {
        // Typed text may name no symbol, so Select ends the dialog only for a name rensym finds.
        if (BrowserSelection().empty() || rensym(BrowserSelection()) == nullptr) {
            ErrorBeep();
            return false;
        }
        result_ = 1;
        return true;
    }
    return false;
}

bool SymbolDialog::Escape()
{
    SetBrowserSelection("");
    result_ = 0;
    return true;
}

namespace {

bool run(bool selecting)
{
    int help = DialogHelpContext();
    DialogHelpContext() = SymbolDialog::HELP_ID;
    bool picked = Ui().RunSymbolDialog(selecting);
    DialogHelpContext() = help;
    return picked;
}

}  // namespace

void ShowSymbolBrowser() { run(false); }

bool SelectDebuggerSymbol()
{
    SetBrowserSelection("");
    return run(true) && !BrowserSelection().empty();
}
