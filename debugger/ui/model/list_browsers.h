// The file, function and symbol lists: their marked texts (colour marks and
// links), what a click on a link does, the function activation switch
// rewritten in place, and the plain lists written by Save and Print.
//
// Markup: the byte 1 and a colour code colour the text after it; the byte
// 21 and a kind letter start a link whose text runs to the byte 26. Kinds:
// "F" a file of the file list, "L" a file heading of the function list,
// "E" a function, "S" an activation switch ("on"/"off"), "V" a variable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "debugger/ui/model/list_windows.h"

constexpr char LINK_START = 21;
constexpr char LINK_END = 26;
constexpr int SYMBOLS_BY_VALUE = 671;
constexpr int SYMBOLS_BY_NAME = 672;
// The list window's kind word: which Save and Print the window runs (the
// list windows' LIST_FUNCTIONS and LIST_FILES, or none).
using ListKind = int;
constexpr ListKind LIST_NONE = 0;

// "0x" and the value's lower-case digits, zero-padded to `digits`; a value
// that needs more: "*overflow*(0x" + its digits + ")".
std::string HexPadded(uint32_t value, int digits);

// The texts of the three lists.
std::string FileBrowserText();
// Every file's functions (duplicate file records included), or those of
// the first file of exactly that name; `full`: return types, function links
// and parameters.
std::string FunctionBrowserText(std::string_view file, bool full);
std::string FunctionBrowserTitle(std::string_view file);
// By value (671) or by name (672, "Sorting Symbols" in the status bar's
// right part meanwhile).
std::string SymbolsText(int command);

// The activation switch of a function line: 15 bytes; the rewrite after a
// click: 13 bytes (the line's two trailing blanks stay).
std::string ActivationSwitch(bool active);
std::string ActivationSwitchRewrite(bool active);

// The line's "E" link text up to "(" (marks and link bytes skipped); empty
// when the line has none.
std::string FunctionNameOfLine(std::string_view line);
// The text of the last "L" link in the lines (the file heading above).
std::string LastFileHeading(std::string_view textAbove);
// A click on the "S" link of the line: runs "deact name()" (the switch
// showed "on") or "activ name()"; gives the line with its switch rewritten,
// or the line unchanged when it has no function link or no such function.
std::string ToggleFunctionActivation(std::string_view line, bool wasOn);

// What a click on a link does (link text = kind letter + text).
enum class LinkAction { SourceBrowser, FunctionBrowser, FunctionSource, Switch, Variable, Unknown };
LinkAction BrowserLinkAction(std::string_view link, int keyFlags);
constexpr int LINK_KEY_SHIFT = 4;

// The window layer's side: a list window with a title, a text and a kind.
class ListBrowsersUi {
public:
    virtual ~ListBrowsersUi() = default;
    virtual bool OpenListWindow(std::string_view title, std::string text, ListKind kind, std::string_view file)
    {
        (void)title, (void)text, (void)kind, (void)file;
        return true;
    }
};
void SetListBrowsersUi(ListBrowsersUi* ui);

// Opens the lists ("Can't create window for ..." when the window layer
// cannot).
bool OpenFileBrowser();
bool OpenFunctionBrowser(std::string_view file, bool full);
bool OpenSymbolListWindow(int command);
// Carries a link click out: a source browser, a function list, the
// activation switch (the window gives the clicked line and receives the
// rewritten one), or the popup selection of a variable. Unknown kinds
// report "!!! SELECT " and the link text.
void OpenBrowserSelection(std::string_view link, int keyFlags, std::string_view textAbove, std::string* clickedLine);

// The plain lists of Save and Print.
std::string FileListText();
std::string FunctionListText(bool saved);
// Write them; false after "Can't write " and the name (nothing half
// written is left behind).
bool SaveFileList(const std::string& path);
bool SaveFunctionList(const std::string& path);
// The temporary print file "KIV_TEMP.KIV" (false after "Can't PRINT ").
bool WriteFunctionPrintFile(const std::string& path);
