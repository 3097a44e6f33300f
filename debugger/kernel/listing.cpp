/*
 * Prints target memory as a disassembly listing and runs the one-letter statement that asks for
 * it. The statement's two numbers are read first and then passed to the listing loop, which polls
 * for a stop request before each instruction. A request for console input is answered at once with
 * an empty line.
 */
#include "debugger/kernel/listing.h"

#include <cstdlib>
#include <string>

#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/format.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/services.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/target/disassembler.h"

namespace {

constexpr uint32_t ADDRESS_MASK = 0xFFFFFF;
constexpr int BYTE_COLUMNS = 6;

const char* skip_blanks(const char* at)
{
    while (*at == ' ' || *at == '\t')
        ++at;
    return at;
}

// A number of the statement up to ";", "}" or its end.
const char* read_number(const char* at, uint32_t& value)
{
    size_t length = 0;
    while (at[length] != '\0' && at[length] != ';' && at[length] != '}' && at[length] != ',' && at[length] != ' ' &&
           at[length] != '\t')
        ++length;
    // Cleared first, so a number left out counts as 0; for the end, that selects the counted
    // listing.
    value = 0;
    ParseUnsignedNumber(at, length, value, 1);
    return at + length;
}

}  // namespace

void ListInstructionRange(uint32_t start, uint32_t end)
{
    const bool counted = end == 0;
    int count = LISTING_COUNT;
    uint32_t address = start & ADDRESS_MASK;
    // The listing ends at the top of the 24-bit address space: an end above
    // it would otherwise never be reached.
    while (address <= ADDRESS_MASK && (counted || address < end)) {
        Views().PollStopRequest();
        if (const DebuggerSymbol* s = NameOfAddress(address); s != nullptr && s->value == address) {
            PrintFormatted("    0x%+0nhl %np%p:\n", {6, address, 7, "", s->name.c_str()});
            // A label uses up one of the lines too. If it takes the last one, its instruction is
            // still printed and the count goes from 0 to -1, which is why the test below is "<=
            // 0".
            if (counted)
                --count;
        }
        PrintFormatted("    0x%+0nhl ", {6, address});
        std::string text;
        // Only the size of the result matters here, so its sign is dropped. A length of 0 becomes
        // 1, without which the loop would stay at the same address.
        int length = std::abs(DisassembleInstruction(address, DISASM_TEXT, text));
        if (length == 0)
            length = 1;
        // Short instructions are padded with blanks so that the texts line up.
        for (int i = 0; i < BYTE_COLUMNS; ++i) {
            if (i < length)
                PrintFormatted("%+02hi", {ReadTargetByte(address + static_cast<uint32_t>(i))});
            else
                PrintFormatted("  ", {});
        }
        PrintFormatted(" %p\n", {text.c_str()});
        address += static_cast<uint32_t>(length);
        if (counted && --count <= 0)
            break;
    }
}

void RunMonitorStatement(const char* text)
{
    Views().PollStopRequest();
    const char* at = skip_blanks(text);
    if (*at != 'e')
        return;
    uint32_t start = 0, end = 0;
    at = read_number(skip_blanks(at + 1), start);
    at = skip_blanks(at);
    if (*at == ',')
        ++at;
    read_number(skip_blanks(at), end);
    ListInstructionRange(start, end);
}

size_t ReadInputLine(std::span<char> buffer)
{
    if (buffer.size() >= 2) {
        buffer[0] = '\n';
        buffer[1] = '\0';
    }
    PrintText({"\n"});
    return 1;
}
