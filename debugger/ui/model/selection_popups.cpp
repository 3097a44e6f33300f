/*
 * Builds the context menus for breakpoints, variables, functions and debugger symbols, and carries
 * out the chosen items. The shared `selection` must be filled before a menu is prepared or a
 * command runs, since both read the clicked text, event or symbol from it. Variable items mostly
 * become command lines for the kernel, whose output is captured for an information box where one
 * is shown. Symbol items work on the symbol's address directly, reading or writing target memory
 * in the width the command names.
 */
#include "debugger/ui/model/selection_popups.h"

#include <cctype>

#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/monitors.h"
#include "debugger/kernel/event_commands.h"
#include "debugger/kernel/events.h"
#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/expression.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/program_lookups.h"
#include "debugger/kernel/services.h"
#include "debugger/ui/model/frame_ui.h"
#include "debugger/ui/model/output_routing.h"
#include "debugger/ui/model/project_browser.h"
#include "debugger/kernel/format.h"
#include "debugger/kernel/number_text.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/ui/model/memory_windows.h"
#include "debugger/kernel/descriptions.h"
#include "debugger/kernel/frames.h"
#include "debugger/kernel/variable_lookup.h"
#include "debugger/ui/model/monitor_window.h"
#include "debugger/ui/model/small_services.h"
#include "debugger/ui/model/source_files.h"

namespace {

PopupSelection selection;
// Holds the command text of the latest `VariablePopupCommand` call, and is empty when that call
// built none.
std::string last_command;

// The dot counts as part of a word, so "s.field" stays one name, while brackets, stars and arrows
// end it.
bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$' || c == '.'; }

struct ItemLabel {
    int command;
    const char* label;
};
// The labels of the rewritten items; the blanks line the texts up.
constexpr ItemLabel item_labels[] = {
    {VAR_EVALUATE, "&Evaluate...  "},      {VAR_MONITOR, "&Monitor...    "}, {VAR_INFO, "&Info.....     "},
    {VAR_UPDATE, "&Update...     "},       {VAR_DISPLAY, "&Display...    "}, {VAR_REAL_TIME, "Real &Time Monitor "},
    {SYM_ADDRESS_OF, "Address &of "},
};

// Both ends of the range belong to it; the first matching row wins.
struct CommandPrefix {
    int first, last;
    const char* prefix;
};
constexpr CommandPrefix variable_prefixes[] = {
    {VAR_EVALUATE, VAR_EVALUATE, "eval "},   {VAR_MONITOR, VAR_MONITOR, "monit "},
    {VAR_ADDRESS_OF, 909, "eval &"},         {VAR_ADDRESS_OF_HEX, VAR_ADDRESS_OF_HEX, "eval /x "},
    {VAR_ACCESS_ANY, VAR_ACCESS_ANY, "/t:a "}, {VAR_ACCESS_READ, VAR_ACCESS_READ, "/t:r "},
    {VAR_ACCESS_WRITE, VAR_ACCESS_WRITE, "/t:w "}, {VAR_REAL_TIME, VAR_REAL_TIME, "rmonit "},
};

// The output of a command, caught in the general capture area.
std::string captured(const std::string& command)
{
    // The order matters: start the capture, run the command, copy the text, and only then stop.
    // The copy keeps the result independent of the shared area.
    const char* area = WinitFakeIo();
    docmd(command.c_str(), 1);
    std::string out = area != nullptr ? std::string(area) : std::string();
    WinStopFakeIo();
    return out;
}

// Class and type are filled whenever a block came back, even with an error, because the popup
// tells a known but failing variable from an unknown word by them.
struct Evaluation {
    bool ok = false;
    int error = 0;
    uint8_t storageClass = 0;
    uint32_t type = 0;
};

Evaluation evaluate(const std::string& text)
{
    Evaluation e;
    const char* cursor = text.c_str();
    ValueBlock* block = xexpr(&cursor, &e.error, 0);
    if (block != nullptr) {
        e.storageClass = block->storageClass;
        e.type = block->type;
    }
    // Success needs both a block and a zero error code; either one alone is not enough.
    e.ok = block != nullptr && e.error == 0;
    xfree(block);
    return e;
}

constexpr int ERROR_NOT_ACCESSIBLE = 54;
// Types from this value upwards are not offered for updating.
constexpr uint32_t TYPE_ARRAY_FLOOR = 0xC0000000;
constexpr uint32_t TYPE_STRUCT = 72, TYPE_UNION = 73;

// Every command other than the byte and word updates counts as four bytes wide.
int unit_of(int command) { return command == SYM_UPDATE_BYTE ? 1 : command == SYM_UPDATE_WORD ? 2 : 4; }

}  // namespace

