// Loaders of linked files, S-records and raw binaries.
#include "sim/sim_loader.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/file_check.h"
#include "tools/asm/object_format.h"
#include "tools/asm/object_reader.h"

namespace {

std::string hex_address(uint32_t address)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%x", address);
    return buffer;
}

// A symbol value as a paged address: a symbol of a paged section behind the
// flash window (0x8000-0xBFFF) gets the page of its physical address in
// bits 16-23. Sections linked elsewhere at another physical address (RAM
// and EEPROM at their global addresses on the HCS12X) keep the CPU address.
uint32_t paged_symbol_value(const ObjectFile& file, const SymbolRecord& symbol)
{
    // Section numbers count from 1, so 0 or a number past the table has no section to look up; the
    // value is returned as it stands, and the index below stays in range.
    if (symbol.section == 0 || symbol.section > file.sections.size())
        return symbol.value;
    const ObjectSection& section = file.sections[symbol.section - 1];
    if (section.physical_address == section.logical_address || symbol.value < 0x8000 || symbol.value >= 0xC000)
        return symbol.value;
    // For example, with a section at logical 0x8000 and physical 0xC4000, symbol 0x8123 has
    // physical address 0xC4123; shifted right by 14 that is page 0x31, and the result is 0x318123.
    uint32_t physical = section.physical_address + (symbol.value - section.logical_address);
    return (physical >> 14) << 16 | (symbol.value & 0xFFFF);
}

// Stops at the first byte the chip refuses; bytes loaded before it stay in the chip, and `symbols`
// is filled only after every section has loaded.
std::optional<std::string> load_linked(SimChip& chip, std::span<const uint8_t> bytes,
                                       std::vector<TargetSymbol>* symbols)
{
    ObjectFile file;
    ObjectReadResult result = read_object_file(bytes, file);
    if (!result)
        return "bad linked file";
    if (!file.is_linked())
        return "not a linked file";
    for (const ObjectSection& section : file.sections) {
        // Sections without bytes to place, and debug or info sections, are skipped so they cannot
        // fail the load or overwrite program bytes.
        if (section.is_bss() || section.no_contents || section.data.empty() ||
            is_debug_or_info_section(section.name))
            continue;
        // Paged sections load by their physical address, the others by
        // their logical (CPU) address.
        bool paged = section.physical_address != section.logical_address;
        uint32_t base = paged ? section.physical_address : section.logical_address;
        for (size_t i = 0; i < section.data.size(); ++i) {
            if (!load_byte(chip, base + static_cast<uint32_t>(i), paged, section.data[i]))
                return "section " + section.name + " does not fit the chip's memory at " +
                       hex_address(base + static_cast<uint32_t>(i));
        }
    }
    if (symbols != nullptr) {
        for (const SymbolRecord& symbol : file.symbols)
            if ((symbol.flags & SF_DEFINED) && !symbol.name.empty())
                symbols->push_back({symbol.name, paged_symbol_value(file, symbol)});
        // Sorts the whole vector, including entries the caller already had in it; symbols of equal
        // value keep their order.
        std::stable_sort(symbols->begin(), symbols->end(),
                         [](const TargetSymbol& a, const TargetSymbol& b) { return a.value < b.value; });
    }
    return std::nullopt;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Each line is checked completely before its data is loaded, but an error leaves the bytes of
// earlier lines in the chip.
std::optional<std::string> load_srecords(SimChip& chip, std::span<const uint8_t> bytes)
{
    size_t position = 0;
    int line_number = 0;
    while (position < bytes.size()) {
        size_t end = position;
        while (end < bytes.size() && bytes[end] != '\n')
            ++end;
        std::string line(bytes.begin() + static_cast<long>(position), bytes.begin() + static_cast<long>(end));
        // Steps over the newline; after a last line without one, this passes the end and the loop
        // stops.
        position = end + 1;
        // Blank lines are counted too, so error texts give the line's true position in the file.
        ++line_number;
        // The carriage return of a CRLF file has to go before the length is tested for evenness.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (line.empty())
            continue;
        std::string where = "S-record line " + std::to_string(line_number);
        if (line.size() < 4 || line[0] != 'S' || !std::isdigit(static_cast<unsigned char>(line[1])))
            return "bad " + where;
        // An even length also keeps `line[i + 1]` in range below.
        if (line.size() % 2 != 0)
            return "bad " + where;
        std::vector<uint8_t> record;
        for (size_t i = 2; i < line.size(); i += 2) {
            int high = hex_digit(line[i]), low = hex_digit(line[i + 1]);
            if (high < 0 || low < 0)
                return "bad " + where;
            record.push_back(static_cast<uint8_t>(high << 4 | low));
        }
        // The count byte covers everything after itself: two address bytes, one data byte and the
        // checksum give 4 in a record of 5 bytes.
        if (record.empty() || record[0] + 1u != record.size())
            return "bad length in " + where;
        unsigned sum = 0;
        for (uint8_t b : record)
            sum += b;
        // The checksum is the complement of the other bytes' sum, so the total ends in 0xFF: 03 00
        // 00 FC adds up to 0xFF.
        if ((sum & 0xFF) != 0xFF)
            return "bad checksum in " + where;
        int address_bytes;
        switch (line[1]) {
        case '1': address_bytes = 2; break;
        case '2': address_bytes = 3; break;
        case '3': address_bytes = 4; break;
        default: continue;  // header, count and start records
        }
        // The 2 stands for the count and checksum bytes; a record with an address but no data
        // passes and loads nothing.
        if (record.size() < static_cast<size_t>(address_bytes) + 2)
            return "bad length in " + where;
        uint32_t address = 0;
        for (int i = 0; i < address_bytes; ++i)
            address = address << 8 | record[1 + i];
        // Decided once from the start address: a record starting at 0xFFFE with three data bytes
        // fails at 0x10000 instead of moving on into paged memory.
        bool paged = address > 0xFFFF;
        // The bound leaves out the last byte, the checksum.
        for (size_t i = 1 + address_bytes; i + 1 < record.size(); ++i) {
            if (!load_byte(chip, address, paged, record[i]))
                return "address " + hex_address(address) + " outside the chip's memory in " + where;
            ++address;
        }
    }
    return std::nullopt;
}

}  // namespace

