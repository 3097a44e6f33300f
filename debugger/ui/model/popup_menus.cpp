/*
 * Keeps the popup menus as constant row tables found by name, and turns a click on a word into
 * either a loaded popup to track or a command to run at once. ShowSymbolSelection sorts the word
 * into help, assembler symbol or C word and records it in the shared popup selection, and
 * PrepareSelectionPopup rewrites the menu items for a C word. RunPopupCommand later reads that
 * same selection, so it must still describe the clicked item when the command arrives. Commands
 * are routed by number range, and the text of the latest run is kept for LastPopupCommandText.
 */
#include "debugger/ui/model/popup_menus.h"

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/events.h"
#include "debugger/kernel/expression.h"
#include "debugger/kernel/format.h"
#include "debugger/kernel/monitors.h"
#include "debugger/kernel/program_lookups.h"
#include "debugger/kernel/services.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/ui/model/asm_keywords.h"
#include "debugger/ui/model/event_edit_hook.h"
#include "debugger/ui/model/frame_ui.h"
#include "debugger/ui/model/memory_windows.h"
#include "debugger/ui/model/selection_popups.h"
#include "debugger/ui/model/small_services.h"
#include "debugger/ui/model/source_panes.h"

namespace {

constexpr uint8_t P = MENU_POPUP;

// Depth 1 rows belong to the nearest MENU_POPUP row above them, so row order is the menu's
// structure: here Character to String nest under Format, and Update is back at depth 0.
constexpr MenuRow data_rows[] = {
    {0, "&Format", 0, P},    {1, "&Character", 344, 0}, {1, "&Binary", 352, 0},      {1, "&Octal", 345, 0},
    {1, "&Decimal", 346, 0}, {1, "&Unsigned", 347, 0},  {1, "&Hexadecimal", 348, 0}, {1, "&String", 349, 0},
    {0, "&Update", 350, 0},
};
// The two "Address of" rows carry different commands: 341 at the top level, 343 inside Format.
constexpr MenuRow monitor_rows[] = {
    {0, "&Address of", 341, 0},   {0, "&Delete", 342, 0},   {0, "&Format", 0, P},
    {1, "&Address of", 343, 0},   {1, "&Character", 344, 0}, {1, "&Binary", 352, 0},
    {1, "&Octal", 345, 0},        {1, "&Decimal", 346, 0},  {1, "&Unsigned", 347, 0},
    {1, "&Hexadecimal", 348, 0},  {1, "&String", 349, 0},   {0, "&Update", 350, 0},
    {0, "Delete &All", 353, 0},
};
constexpr MenuRow breakpoint_rows[] = {
    {0, "&On/Off", 801, 0}, {0, "&Delete", 802, 0}, {0, "&Edit", 803, 0}, {0, "&Show", 808, 0}};
constexpr MenuRow register_breakpoint_rows[] = {{0, "&On/Off", 801, 0}, {0, "&Delete", 802, 0}, {0, "&Edit", 803, 0}};
constexpr MenuRow line_rows[] = {{0, "&Set Breakpoint", 804, 0}, {0, "&On/Off", 801, 0}, {0, "&Delete", 802, 0},
                                 {0, "&Edit", 803, 0},           {0, "Address &of", 820, 0}};
constexpr MenuRow function_rows[] = {{0, "&Info", 903, 0}};
constexpr MenuRow format_rows[] = {{0, "&Character", 710, 0}, {0, "&Binary", 717, 0},      {0, "&Octal", 711, 0},
                                   {0, "&Decimal", 712, 0},   {0, "&Unsigned", 713, 0},    {0, "&Hexadecimal", 714, 0},
                                   {0, "&String", 715, 0}};
constexpr MenuRow short_format_rows[] = {{0, "&Character", 710, 0}, {0, "&Binary", 717, 0},   {0, "&Octal", 711, 0},
                                         {0, "&Decimal", 712, 0},   {0, "&Unsigned", 713, 0}, {0, "&Hexadecimal", 714, 0}};
constexpr MenuRow variable_rows[] = {{0, "&Info", 903, 0},   {0, "&Evaluate", 901, 0},          {0, "&Monitor", 902, 0},
                                     {0, "&Update", 906, 0}, {0, "Real &Time Monitor", 916, 0}};
// Byte, Word and Long recur under three submenus, so only the number tells the action: 921-923
// evaluate, 927-929 monitor, 924-926 update.
constexpr MenuRow symbol_rows[] = {
    {0, "Address &of", 920, 0},     {0, "&Evaluate as...", 0, P}, {1, "&Byte", 921, 0},        {1, "&Word", 922, 0},
    {1, "&Long", 923, 0},           {0, "&Monitor as...", 0, P},  {1, "&Byte", 927, 0},        {1, "&Word", 928, 0},
    {1, "&Long", 929, 0},           {0, "&Update as...", 0, P},   {1, "&Byte", 924, 0},        {1, "&Word", 925, 0},
    {1, "&Long", 926, 0},           {0, "Set &Breakpoint", 932, 0}, {0, "Set &Watchpoint", 933, 0},
    {0, "Show &Code", 930, 0},      {0, "Show &Data", 931, 0},
};
// Each number is 40 above the assembler symbol popup's number for the same action, which
// LabelPopupCommand relies on when it adds a monitor. There is no Update submenu, so 964-966 have
// no row.
constexpr MenuRow label_rows[] = {
    {0, "Address &of", 960, 0},     {0, "&Evaluate as...", 0, P}, {1, "&Byte", 961, 0},   {1, "&Word", 962, 0},
    {1, "&Long", 963, 0},           {0, "&Monitor as...", 0, P},  {1, "&Byte", 967, 0},   {1, "&Word", 968, 0},
    {1, "&Long", 969, 0},           {0, "Set &Breakpoint", 972, 0}, {0, "Set &Watchpoint", 973, 0},
    {0, "Show &Code", 970, 0},      {0, "Show &Data", 971, 0},
};

// Ties a popup's name to its caption and rows. The span only refers to the row arrays above, which
// are constants and outlive it.
struct PopupTable {
    const char* name;
    const char* title;
    std::span<const MenuRow> rows;
};
// DATAPOPUP and GDATAPOPUP share one row table, so a change to data_rows changes both.
constexpr PopupTable tables[] = {
    {"DATAPOPUP", "Data", data_rows},
    {"GDATAPOPUP", "Data", data_rows},
    {"MONPOPUP", "Monitors", monitor_rows},
    {"RBKPTPOPUP", "Breakpoints", register_breakpoint_rows},
    {"BKPTPOPUP", "Breakpoints", breakpoint_rows},
    {"CLINEPOPUP", "Breakpoints", line_rows},
    {"FUNCPOPUP", "Function", function_rows},
    {"FMTPOPUP", "&Format", format_rows},
    {"MINFMTPOPUP", "&Format", short_format_rows},
    {"VARPOPUP", "Variable", variable_rows},
    {"ASMPOPUP", "Assembler Variable", symbol_rows},
    {"LBLPOPUP", "Label Variable", label_rows},
};

// Exact, case-sensitive match on the name; null when no table has it, which both public lookups
// turn into an empty result.
const PopupTable* table_of(std::string_view name)
{
    for (const PopupTable& t : tables)
        if (name == t.name)
            return &t;
    return nullptr;
}

// Depth-first search for a command item. An entry with a submenu is searched but never returned
// itself, so its own id cannot be mistaken for a command. Null when the popup is null or the id is
// not in it.
MenuItem* item_of(MenuItem* popup, int id)
{
    if (popup == nullptr)
        return nullptr;
    for (auto& item : popup->items) {
        if (item->popup) {
            if (MenuItem* inner = item_of(item.get(), id))
                return inner;
        } else if (item->id == id) {
            return item.get();
        }
    }
    return nullptr;
}

void set_item(MenuItem* popup, int id, const std::string& text, bool enabled)
{
    MenuItem* item = item_of(popup, id);
    SetMenuText(item, text);
    EnableMenuPosition(item, enabled);
}

// The label's address and expression text, evaluated again (flag 1).
bool evaluate_label(uint32_t& address, std::string& text)
{
    const std::string& source = ThePopupSelection().text;
    if (source.empty())
        return false;
    const char* cursor = source.c_str();
    int error = 0;
    ValueBlock* block = xexpr(&cursor, &error, 1);
    const bool ok = block != nullptr && error == 0;
    // Address and text are copied out here because xfree below gives up the block. A block without
    // text of its own falls back to the selection's text, so a successful evaluation always yields
    // a name.
    if (ok) {
        address = block->address;
        text = block->text.empty() ? source : block->text;
    }
    xfree(block);
    return ok;
}

std::string hex(uint32_t value) { return FormatToString("0x%hl", {static_cast<unsigned>(value)}); }

}  // namespace