PopupSelection& ThePopupSelection() { return selection; }

void ClearPopupSelection() { selection = PopupSelection{}; }

// The name is the run of word characters at the end of the text: "*p->count" gives "count", and
// "x[3]" gives an empty name because of the closing bracket. The file is cleared, so a caller that
// knows it must set it after this call. The event and the symbol are left as they were.
void SelectPopupText(std::string_view text)
{
    selection.text = std::string(text);
    size_t start = text.size();
    while (start > 0 && word_char(text[start - 1]))
        --start;
    selection.name = std::string(text.substr(start));
    selection.file.clear();
}

// The command depends on the event's present state: an enabled event 3 gives "break /s 3", a
// disabled one "break /a 3".
std::string BreakpointCommandText(int command, const EventRecord& event)
{
    const std::string number = std::to_string(event.number);
    switch (command) {
    case BKPT_ON_OFF: return (event.enabled != 0 ? "break /s " : "break /a ") + number;
    case BKPT_DELETE: return "del /e " + number;
    default: return {};
    }
}

void RunBreakpointPopupCommand(int command)
{
    if (selection.event == nullptr)
        return;
    const std::string text = BreakpointCommandText(command, *selection.event);
    if (text.empty())
        return;
    // The pointer is dropped before the delete command runs, so the selection does not go on
    // pointing at a deleted event. The text was built earlier because it needs the event's number.
    if (command == BKPT_DELETE)
        selection.event = nullptr;
    docmd(text.c_str(), 1);
}

// Joins the prefix of the command's row to the text: `VAR_EVALUATE` with "count" gives "eval
// count". Empty text or a command without a row gives an empty string.
std::string VariableCommandText(int command, std::string_view text)
{
    if (text.empty())
        return {};
    for (const CommandPrefix& p : variable_prefixes)
        if (command >= p.first && command <= p.last)
            return p.prefix + std::string(text);
    return {};
}

// A command without a label shows the text alone. The length limit applies to the finished item,
// so a long expression loses its end, including the "()" of a function.
std::string PopupItemText(int command, std::string_view text, bool function)
{
    std::string out;
    for (const ItemLabel& l : item_labels)
        if (l.command == command)
            out = l.label;
    out += text;
    if (function)
        out += "()";
    if (out.size() > POPUP_ITEM_CAPACITY)
        out.resize(POPUP_ITEM_CAPACITY);
    return out;
}

// Shows the present memory content in the width of the update command, as the starting value of
// the field.
std::string SymbolUpdateFieldText(int command, uint32_t address)
{
    uint32_t value = 0;
    switch (unit_of(command)) {
    case 1: value = ReadTargetByte(address); break;
    case 2: value = ReadTargetWord(address); break;
    default: value = ReadTargetLong(address); break;
    }
    return FormatHexAddress(value);
}

