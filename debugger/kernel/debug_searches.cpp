/*
 * Answers questions about the loaded program by walking the main debug list from its head or from
 * a given node. Several searches stop at the first suitable node above the wanted address, so they
 * depend on the list being sorted by address; the source line searches compare file names and line
 * numbers instead. The entry point search stands apart: it turns a text, the reset mode or a
 * default symbol into an address, and keeps mode and address for later callers.
 */
#include "debugger/kernel/debug_searches.h"

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/format.h"
#include "debugger/kernel/load_driver.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/number_text.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/services.h"
#include "debugger/kernel/target_memory.h"

namespace {

uint8_t reset_mode = 0;
std::optional<uint32_t> entry_point;

// Node kinds are single bits, so one mask can ask for several kinds at once. A string node is
// refused whatever bits its kind value shares with the mask.
bool in_mask(const DebugNode* n, unsigned mask) { return (n->kind & mask) != 0 && n->kind != DK_STRING; }

// The shared walk of FindNodeAtAddress and FindNodeAtPC.
DebugNode* node_at(uint32_t address, bool withFunctionOnly)
{
    for (DebugNode* n = Tables().mainList; n != nullptr; n = n->next) {
        if (withFunctionOnly && n->function == nullptr)
            continue;
        if (n->address == address) {
            // An end of function may share its address with what follows it. The next node of that
            // address is then the answer, whatever its kind; without one the walk goes on.
            if (n->kind == DK_ENDFN) {
                if (n->next != nullptr && n->next->address == address &&
                    (!withFunctionOnly || n->next->function != nullptr))
                    return n->next;
                continue;
            }
            if (n->kind != DK_TABLE && n->kind != DK_FILE)
                return n;
        } else if (n->address > address && !in_mask(n, MASK_TABLE_ENDFN_FILE)) {
            // A greater address ends the walk only at a node of another kind than table, end of
            // function or file. A file node's address is an offset in the debug section, so it
            // says nothing about how far the program addresses have come.
            break;
        }
    }
    return nullptr;
}

void print_entry(const std::string& detail)
{
    if (!Frame().settings.quiet)
        PrintText({GetMessageText(63), " ", detail, "\n"});
}

}  // namespace

DebugNode* FindNodeAtAddress(uint32_t address) { return node_at(address, false); }

DebugNode* FindNodeAtPC(uint32_t address, int) { return node_at(address, true); }

// With line nodes at 0x100, 0x104, 0x104 and 0x110, address 0x104 gives the first node of 0x104,
// while 0x108 gives the second one, the last not above it. Null when every line or start node lies
// higher.
DebugNode* FindLineNodeAtAddress(uint32_t address)
{
    DebugNode* found = nullptr;
    for (DebugNode* n = Tables().mainList; n != nullptr; n = n->next) {
        if (!in_mask(n, MASK_LINE_START))
            continue;
        if (n->address == address)
            return n;
        if (n->address > address)
            break;
        found = n;
    }
    return found;
}

DebugNode* FindNextLineNode(uint32_t address, bool linesOnly)
{
    unsigned mask = linesOnly ? MASK_LINE_START : MASK_LINE_ENDFN_START;
    for (DebugNode* n = Tables().mainList; n != nullptr; n = n->next)
        if (n->address > address && in_mask(n, mask))
            return n;
    return nullptr;
}

// There is no early return for an exact hit, so among several matching nodes of the same address
// the last in list order wins, unlike FindLineNodeAtAddress.
DebugNode* FindCodeNodeAtOrBelow(uint32_t address)
{
    DebugNode* found = nullptr;
    for (DebugNode* n = Tables().mainList; n != nullptr; n = n->next) {
        if (!in_mask(n, MASK_ENTRY_LINE_START))
            continue;
        if (n->address > address)
            break;
        found = n;
    }
    return found;
}

// Looks forward only, so siblings in front of the node are not seen; callers pass the first node
// of interest. A null node gives null because the loop does not start.
DebugNode* FindSiblingNode(DebugNode* node, uint8_t kind)
{
    DebugNode* found = nullptr;
    for (DebugNode* n = node; n != nullptr && n->address == node->address; n = n->next)
        if (n->kind == kind) {
            found = n;
            if (kind != DK_LINE)
                break;
        }
    return found;
}

DebugNode* FindEntryNodeOfFunction(DebugNode* node)
{
    FunctionRecord* f = node != nullptr ? node->function : nullptr;
    if (f == nullptr || f->startNode == nullptr)
        return nullptr;
    // The walk begins at the function's start node because the entry node may stand in front of
    // the given node, where a forward search from that node would miss it.
    for (DebugNode* n = f->startNode; n != nullptr && n->address <= node->address; n = n->next)
        if (n->kind == DK_ENTRY && n->address == node->address && n->function == f)
            return n;
    return nullptr;
}

DebugNode* FindQuitNodeAtPC(DebugNode* node)
{
    if (node == nullptr)
        return nullptr;
    uint32_t pc = ReadCorePC(0);
    // With the PC exactly on the node only nodes of that address count; otherwise the first quit
    // node from here on that is not above the PC is taken.
    if (pc == node->address)
        return FindSiblingNode(node, DK_QUIT);
    for (DebugNode* n = node; n != nullptr; n = n->next) {
        if (n->address > pc && !in_mask(n, MASK_TABLE_ENDFN_FILE))
            break;
        if (n->kind == DK_QUIT && n->address <= pc)
            return n;
    }
    return nullptr;
}

