// The selection that the views share when a click opens a popup (the
// clicked word, the symbol, the breakpoint), the command texts of the
// breakpoint, variable and assembler-symbol popups, the texts of the
// rewritten popup items and the symbol Update dialog's write.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct DebuggerSymbol;
struct EventRecord;
struct VariableRecord;

struct PopupSelection {
    std::string text;  // the expression (qualified by scope in a source pane)
    std::string name;  // the bare word
    const DebuggerSymbol* symbol = nullptr;
    const EventRecord* event = nullptr;
    int editingEvent = 0;
    int clickX = 0, clickY = 0;
    std::string file;  // the pane's source file (its #defines and typedefs)
};
PopupSelection& ThePopupSelection();
void ClearPopupSelection();
// A new selection: the text and the bare word (the last word of the text);
// the pane's file is forgotten.
void SelectPopupText(std::string_view text);

// Popup command numbers.
enum PopupCommand {
    BKPT_ON_OFF = 801, BKPT_DELETE = 802, BKPT_EDIT = 803, BKPT_SHOW = 808,
    VAR_EVALUATE = 901, VAR_MONITOR = 902, VAR_INFO = 903, VAR_UPDATE = 906, VAR_DISPLAY = 907,
    VAR_ADDRESS_OF = 908, VAR_ADDRESS_OF_HEX = 910,
    VAR_ACCESS_ANY = 913, VAR_ACCESS_READ = 914, VAR_ACCESS_WRITE = 915, VAR_REAL_TIME = 916,
    SYM_ADDRESS_OF = 920, SYM_EVAL_BYTE = 921, SYM_EVAL_WORD = 922, SYM_EVAL_LONG = 923,
    SYM_UPDATE_BYTE = 924, SYM_UPDATE_WORD = 925, SYM_UPDATE_LONG = 926,
    SYM_SHOW_CODE = 930, SYM_SHOW_DATA = 931, SYM_BREAK = 932, SYM_WATCH = 933,
};

// The command text a breakpoint popup command runs on the event ("break /s
// 3", "break /a 3", "del /e 3"); empty for the others.
std::string BreakpointCommandText(int command, const EventRecord& event);
// Runs a breakpoint popup command on the selection's event; 803 asks the
// window layer's edit dialog (none here: nothing happens).
void RunBreakpointPopupCommand(int command);

// The command text a variable popup command runs on the text: 901 "eval ",
// 902 "monit ", 908/909 "eval &", 910 "eval /x ", 916 "rmonit "; for 913 to
// 915 the `dbreak` argument "/t:a ", "/t:r ", "/t:w ". Empty for the rest.
std::string VariableCommandText(int command, std::string_view text);

// A rewritten popup item: the label, padded as the menu shows it, and the
// text, bounded to the item buffer (1023 characters).
constexpr size_t POPUP_ITEM_CAPACITY = 1023;
std::string PopupItemText(int command, std::string_view text, bool function = false);

// The symbol Update dialog's OK: the field's text must be an unsigned
// number as a whole (decimal, 0x hexadecimal, 0 octal or 0b binary) that
// fits the unit (924 byte, 925 word, 926 long); then it is written at the
// address. An empty field writes nothing and succeeds; a bad text writes
// nothing and fails.
bool SymbolUpdateWrite(int command, uint32_t address, std::string_view field);
// The field's text when the dialog opens: "0x" and the unit's value.
std::string SymbolUpdateFieldText(int command, uint32_t address);

// --- The variable popup ------------------------------------------------
struct PopupItem {
    int command = 0;
    std::string text;
    bool enabled = true;
};
enum class PopupKind { None, Function, Variable, Label };
struct VariablePopupModel {
    PopupKind kind = PopupKind::None;
    std::vector<PopupItem> items;  // in menu order
    bool updatable = false;
};
// Prepares the popup for the selection's text: a C function (Info alone),
// a variable (Evaluate, Monitor, Info, Update greyed unless the value can
// be written, Real Time Monitor only for static and extern variables), or
// a C label. "Can't access " and the name when the word is nothing known.
// A word the evaluator cannot access is offered as a C keyword, a library
// function, a #define or a typedef of the selection's file (the first that
// knows it shows its help) before "Can't access " is reported.
VariablePopupModel PrepareVariablePopup(int modifiers = 0);
// The command a held key runs at once instead of the popup (Shift,
// Ctrl, Ctrl+Shift as MOD_SHIFT/MOD_CTRL bits); 0 for the popup itself.
int VariablePopupKeyCommand(PopupKind kind, int modifiers);
// Runs a variable popup command on the selection and gives the command
// text it ran (empty when none); evaluations show their output in a box.
std::string VariablePopupCommand(int command);
// The command text the last variable popup command ran.
const std::string& LastVariablePopupCommand();
// The Update dialog of a C expression: the value text after the "=" of
// "eval " + text (empty when the output has none), and the command OK runs
// (empty for an empty field: the dialog stays open).
std::string VariableUpdateFieldText(std::string_view text, char format = 0);
std::string VariableUpdateCommandText(std::string_view text, std::string_view field);

// `FindVariableByName`: a variable of the functions active on the main
// core (innermost first), else a file-level variable: of `file` (the
// pane's) when given, else of the innermost function's file, then of any
// source file; `frame` gets the active function's frame (none for a
// file-level hit).
struct FunctionFrame;
struct SourceFileRecord;
const VariableRecord* FindVariableByName(std::string_view name, FunctionFrame** frame = nullptr,
                                         const SourceFileRecord* file = nullptr);
// `VariableLocationText`: where the variable lives (its register, its bit
// address, "0x" and its address), four blanks for an enumeration member.
std::string VariableLocationText(const VariableRecord& variable, FunctionFrame* frame);
// The Info box text of a variable: "at " + location + " " + declaration +
// " (in " + file + ")", bounded to the Info buffer.
constexpr size_t INFO_TEXT_CAPACITY = 319;
std::string VariableInfoBoxText(const VariableRecord& variable, FunctionFrame* frame);

// --- The assembler-symbol popup ------------------------------------------
// The popup's items for the symbol ("Address &of " + its name first).
std::vector<PopupItem> SymbolPopupItems(const DebuggerSymbol& symbol);
// The command a held key runs at once on a symbol: Shift 920, Ctrl 931,
// Ctrl+Shift 930; 0 for the popup.
int SymbolPopupKeyCommand(int modifiers);
// Runs a command on the selection's symbol (920-933; 924-926 take the
// Update dialog's field through `updateField`, none: the dialog was
// cancelled). The box texts: "&name = 0x..." (920), "[name].b = 0x..."
// (921-923). Gives the text shown or run, empty for none.
std::string SymbolPopupCommand(int command, const std::string* updateField = nullptr);