// An empty field counts as success but writes nothing. Otherwise the text must be one number, with
// only blanks or tabs after it, that fits the width of the command.
bool SymbolUpdateWrite(int command, uint32_t address, std::string_view field)
{
    if (field.empty())
        return true;
    // The whole text must be the number: "abc" or "12x" writes nothing.
    uint32_t value = 0;
    const size_t used = ParseUnsignedNumber(field.data(), field.size(), value, 1);
    size_t end = used;
    while (end < field.size() && (field[end] == ' ' || field[end] == '\t'))
        ++end;
    // Requires at least one hex digit in the part the parser accepted, so a sign or other lead-in
    // alone is no number.
    bool digits = false;
    for (size_t i = 0; i < used; ++i)
        digits = digits || std::isxdigit(static_cast<unsigned char>(field[i])) != 0;
    if (used == 0 || !digits || end != field.size())
        return false;
    const int unit = unit_of(command);
    // Too large a value is refused rather than cut: 0x100 for a byte writes nothing. A long needs
    // no test, since the value has 32 bits itself.
    if ((unit == 1 && value > 0xFF) || (unit == 2 && value > 0xFFFF))
        return false;
    bool ok = false;
    switch (unit) {
    case 1: ok = WriteTargetByte(address, static_cast<uint8_t>(value)); break;
    case 2: ok = WriteTargetWord(address, static_cast<uint16_t>(value)); break;
    default: ok = WriteTargetLong(address, value); break;
    }
    // Runs after a failed write too; the result of the write is still what the caller gets.
    KivDataMemUpdate(0);
    return ok;
}

// Tries the meanings of the selected text in a fixed order: function, then expression, then help
// word. The kind stays at its default and the items stay empty when there is nothing to pop up.
VariablePopupModel PrepareVariablePopup(int modifiers)
{
    VariablePopupModel m;
    const std::string& text = selection.text;
    if (text.empty())
        return m;
    // A function name is settled before any evaluation and gets the Info item only.
    const FunctionRecord* function = FindFunctionByName(text, nullptr);
    if (function != nullptr) {
        m.kind = PopupKind::Function;
        m.items.push_back({VAR_INFO, PopupItemText(VAR_INFO, text, true), true});
        return m;
    }
    const Evaluation e = evaluate(text);
    // Either the "not accessible" error or a failure that left neither class nor type means an
    // unknown word. Other errors still lead to a popup, with Update disabled.
    if (e.error == ERROR_NOT_ACCESSIBLE || (!e.ok && e.storageClass == 0 && e.type == 0)) {
        // Perhaps a word of the language, of its library or of the file.
        const std::string& name = selection.name;
        const SourceFileRecord* file = selection.file.empty() ? nullptr : FindSourceFile(selection.file);
        // The tests stop at the first one that answers, so at most one help is shown; the error is
        // printed only when all of them fail. Defines and typedefs need a known file.
        if (ShowKeywordHelp(name, true) != 0 || ShowLibraryFunctionHelp(name, true, modifiers) != 0 ||
            (file != nullptr && (FindDefine(file, name, true).has_value() || FindTypedef(file, name, true))))
            return m;
        PrintError({"Can't access ", selection.name});
        return m;
    }
    // Labels get their own kind and no items from here.
    if (e.storageClass == SC_TLABEL || e.storageClass == SC_TGLABEL) {
        m.kind = PopupKind::Label;
        return m;
    }
    m.kind = PopupKind::Variable;
    // Only a cleanly evaluated single value can be updated; arrays, structures and unions are
    // ruled out by type.
    m.updatable = e.ok && e.storageClass != 0 && e.type < TYPE_ARRAY_FLOOR && e.type != TYPE_STRUCT &&
                  e.type != TYPE_UNION;
    // Real-time monitors take a variable by name, not an expression.
    bool named = !selection.name.empty();
    for (char c : selection.name)
        named = named && word_char(c);
    // The text must end in the name and the variable must have a fixed storage class. With "x[3]"
    // the name is empty, so the real-time item is disabled.
    const bool fixed = named && selection.name.size() <= text.size() &&
                       selection.name == text.substr(text.size() - selection.name.size()) &&
                       (e.storageClass == SC_FIX || e.storageClass == SC_FIXEXT);
    // Items that do not fit are disabled, not left out, so the menu keeps its five rows.
    m.items.push_back({VAR_INFO, PopupItemText(VAR_INFO, text), true});
    m.items.push_back({VAR_EVALUATE, PopupItemText(VAR_EVALUATE, text), true});
    m.items.push_back({VAR_MONITOR, PopupItemText(VAR_MONITOR, text), true});
    m.items.push_back({VAR_UPDATE, PopupItemText(VAR_UPDATE, text), m.updatable});
    m.items.push_back({VAR_REAL_TIME, PopupItemText(VAR_REAL_TIME, text), fixed});
    return m;
}

