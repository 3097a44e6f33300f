/*
 * Supplies the lists for the file, function and symbol dialogs from the debug tables and the
 * symbol chain, and acts on the name that was picked. The dialogs and their callers communicate
 * through one shared string, `selection`: a dialog leaves the name there, and the browse and pick
 * functions read it afterwards. An empty selection means that nothing was chosen. `PickAddress`
 * joins both halves, running a dialog and then looking the name up to get an address.
 */
#include "debugger/ui/model/selection_dialogs.h"

#include <cstdio>

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/program_lookups.h"
#include "debugger/kernel/run_state.h"
#include "debugger/ui/model/frame_ui.h"
#include "debugger/ui/model/source_panes.h"
#include "debugger/ui/model/symbol_dialog.h"

namespace {

std::string selection;

// An empty name and "*.*" both stand for every file.
bool all_files(std::string_view file) { return file.empty() || file == "*.*"; }

}  // namespace

std::string& BrowserSelection() { return selection; }

void SetBrowserSelection(std::string_view text) { selection = std::string(text.substr(0, BROWSER_SELECTION_LIMIT)); }

std::vector<std::string> BrowserListFiles(bool all)
{
    std::vector<std::string> names;
    for (const SourceFileRecord* f = Tables().files; f != nullptr; f = f->next)
        if ((f->flags & FILE_DUPLICATE) == 0)
            names.push_back(f->name);
    if (all && !names.empty())
        names.emplace_back("*.*");
    return names;
}

std::vector<std::string> BrowserListFuncs(std::string_view file)
{
    std::vector<std::string> names;
    for (const SourceFileRecord* f = Tables().files; f != nullptr; f = f->next) {
        if (!all_files(file) && f->name != file)
            continue;
        // The loop ends at the record without a successor, so the last record of each list is
        // never offered.
        for (const FunctionRecord* fn = f->functions; fn != nullptr && fn->next != nullptr; fn = fn->next)
            if (!fn->name.empty() && fn->name[0] != '.')
                names.push_back(fn->name);
        // A named file stops at its first record; only the all-files case goes on to further
        // records of the same name.
        if (!all_files(file))
            break;
    }
    return names;
}

std::vector<std::string> BrowserListVars(std::string_view file)
{
    std::vector<std::string> names;
    for (const SourceFileRecord* f = Tables().files; f != nullptr; f = f->next) {
        if ((f->flags & FILE_DUPLICATE) != 0 || (!all_files(file) && f->name != file))
            continue;
        // A file without a file-scope record adds nothing. Storage classes from `SC_TTYPE` to
        // `SC_TGLABEL` are passed over, both ends included.
        if (const FunctionRecord* scope = FileScopeRecord(*f))
            for (const VariableRecord& v : scope->variableSpan())
                if (v.storageClass < SC_TTYPE || v.storageClass > SC_TGLABEL)
                    if (!v.name.empty())
                        names.push_back(v.name);
    }
    return names;
}

std::vector<std::string> ListDebuggerSymbols()
{
    std::vector<std::string> names;
    for (const DebuggerSymbol* s = FirstDebuggerSymbol(); s != nullptr; s = s->next)
        if (!s->name.empty() && s->name[0] != '.')
            names.push_back(s->name);
    return names;
}

std::string SymbolValueText(std::string_view name)
{
    const DebuggerSymbol* s = rensym(name);
    if (s == nullptr)
        return {};
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", s->value);
    return text;
}

std::string CurrentFileName()
{
    const DebugNode* node = CurrentPositionNode();
    return node != nullptr ? node->text : std::string();
}

// A position outside any known function gives an empty name, just as having no position does.
std::string CurrentFunctionName()
{
    const DebugNode* node = CurrentPositionNode();
    return node != nullptr && node->function != nullptr ? node->function->name : std::string();
}

void BrowseSelectedFile()
{
    if (!selection.empty())
        OpenSourceBrowser(selection, 0);
}

void BrowseSelectedFunction()
{
    if (!selection.empty())
        OpenSourceBrowserAtFunction(selection, nullptr, 0);
}

bool SelectCFunction()
{
    // Cleared first, so that a name left by an earlier dialog cannot pass for the new pick.
    SetBrowserSelection("");
    return Ui().RunFunctionSelection() && !BrowserSelection().empty();
}

std::optional<AddressPick> PickAddress(int button)
{
    if (button == PICK_SYMBOL_BUTTON) {
        if (!SelectDebuggerSymbol())
            return std::nullopt;
        // The name is looked up again because the selection holds only text; one that matches no
        // symbol gives no address.
        const DebuggerSymbol* symbol = rensym(BrowserSelection());
        if (symbol == nullptr)
            return std::nullopt;
        return AddressPick{BrowserSelection(), symbol->value};
    }
    if (button == PICK_FUNCTION_BUTTON) {
        if (!SelectCFunction())
            return std::nullopt;
        const FunctionRecord* function = FindFunctionByName(BrowserSelection(), nullptr);
        // A function without a start node has no entry address to offer, so it counts as no pick.
        if (function == nullptr || function->startNode == nullptr)
            return std::nullopt;
        return AddressPick{BrowserSelection(), function->startNode->address};
    }
    return std::nullopt;
}