std::span<const MenuRow> PopupMenuRows(std::string_view name)
{
    const PopupTable* t = table_of(name);
    return t != nullptr ? t->rows : std::span<const MenuRow>();
}

const char* PopupMenuTitle(std::string_view name)
{
    const PopupTable* t = table_of(name);
    return t != nullptr ? t->title : "";
}

// The range test comes first, so a foreign command costs no evaluation. Numbers inside the range
// without a case, such as 964, are evaluated and then give an empty text through the default.
std::string LabelPopupCommand(int command)
{
    uint32_t address = 0;
    std::string name;
    if (command < 960 || command > 973 || !evaluate_label(address, name))
        return {};
    switch (command) {
    case 960: {
        const std::string text = "&" + name + " = " + hex(address);
        Frame().ShowInformation("Address of: " + name, text);
        return text;
    }
    // The command picks both the read width and the unit letter: 962 on a label named buf reads a
    // word and shows "[buf].w = " followed by the value in hex.
    case 961:
    case 962:
    case 963: {
        const uint32_t v = command == 961   ? ReadTargetByte(address)
                           : command == 962 ? ReadTargetWord(address)
                                            : ReadTargetLong(address);
        const char unit = command == 961 ? 'b' : command == 962 ? 'w' : 'l';
        const std::string text = "[" + name + "]." + unit + " = " + hex(v);
        Frame().ShowInformation("Evaluate " + name, text);
        return text;
    }
    // Subtracting 40 maps the label command to the assembler popup's monitor command of the same
    // width: 967 becomes 927 (byte), 969 becomes 929 (long).
    case 967:
    case 968:
    case 969: AddMemoryMonitor(name, address, command - 40); return name;
    case 970: OpenMemoryWindow(MEMORY_TYPE_CODE, 16, 0, 0, 0, address, name, 0); return name;
    case 971: OpenMemoryWindowFromDialog(MEMORY_TYPE_DATA, name); return name;
    // The event needs the whole value block, but evaluate_label has already released its own, so
    // the selection is evaluated a second time. The two commands differ only in the fifth
    // argument, which is 1 for Set Watchpoint (973) and 0 for Set Breakpoint (972).
    case 972:
    case 973: {
        const char* cursor = ThePopupSelection().text.c_str();
        int error = 0;
        ValueBlock* block = xexpr(&cursor, &error, 1);
        if (block != nullptr && error == 0)
            AddLabelEvent("", *block, 1, 1, command == 973 ? 1 : 0, 1);
        xfree(block);
        return name;
    }
    default: return {};
    }
}