// Lets a click with Shift or Ctrl held choose an item directly; 0 means that neither key was down.
// Both keys are tested first, since each single-key case would match as well. Kinds other than
// Function share the variable's choices.
int VariablePopupKeyCommand(PopupKind kind, int modifiers)
{
    const bool shift = (modifiers & MOD_SHIFT) != 0, ctrl = (modifiers & MOD_CTRL) != 0;
    if (!shift && !ctrl)
        return 0;
    if (kind == PopupKind::Function)
        return shift && ctrl ? 904 : ctrl ? VAR_INFO : VAR_DISPLAY;
    return shift && ctrl ? VAR_UPDATE : ctrl ? VAR_MONITOR : VAR_EVALUATE;
}

const std::string& LastVariablePopupCommand() { return last_command; }

// Returns the command text that was run, or an empty string for Info and for unknown commands. The
// text is a copy, so it keeps its value even if a command run here changes the selection.
std::string VariablePopupCommand(int command)
{
    const std::string text = selection.text;
    last_command.clear();
    if (text.empty())
        return {};
    const std::string run = VariableCommandText(command, text);
    last_command = run;
    switch (command) {
    case VAR_EVALUATE:
    case 908:
    case 909:
    case VAR_ADDRESS_OF_HEX: {
        // The box appears only if the command printed something; the command text is returned
        // either way.
        const std::string out = captured(run);
        if (!out.empty())
            Frame().ShowInformation(command == VAR_EVALUATE ? "Evaluate: " + text : "Address of: " + text, out);
        return run;
    }
    case VAR_ACCESS_ANY:
    case VAR_ACCESS_READ:
    // These texts hold only the options and the expression, such as "/t:w count", and so go
    // straight to the breakpoint handler instead of `docmd`.
    case VAR_ACCESS_WRITE: HandleDbreakCommand(run.c_str(), 1); return run;
    case VAR_MONITOR:
    case VAR_REAL_TIME: docmd(run.c_str(), 1); return run;
    case VAR_INFO: {
        if (const FunctionRecord* f = FindFunctionByName(text, nullptr)) {
            Frame().ShowInformation("Info", FunctionInfoText(*f));
            return {};
        }
        // The lookup compares plain names, so leading stars are dropped: "**p" looks for "p".
        std::string_view bare = selection.name;
        while (!bare.empty() && bare.front() == '*')
            bare.remove_prefix(1);
        FunctionFrame* frame = nullptr;
        const SourceFileRecord* file = selection.file.empty() ? nullptr : FindSourceFile(selection.file);
        if (const VariableRecord* v = FindVariableByName(bare, &frame, file))
            Frame().ShowInformation("Info", VariableInfoBoxText(*v, frame));
        return {};
    }
    default: return {};
    }
}