bool is_cpu12x_program(std::span<const uint8_t> bytes)
{
    constexpr uint8_t kTypeCpu12x = 7;
    return bytes.size() >= 3 && bytes[0] == kLinkedMagic && bytes[2] == kTypeCpu12x;
}

bool load_byte(SimChip& chip, uint32_t address, bool paged, uint8_t value)
{
    if (paged)
        return chip.load_physical(address, value);
    // Without this test the cast below would wrap 0x10000 to address 0.
    if (address > 0xFFFF)
        return false;
    return chip.load_logical(static_cast<uint16_t>(address), value);
}

// The first bytes decide the format, so a raw image that happens to begin like a linked file or an
// S-record is read as one. `binary_address` matters only for raw images, `symbols` only for linked
// files.
std::optional<std::string> load_program_bytes(SimChip& chip, std::span<const uint8_t> bytes,
                                              std::optional<uint32_t> binary_address,
                                              std::vector<TargetSymbol>* symbols)
{
    if (bytes.empty())
        return "empty file";
    if (bytes[0] == kLinkedMagic || bytes[0] == kObjectMagic)
        return load_linked(chip, bytes, symbols);
    if (bytes.size() >= 2 && bytes[0] == 'S' && std::isdigit(bytes[1]))
        return load_srecords(chip, bytes);
    // A larger image would make the subtraction below wrap; exactly 64 KB is allowed and starts at
    // 0.
    if (bytes.size() > 0x10000 && !binary_address)
        return "binary image larger than 64 KB";
    // An image of 0x4000 bytes starts at 0xC000, so its last byte lands at 0xFFFF.
    uint32_t base = binary_address ? *binary_address : static_cast<uint32_t>(0x10000 - bytes.size());
    bool paged = base > 0xFFFF;
    for (size_t i = 0; i < bytes.size(); ++i)
        if (!load_byte(chip, base + static_cast<uint32_t>(i), paged, bytes[i]))
            return "binary image does not fit the chip's memory at " + hex_address(base + static_cast<uint32_t>(i));
    return std::nullopt;
}

std::optional<std::string> load_program_file(SimChip& chip, const std::string& path,
                                             std::optional<uint32_t> binary_address,
                                             std::vector<TargetSymbol>* symbols)
{
    std::vector<uint8_t> bytes;
    std::string kind;
    // An empty `kind` gives the plain open error; otherwise the text is built from the kind
    // reported.
    if (!read_file_bytes(path, bytes, &kind))
        return kind.empty() ? "can't open file " + path : not_a_file_text(path, kind);
    return load_program_bytes(chip, bytes, binary_address, symbols);
}
