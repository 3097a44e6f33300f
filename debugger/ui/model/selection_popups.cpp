#include "debugger/ui/model/selection_popups.h"

#include <cctype>

#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/event_commands.h"
#include "debugger/kernel/events.h"
#include "debugger/kernel/format.h"
#include "debugger/kernel/number_text.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/ui/model/memory_windows.h"

namespace {

PopupSelection selection;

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

int unit_of(int command) { return command == SYM_UPDATE_BYTE ? 1 : command == SYM_UPDATE_WORD ? 2 : 4; }

}  // namespace

PopupSelection& ThePopupSelection() { return selection; }

void ClearPopupSelection() { selection = PopupSelection{}; }

void SelectPopupText(std::string_view text)
{
    selection.text = std::string(text);
    size_t start = text.size();
    while (start > 0 && word_char(text[start - 1]))
        --start;
    selection.name = std::string(text.substr(start));
}

std::string BreakpointCommandText(int command, const EventRecord& event)
{
    const std::string number = std::to_string(event.number);
    switch (command) {
    case BKPT_ON_OFF: return (event.enabled != 0 ? "break /s " : "break /a ") + number;
    case BKPT_DELETE: return "del /e " + number;
    default: return {};
    }
}

void BreakpointPopupCommand(int command)
{
    if (selection.event == nullptr)
        return;
    const std::string text = BreakpointCommandText(command, *selection.event);
    if (text.empty())
        return;
    if (command == BKPT_DELETE)
        selection.event = nullptr;
    docmd(text.c_str(), 1);
}

std::string VariableCommandText(int command, std::string_view text)
{
    if (text.empty())
        return {};
    for (const CommandPrefix& p : variable_prefixes)
        if (command >= p.first && command <= p.last)
            return p.prefix + std::string(text);
    return {};
}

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
    bool digits = false;
    for (size_t i = 0; i < used; ++i)
        digits = digits || std::isxdigit(static_cast<unsigned char>(field[i])) != 0;
    if (used == 0 || !digits || end != field.size())
        return false;
    const int unit = unit_of(command);
    if ((unit == 1 && value > 0xFF) || (unit == 2 && value > 0xFFFF))
        return false;
    bool ok = false;
    switch (unit) {
    case 1: ok = WriteTargetByte(address, static_cast<uint8_t>(value)); break;
    case 2: ok = WriteTargetWord(address, static_cast<uint16_t>(value)); break;
    default: ok = WriteTargetLong(address, value); break;
    }
    KivDataMemUpdate(0);
    return ok;
}