// Locals come before globals: the frames of core 0 from the innermost outwards, then those of core
// 1, then the file-scope variables. A caller's local therefore hides a global of the same name.
// `frame` is set only for a variable found in a frame and is null otherwise, which later tells the
// location code how to find its place.
const VariableRecord* FindVariableByName(std::string_view name, FunctionFrame** frame, const SourceFileRecord* file)
{
    if (frame != nullptr)
        *frame = nullptr;
    if (name.empty())
        return nullptr;
    const std::string wanted(name);
    for (int core = 0; core < 2; ++core)
        for (FunctionFrame* f = InnermostFrame(core); f != nullptr; f = f->next)
            if (f->function != nullptr)
                if (const VariableRecord* v = FindFunctionVariable(f->function, wanted)) {
                    if (frame != nullptr)
                        *frame = f;
                    return v;
                }
    // A static hides those of the same name in other modules, as in C.
    if (file == nullptr)
        if (const FunctionFrame* f = InnermostFrame(0); f != nullptr && f->function != nullptr)
            file = f->function->file;
    // The order of the files decides between statics of the same name: the first match ends the
    // search. Without a given file, the one of the innermost function on core 0 leads.
    for (const SourceFileRecord* f : FilesInScopeOrder(file))
        if (const FunctionRecord* scope = FileScopeRecord(*f))
            for (const VariableRecord& v : scope->variableSpan())
                if (v.name == wanted)
                    return &v;
    return nullptr;
}

// Chooses the form of the location by storage class: blanks, a register name, a bit address or a
// hex address. The register test comes before the bit test, so a bit held in a register shows the
// register.
std::string VariableLocationText(const VariableRecord& v, FunctionFrame* frame)
{
    const uint8_t sc = v.storageClass;
    if (sc == 12)
        return "    ";
    const bool framed = frame != nullptr && frame->ready != 0;
    // Some classes depend on the frame: class 5 is in a register only with a ready frame, classes
    // 15 and 7 only without one. So class 7 with a ready frame goes on to the address forms below.
    const bool in_register = sc == 22 || sc == 20 || sc == 4 || sc == 23 || sc == 24 || (sc == 5 && framed) ||
                             ((sc == 15 || sc == 7) && !framed);
    if (in_register)
        return ResultRegisterName(v.type);
    // The first descriptor word serves as the bit number, or 0 when there are no words.
    if (v.type == 1)
        return FormatBitAddress(v.value, v.descriptor.words.empty() ? 0 : static_cast<int>(v.descriptor.words[0]));
    // For fixed classes the record's value is the address itself, so no frame is needed.
    if (sc == SC_FIX || sc == SC_FIXEXT)
        return FormatHexAlt(v.value);
    return FormatHexAlt(GetVariableAddress(v, frame));
}

// The file name is added last, so it is the first thing lost when the text exceeds the capacity.
std::string VariableInfoBoxText(const VariableRecord& v, FunctionFrame* frame)
{
    std::string text = "at " + VariableLocationText(v, frame) + " " + DescribeVariable(v);
    const FunctionRecord* owner = v.owner;
    if (owner != nullptr && owner->file != nullptr)
        text += " (in " + owner->file->name + ")";
    if (text.size() > INFO_TEXT_CAPACITY)
        text.resize(INFO_TEXT_CAPACITY);
    return text;
}

// Runs an eval command and keeps what follows the first equals sign: output of "count = 5" and a
// line feed gives " 5", with its leading blank. A format letter x makes the command "eval /x
// count", and 0 leaves the switch out. Output without an equals sign gives an empty field.
std::string VariableUpdateFieldText(std::string_view text, char format)
{
    std::string command = "eval ";
    if (format != 0) {
        command += '/';
        command += format;
        command += ' ';
    }
    const std::string out = captured(command + std::string(text));
    const size_t equals = out.find('=');
    if (equals == std::string::npos)
        return {};
    std::string value = out.substr(equals + 1);
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
        value.pop_back();
    return value;
}

// "count" and "5" give "updat count=5"; an empty field gives no command, so nothing is changed.
std::string VariableUpdateCommandText(std::string_view text, std::string_view field)
{
    if (field.empty())
        return {};
    return "updat " + std::string(text) + "=" + std::string(field);
}

