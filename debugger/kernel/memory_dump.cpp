/*
 * Prints target memory as text lines and fills ranges of it unit by unit. The dump and the
 * verification of a fill both read through read_unit, and both loops ask stopped before each step
 * so that Escape can end a long range. Each splits the global mark off the start address, counts
 * in 24 bits and puts the mark back for every access. Neither checks its range: MemoryRangeFits is
 * the separate test for that.
 */
#include "debugger/kernel/memory_dump.h"

#include <random>
#include <string>

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/format.h"
#include "debugger/kernel/global_addresses.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/number_text.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/services.h"
#include "debugger/kernel/target_memory.h"

namespace {

// The last paged address, and the last global address of the HCS12X's map.
constexpr uint32_t PAGED_ADDRESS_LIMIT = 0xFFFFFF;
constexpr uint32_t GLOBAL_ADDRESS_LIMIT = 0x7FFFFF;

uint32_t read_unit(uint32_t address, int unitSize)
{
    switch (unitSize) {
    case 1: return ReadTargetByte(address);
    case 2: return ReadTargetWord(address);
    default: return ReadTargetLong(address);
    }
}

// The text of one unit, zero-padded to the digits of its size and radix.
std::string unit_text(uint32_t value, int unitSize, int radix)
{
    // Index into the width tables: 0, 1 or 2 for units of 1, 2 or 4 bytes, so a word in
    // hexadecimal takes 4 digits.
    const int k = unitSize == 1 ? 0 : unitSize == 2 ? 1 : 2;
    static const int binary[] = {8, 16, 32}, octal[] = {3, 6, 12}, decimal[] = {3, 5, 12}, hexadecimal[] = {2, 4, 8};
    switch (radix) {
    case DUMP_BINARY: return FormatToString("%+0nzl", {binary[k], value});
    case DUMP_OCTAL: return FormatToString("%+0nol", {octal[k], value});
    case DUMP_DECIMAL:
        // Only 4-byte units show a sign. The minus takes one column of the width, so 0xFFFFFFFF
        // prints as a minus and 1 padded to 11 places, 12 in all like a positive value.
        if (unitSize == 4 && static_cast<int32_t>(value) < 0)
            return FormatToString("-%+0nl", {decimal[k] - 1, -static_cast<int32_t>(value)});
        return FormatToString("%+0nl", {decimal[k], value});
    default: return FormatToString("%+0nhl", {hexadecimal[k], value});
    }
}

// The pseudo-random values of random fills: seeded once, differently for
// every run of the kernel.
std::minstd_rand& generator()
{
    static std::minstd_rand g(std::random_device{}());
    return g;
}

// Long ranges end early when the user presses Escape.
bool stopped(uint32_t step)
{
    // The request is polled on steps 255, 511 and so on, so a range of fewer than 256 steps never
    // polls.
    if (step % 256 != 255)
        return false;
    Views().PollStopRequest();
    return StopRequested();
}

}  // namespace

bool MemoryRangeFits(uint32_t from, uint32_t to)
{
    if (to < from)
        return false;
    // A marked start needs a marked end too, and the 23-bit limit applies with the mark removed.
    if (IsGlobalAddress(from))
        return Tables().globalAddresses && IsGlobalAddress(to) && (to & ~GLOBAL_ADDRESS) <= GLOBAL_ADDRESS_LIMIT;
    return to <= PAGED_ADDRESS_LIMIT;
}

void PrintMemoryDump(uint32_t from, uint32_t to, int unitSize, int radix, bool ascii)
{
    if (unitSize != 1 && unitSize != 2 && unitSize != 4)
        unitSize = 1;
    // A global address of far data keeps its mark for the reads; the
    // lines show its 24 bits.
    const uint32_t mark = from & GLOBAL_ADDRESS;
    from &= 0xFFFFFF;
    to &= 0xFFFFFF;
    uint32_t step = 0;
    // Whole lines are printed, so bytes past the end can show: 0x1000 to 0x1010 gives two lines,
    // the second running to 0x101F.
    for (uint32_t line_address = from; line_address <= to && line_address >= from && !stopped(step++);
         line_address += 16) {
        std::string line = FormatToString("%+06hl ", {line_address});
        const uint32_t a = line_address | mark;
        const MemoryReadWindow& w = TheMemoryReadWindow();
        if (!IsInMemoryReadWindow(w.valid, a, 8) || !IsInMemoryReadWindow(w.valid, a + 4, 8)) {
            uint32_t count = to - line_address + 1;
            FillMemoryReadWindow(a, count == 0 || count > MEMORY_WINDOW_FILL ? MEMORY_WINDOW_FILL : count);
        }
        uint8_t bytes[16];
        for (uint32_t i = 0; i < 16; ++i)
            bytes[i] = ReadTargetByte(a + i);
        for (int i = 0; i < 16; i += unitSize)
            line += unit_text(read_unit(a + static_cast<uint32_t>(i), unitSize), unitSize, radix) + " ";
        if (ascii)
            for (uint8_t b : bytes) {
                // The top bit is dropped first, so 0xC1 shows as A.
                char c = static_cast<char>(b & 0x7F);
                line += c < 32 || c == 127 ? '.' : c;
            }
        line += "\n";
        PrintText({line});
        if (line_address + 16 < line_address)
            break;
    }
}

bool FillMemoryRange(uint32_t from, uint32_t to, int unitSize, bool verify, uint32_t value, bool random)
{
    if (unitSize != 1 && unitSize != 2 && unitSize != 4)
        unitSize = 1;
    // Bytes read into the window before the fill would be out of date once the writes begin.
    InvalidateMemoryReadWindow();
    const uint32_t mark = from & GLOBAL_ADDRESS;
    from &= 0xFFFFFF;
    to &= 0xFFFFFF;
    uint32_t step = 0;
    // The last unit may reach past the end: 4-byte units from 0x1000 to 0x1005 also write 0x1006
    // and 0x1007. A stop by Escape leaves the loop and still returns true.
    for (uint32_t unit = from; unit <= to && unit >= from && !stopped(step++); unit += static_cast<uint32_t>(unitSize)) {
        const uint32_t a = unit | mark;
        if (random)
            value = static_cast<uint32_t>(generator()() % 32768);
        switch (unitSize) {
        case 1: WriteTargetByte(a, static_cast<uint8_t>(value)); break;
        case 2: WriteTargetWord(a, static_cast<uint16_t>(value)); break;
        default: WriteTargetLong(a, value); break;
        }
        if (verify) {
            // The value is cut to the unit before comparing, else 0x1234 written as a byte would
            // read back as 0x34 and seem to fail.
            const uint32_t mask = unitSize == 1 ? 0xFF : unitSize == 2 ? 0xFFFF : 0xFFFFFFFF;
            if (read_unit(a, unitSize) != (value & mask)) {
                PrintError({" NO Verify at: ", FormatHexAlt(unit)});
                return false;
            }
        }
        if (unit + static_cast<uint32_t>(unitSize) < unit)
            break;
    }
    return true;
}
