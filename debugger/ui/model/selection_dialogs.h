// The file, function and symbol selection dialogs as lists: the names
// their combo boxes hold, the shared selection they leave, and what the
// Browse menu does with it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// `BrowserSelection`: the last picked or typed name; at most 1,023
// characters are kept.
constexpr size_t BROWSER_SELECTION_LIMIT = 1023;
std::string& BrowserSelection();
void SetBrowserSelection(std::string_view text);

// The source files (a second record of the same name left out), and "*.*"
// after them with `all` when there is one.
std::vector<std::string> BrowserListFiles(bool all);
// The functions of the file, or of every file (its second records too)
// for an empty name or "*.*"; names beginning with "." left out.
std::vector<std::string> BrowserListFuncs(std::string_view file);
// The file-level variables (typedefs and labels left out).
std::vector<std::string> BrowserListVars(std::string_view file);
// The debugger symbols, "." names left out.
std::vector<std::string> ListDebuggerSymbols();
// The symbol's value as "0x..." or empty when the name is no symbol.
std::string SymbolValueText(std::string_view name);

// The main core's current file and function (the dialogs' "Default").
std::string CurrentFileName();
std::string CurrentFunctionName();

// After the dialogs ended with OK: a browser on the file or the function.
void BrowseSelectedFile();
void BrowseSelectedFunction();

// The Function Browser with Select ("FUNCSELECT") through the window
// layer: true with the picked function's name in `BrowserSelection`.
bool SelectCFunction();

// The "&Symbol" (707) and "&C Function" (708) buttons of the "Data Window
// Address" and register "Update" dialogs: the selection dialog, then the
// name picked and its address (a symbol's value, a function's entry);
// none after Cancel, another button, or a name that gives no address.
constexpr int PICK_SYMBOL_BUTTON = 707;
constexpr int PICK_FUNCTION_BUTTON = 708;
struct AddressPick {
    std::string name;
    uint32_t address = 0;
};
std::optional<AddressPick> PickAddress(int button);