// Only the first label carries the symbol's name. Commands 927 to 929 are the byte, word and long
// monitors, in that order.
std::vector<PopupItem> SymbolPopupItems(const DebuggerSymbol& symbol)
{
    return {{SYM_ADDRESS_OF, PopupItemText(SYM_ADDRESS_OF, symbol.name), true},
            {SYM_EVAL_BYTE, "&Evaluate as &Byte", true},
            {SYM_EVAL_WORD, "&Evaluate as &Word", true},
            {SYM_EVAL_LONG, "&Evaluate as &Long", true},
            {927, "&Monitor as &Byte", true},
            {928, "&Monitor as &Word", true},
            {929, "&Monitor as &Long", true},
            {SYM_UPDATE_BYTE, "&Update as &Byte", true},
            {SYM_UPDATE_WORD, "&Update as &Word", true},
            {SYM_UPDATE_LONG, "&Update as &Long", true},
            {SYM_BREAK, "Set &Breakpoint", true},
            {SYM_WATCH, "Set &Watchpoint", true},
            {SYM_SHOW_CODE, "Show &Code", true},
            {SYM_SHOW_DATA, "Show &Data", true}};
}

// Both keys together must be tested first, as Ctrl alone would match them too; 0 means that no key
// was held.
int SymbolPopupKeyCommand(int modifiers)
{
    const bool shift = (modifiers & MOD_SHIFT) != 0, ctrl = (modifiers & MOD_CTRL) != 0;
    return shift && ctrl ? SYM_SHOW_CODE : ctrl ? SYM_SHOW_DATA : shift ? SYM_ADDRESS_OF : 0;
}

// Gives back the text shown, the field written or the symbol's name, and an empty string when
// nothing was done. `updateField` matters to the Update commands only and may be null otherwise.
std::string SymbolPopupCommand(int command, const std::string* updateField)
{
    const DebuggerSymbol* symbol = selection.symbol;
    if (symbol == nullptr)
        return {};
    const std::string& name = symbol->name;
    const uint32_t value = symbol->value;
    const std::string hex = FormatToString("0x%hl", {static_cast<unsigned>(value)});
    switch (command) {
    case SYM_ADDRESS_OF: {
        const std::string text = "&" + name + " = " + hex;
        Frame().ShowInformation("Address of: " + name, text);
        return text;
    }
    case SYM_EVAL_BYTE:
    case SYM_EVAL_WORD:
    case SYM_EVAL_LONG: {
        // The symbol's value serves as the address, and the command picks how many bytes are read
        // there.
        const uint32_t v = command == SYM_EVAL_BYTE   ? ReadTargetByte(value)
                           : command == SYM_EVAL_WORD ? ReadTargetWord(value)
                                                      : ReadTargetLong(value);
        const char unit = command == SYM_EVAL_BYTE ? 'b' : command == SYM_EVAL_WORD ? 'w' : 'l';
        const std::string text = "[" + name + "]." + unit + " = " + FormatToString("0x%hl", {static_cast<unsigned>(v)});
        Frame().ShowInformation("Evaluate " + name, text);
        return text;
    }
    case SYM_UPDATE_BYTE:
    case SYM_UPDATE_WORD:
    case SYM_UPDATE_LONG:
        // A missing or refused field returns an empty string, and so does an empty one.
        if (updateField != nullptr && SymbolUpdateWrite(command, value, *updateField))
            return *updateField;
        return {};
    case 927:
    case 928:
    // The command number is passed along, since it alone tells byte, word and long apart.
    case 929: AddMemoryMonitor(name, value, command); return name;
    // The code window is opened at the symbol's address, whereas the data window is given the name
    // to work from.
    case SYM_SHOW_CODE: OpenMemoryWindow(MEMORY_TYPE_CODE, 16, 0, 0, 0, value, name, 0); return name;
    case SYM_SHOW_DATA: OpenMemoryWindowFromDialog(MEMORY_TYPE_DATA, name); return name;
    case SYM_BREAK:
    case SYM_WATCH:
        // Breakpoint and watchpoint differ in a single argument, 1 for the watchpoint and 0 for
        // the breakpoint.
        AddSymbolEvent("", *symbol, 1, 1, command == SYM_WATCH ? 1 : 0, 1);
        return name;
    default: return {};
    }
}