namespace {
// Written only by RunPopupCommand. A run that yields nothing stores an empty text, so an older
// command's text does not linger. MonitorSelection leaves it alone.
std::string last_popup_text;
std::string run_popup_command(int command, const std::string* updateField);
}  // namespace

const std::string& LastPopupCommandText() { return last_popup_text; }

std::string MonitorSelection()
{
    const std::string command = VariableCommandText(VAR_MONITOR, ThePopupSelection().text);
    if (!command.empty())
        docmd(command.c_str(), 1);
    return command;
}

std::string RunPopupCommand(int command, const std::string* updateField)
{
    last_popup_text = run_popup_command(command, updateField);
    return last_popup_text;
}

namespace {

// Routes by number range. The breakpoint range needs an event in the selection and does nothing
// without one; a number outside the four ranges gives an empty text.
std::string run_popup_command(int command, const std::string* updateField)
{
    PopupSelection& s = ThePopupSelection();
    if (command >= 801 && command <= 808) {
        if (s.event == nullptr)
            return {};
        // editingEvent is raised only for the duration of EditEvent and must be lowered again
        // before returning. Editing runs no command text, so the result is empty.
        if (command == BKPT_EDIT) {
            s.editingEvent = 1;
            EditEvent(*s.event);
            s.editingEvent = 0;
            return {};
        }
        if (command == BKPT_SHOW) {
            // Only a line or function event has a place in a source file.
            if (s.event->kind != 't' || s.event->file == nullptr)
                return {};
            const std::string file = s.event->file->name;
            OpenSourceBrowser(file, static_cast<int>(s.event->firstLine));
            RefreshEventViews(s.event);
            return file;
        }
        // The text is built from the event before the command runs, because the command may be
        // Delete (802), after which the event can no longer be relied on to describe it.
        const std::string text = BreakpointCommandText(command, *s.event);
        RunBreakpointPopupCommand(command);
        return text;
    }
    if (command >= 901 && command <= 916)
        return VariablePopupCommand(command);
    // Only the assembler symbol commands receive the Update field; the variable and label handlers
    // are called without it.
    if (command >= 920 && command <= 933)
        return SymbolPopupCommand(command, updateField);
    if (command >= 960 && command <= 973)
        return LabelPopupCommand(command);
    return {};
}

}  // namespace

