/*
 * Loads a binary or S-record file into target memory. Both loaders reset the byte writer, set its
 * address and hand it one byte at a time; it gathers consecutive bytes from an even address and
 * writes a long when four are in. ByteWriterFlush() has to follow the last byte, or up to three
 * stay behind in the cells. The loaders answer 1 when the file went through and 0 when it is
 * refused, and throw on a read error.
 */
#include "bdmpod/core/image_load.h"

#include <fstream>
#include <optional>

#include "bdmpod/core/bdm.h"
#include "bdmpod/core/errors.h"
#include "bdmpod/core/strings.h"

namespace bdmpod {

namespace {

// The byte writer: up to four bytes b0..b3 from the even address base.
uint16_t state = 0;
uint32_t base = 0;
uint8_t cells[4] = {};
// 64 bits wide so that -1 equals no 32-bit address and the next byte starts a new run.
int64_t next_address = -1;
uint32_t current_address = 0;

uint32_t gathered() { return uint32_t{cells[0]} << 24 | uint32_t{cells[1]} << 16 | uint32_t{cells[2]} << 8 | cells[3]; }

// The hex value of `digits` characters of the line from `at` (0-based), or
// nothing when the line ends first or they are no hex digits.
std::optional<uint32_t> hex_field(const std::string& line, size_t at, size_t digits)
{
    if (at + digits > line.size())
        return std::nullopt;
    auto v = TextToLong("$" + line.substr(at, digits));
    if (!v)
        return std::nullopt;
    return static_cast<uint32_t>(*v);
}

}  // namespace

void ByteWriterReset()
{
    state = 0;
    base = 0;
    cells[0] = cells[1] = cells[2] = cells[3] = 0;
    next_address = -1;
    current_address = 0;
}

void ByteWriterSetAddress(uint32_t address) { current_address = address; }

void ByteWriterFlush()
{
    switch (state) {
    case 1: {
        // A lone byte needs its neighbour kept: 12 over a word ABCD is written as 12CD.
        uint16_t w = ReadMemoryWord(base);
        WriteMemoryWord(base, static_cast<uint16_t>(cells[0] << 8 | (w & 0xFF)));
        break;
    }
    case 2: WriteMemoryWord(base, static_cast<uint16_t>(cells[0] << 8 | cells[1])); break;
    case 3: {
        // The fourth byte is read back from memory: cells 11 22 33 and a word AABB at base + 2
        // give 112233BB.
        uint16_t w = ReadMemoryWord(base + 2);
        cells[3] = static_cast<uint8_t>(w);
        WriteMemoryLong(base, gathered());
        break;
    }
    default: break;
    }
    cells[0] = cells[1] = cells[2] = cells[3] = 0;
    state = 0;
    next_address = -1;
}

void ByteWriterPut(uint8_t b)
{
    // A jump in address writes out the old run first; ByteWriterSetAddress() itself flushes
    // nothing.
    if (int64_t{current_address} != next_address)
        ByteWriterFlush();
    switch (state) {
    case 0:
        if (current_address & 1) {
            // An odd start takes the byte before it from memory: at 1001 hex the base becomes 1000
            // and two cells count as filled.
            uint16_t w = ReadMemoryWord(current_address - 1);
            cells[0] = static_cast<uint8_t>(w >> 8);
            cells[1] = b;
            state = 2;
        } else {
            cells[0] = b;
            state = 1;
        }
        base = current_address & ~1u;
        break;
    case 1:
        cells[1] = b;
        state = 2;
        break;
    case 2:
        cells[2] = b;
        state = 3;
        break;
    default:
        cells[3] = b;
        WriteMemoryLong(base, gathered());
        state = 0;
        break;
    }
    ++current_address;
    next_address = current_address;
}

uint8_t LoadBinFile(const std::string& path, int32_t address)
{
    ByteWriterReset();
    if (path.size() > kShortStringMax)
        return 0;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return 0;
    current_address = static_cast<uint32_t>(address);
    char c;
    while (in.get(c))
        ByteWriterPut(static_cast<uint8_t>(c));
    // Reaching the end of the file does not set bad(), so this catches real read errors. It throws
    // before the flush, so bytes still gathered are not written.
    if (in.bad())
        throw FileInputError("Read error in " + path);
    ByteWriterFlush();
    return 1;
}

uint8_t LoadSrecFile(const std::string& path, int32_t offset)
{
    ByteWriterReset();
    if (path.size() > kShortStringMax)
        return 0;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return 0;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Lines longer than a short string are refused, not cut.
        if (line.size() > kShortStringMax) {
            // Refusal undoes nothing: the records before this line are in memory or written by
            // this flush, though the answer is 0.
            ByteWriterFlush();
            return 0;
        }
        if (line.size() < 2 || line[0] != 'S')
            continue;
        size_t address_digits;
        switch (line[1]) {
        case '1': address_digits = 4; break;
        case '2': address_digits = 6; break;
        case '3': address_digits = 8; break;
        default: continue;
        }
        // The count covers the address, the data and the checksum byte.
        auto count_field = hex_field(line, 2, 2);
        auto address_field = hex_field(line, 4, address_digits);
        // For S1, two address bytes and the checksum make 3: a count of 13 hex is 19 and leaves 16
        // data bytes. A count below this is refused, as the subtraction would wrap.
        uint32_t overhead = static_cast<uint32_t>(address_digits / 2 + 1);
        if (!count_field || !address_field || *count_field < overhead) {
            ByteWriterFlush();
            return 0;
        }
        uint32_t count = *count_field - overhead;
        size_t data = 4 + address_digits;
        // The whole record is checked before any byte of it is written: its
        // data and checksum must lie within the line and be hex digits.
        uint8_t bytes[kShortStringMax / 2];
        // Passing this also keeps count below half of kShortStringMax, so the loop stays inside
        // bytes.
        bool whole = data + 2 * (size_t{count} + 1) <= line.size() && hex_field(line, data + 2 * count, 2);
        for (uint32_t i = 0; whole && i < count; ++i) {
            auto byte = hex_field(line, data + 2 * i, 2);
            whole = byte.has_value();
            if (whole)
                bytes[i] = static_cast<uint8_t>(*byte);
        }
        if (!whole) {
            ByteWriterFlush();
            return 0;
        }
        current_address = *address_field + static_cast<uint32_t>(offset);
        // A record that continues the last one joins its run, so a long may span two lines.
        for (uint32_t i = 0; i < count; ++i)
            ByteWriterPut(bytes[i]);
    }
    if (in.bad())
        throw FileInputError("Read error in " + path);
    ByteWriterFlush();
    return 1;
}

}  // namespace bdmpod