DebugNode* FindDebugTableNode(const std::string* fileName, const std::string& name)
{
    for (DebugNode* n = Tables().mainList; n != nullptr; n = n->next)
        if (n->kind == DK_TABLE && (fileName == nullptr || n->text == *fileName) && n->functionName == name)
            return n;
    return nullptr;
}

DebugNode* FindLineNode(DebugNode* from, const std::string& fileName, uint32_t line, uint32_t column, bool exact)
{
    for (DebugNode* n = from != nullptr ? from : Tables().mainList; n != nullptr; n = n->next) {
        if (!in_mask(n, MASK_LINE_ENDFN_START) || n->text != fileName)
            continue;
        if (exact) {
            if (n->line == line && n->column == column)
                return n;
        } else if (n->line <= line && (n->endLine == n->line ? line <= n->endLine : line < n->endLine)) {
            return n;
        }
    }
    return nullptr;
}

DebugNode* GetLineMatch(const SourceFileRecord* file, uint32_t line)
{
    if (file == nullptr)
        return nullptr;
    // When the file's first function has a name, only functions whose line range holds the line
    // are searched, and a miss is final. Otherwise the whole main list is compared by file name.
    if (file->functions != nullptr && !file->functions->name.empty()) {
        for (FunctionRecord* f = file->functions; f != nullptr; f = f->next) {
            if (f->name.empty() || line < f->firstLine || line > f->lastLine)
                continue;
            for (DebugNode* n = f->startNode; n != nullptr && n->function == f; n = n->next)
                if (in_mask(n, MASK_LINE_ENDFN_START) && n->line == line)
                    return n;
        }
        return nullptr;
    }
    for (DebugNode* n = Tables().mainList; n != nullptr; n = n->next)
        if (n->line == line && n->text == file->name && in_mask(n, MASK_LINE_ENDFN_START))
            return n;
    return nullptr;
}

bool HasCodeAtLine(const SourceFileRecord* file, uint32_t line) { return GetLineMatch(file, line) != nullptr; }

void ShowLineAddress(uint32_t line, const SourceFileRecord* file)
{
    DebugNode* n = GetLineMatch(file, line);
    if (n == nullptr) {
        PrintError({" No code at that location"});
        return;
    }
    Frame().ShowInformation("Address of", FormatHexAddress(n->address));
}

uint8_t ResetMode() { return reset_mode; }
void SetResetMode(uint8_t mode) { reset_mode = mode; }
void ClearResetMode() { reset_mode = 0; }
std::optional<uint32_t> LoadedEntryPoint() { return entry_point; }
void SetLoadedEntryPoint(std::optional<uint32_t> address) { entry_point = address; }

// Tries the sources in a fixed order: reset vector, number, symbol, default symbols. A given text
// that fits none of them ends the load; without a text the failure is just a warning.
int FindEntryPoint(const std::optional<std::string>& text)
{
    // A text replaces the whole reset mode, so a mode set beforehand counts only when no text is
    // given.
    if (text)
        reset_mode = *text == "reset" ? RESET_AT_VECTOR : 0;
    entry_point.reset();
    if (reset_mode != 0) {
        ResetRegisterCache();
        entry_point = ReadPagedPC();
        print_entry(FormatHexAlt(*entry_point));
        return 1;
    }
    if (text) {
        uint32_t number = 0;
        // The number must use up the whole text; a text with anything left over is looked up as a
        // symbol name instead.
        if (!text->empty() && ParseUnsignedNumber(text->c_str(), text->size(), number, 1) == text->size()) {
            entry_point = number;
            DebuggerSymbol* s = FindSymbolByAddress(number);
            if (s != nullptr && s->value == number && !s->name.empty() && s->name[0] == '_') {
                print_entry(std::string(FormatHexAlt(number)) + " (_" + s->name.substr(1) + ")");
                return 1;
            }
            // A number without a symbol: the PC goes there all the same.
            print_entry(FormatHexAlt(number));
            return 1;
        }
        // Symbols carry a leading underscore, so the text main is searched as _main.
        if (DebuggerSymbol* s = rensym("_" + *text)) {
            entry_point = s->value;
            print_entry(*text + " (" + FormatHexAlt(s->value) + ")");
            return 1;
        }
        PrintError({GetMessageText(64), ": ", *text, "\n"});
        Frame().ExitDebugger(1);
        FailLoad();
        return 0;
    }
    for (const char* name : {"__stext", "__text", ".text"})
        if (DebuggerSymbol* s = rensym(name)) {
            entry_point = s->value;
            print_entry(FormatHexAlt(s->value));
            return 1;
        }
    Frame().ShowWarning("Cannot Find entry Point. Set PC to entry point");
    return 0;
}

std::string QuoteTargetStringN(uint32_t address, uint32_t count)
{
    std::string text = "\"";
    for (uint32_t taken = 0;; ++taken) {
        // The count is tested before the limit of 250, so a count of 250 ends the text without
        // dots. QuoteTargetString passes the greatest count, which leaves the limit or a zero byte
        // to end it.
        if (taken == count)
            break;
        if (taken == 250) {
            text += "...";
            break;
        }
        uint8_t c = ReadTargetByte(address + taken);
        if (c == 0)
            break;
        text += static_cast<char>(c);
    }
    return text + "\"";
}

std::string QuoteTargetString(uint32_t address) { return QuoteTargetStringN(address, 0xFFFFFFFF); }