// Gives a popup or a command, never both. A label returns early, before the key command is looked
// up, so held keys have no effect on this function's answer for it; functions and variables go on
// to have their items rewritten.
PopupRequest PrepareSelectionPopup(int modifiers)
{
    PopupRequest r;
    const VariablePopupModel m = PrepareVariablePopup(modifiers);
    PopupSelection& s = ThePopupSelection();
    switch (m.kind) {
    case PopupKind::None: return r;
    case PopupKind::Label:
        ShowLabelPopup(s.text);
        r.popup = PopupMenu("LBLPOPUP");
        return r;
    case PopupKind::Function:
        r.popup = PopupMenu("FUNCPOPUP");
        break;
    case PopupKind::Variable:
        r.popup = PopupMenu("VARPOPUP");
        break;
    }
    // Evaluate, Monitor and Update stay grey while the target runs.
    const bool running = Frame().windows.running;
    // The target running can only grey an item, never enable one the model disabled: an enabled
    // Evaluate turns grey while running, and an enabled Info stays available.
    for (const PopupItem& item : m.items) {
        const bool waits = item.command == VAR_EVALUATE || item.command == VAR_MONITOR || item.command == VAR_UPDATE;
        set_item(r.popup, item.command, item.text, item.enabled && !(running && waits));
    }
    // A key command replaces the popup. The items have been rewritten by then, but clearing the
    // pointer keeps the caller from tracking the menu as well.
    r.command = VariablePopupKeyCommand(m.kind, modifiers);
    if (r.command != 0)
        r.popup = nullptr;
    return r;
}

// The order of the tests decides what a word means: instruction mnemonic, directive, extern
// variable of the given file, debugger symbol, and last a C word. An earlier match hides later
// ones, so a label spelled like a mnemonic gets help instead of a popup.
PopupRequest ShowSymbolSelection(std::string_view word, std::string_view file, int modifiers)
{
    PopupRequest r;
    if (word.empty())
        return r;
    // The directive lookup runs only when the mnemonic lookup found nothing. When either one
    // answers, the empty request tells the caller there is nothing left to do.
    if (FindInstructionMnemonic(word, nullptr, 1) != 0 || ShowAsmDirectiveHelp(word, nullptr, 1) != 0)
        return r;
    PopupSelection& s = ThePopupSelection();
    // An extern variable of the file takes the C path even if a debugger symbol has the same name,
    // so rensym is not asked in that case. Without a file this test is skipped.
    const bool extern_of_file =
        !file.empty() && FindFileScopeVariable(std::string(word), std::string(file), SC_FIXEXT) != nullptr;
    const DebuggerSymbol* symbol = extern_of_file ? nullptr : rensym(word);
    if (symbol == nullptr) {
        SelectPopupText(word);
        s.file = std::string(file);
        return PrepareSelectionPopup(modifiers);
    }
    // The symbol goes into the selection before the keys are examined, because a command returned
    // at once works on the selection just as one chosen from the popup does.
    s.symbol = symbol;
    r.command = SymbolPopupKeyCommand(modifiers);
    if (r.command == 0) {
        ShowAsmPopup(symbol->name);
        r.popup = PopupMenu("ASMPOPUP");
    }
    return r;
}
