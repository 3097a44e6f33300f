/*
 * Decodes a record line into bytes and checks their count and checksum before it takes the address
 * and data out of them.
 */
#include "plugins/target/srecord_line.h"

namespace wq384 {

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

std::optional<SRecordData> ParseSRecord(std::string_view line, int address_digits)
{
    // The even length guarantees that line[at + 1] exists below.
    if (line.size() < 4 || line[0] != 'S' || HexDigit(line[1]) < 0 || line[1] > '9' || (line.size() & 1) != 0)
        return std::nullopt;
    std::vector<uint8_t> fields;  // count, address, data, checksum
    for (size_t at = 2; at < line.size(); at += 2) {
        const int high = HexDigit(line[at]), low = HexDigit(line[at + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        fields.push_back(static_cast<uint8_t>(high << 4 | low));
    }
    const size_t address_bytes = static_cast<size_t>(address_digits / 2);
    const size_t count = fields[0];
    // The count leaves itself out: S10502000055A3 holds 6 bytes and counts 5.
    if (count != fields.size() - 1 || count < address_bytes + 1)
        return std::nullopt;
    unsigned sum = 0;
    for (uint8_t b : fields)
        sum += b;
    if ((sum & 0xFF) != 0xFF)
        return std::nullopt;
    SRecordData record;
    // High byte first: 02 00 gives 0x0200.
    for (size_t i = 0; i < address_bytes; ++i)
        record.address = record.address << 8 | fields[1 + i];
    record.bytes.assign(fields.begin() + 1 + static_cast<std::ptrdiff_t>(address_bytes), fields.end() - 1);
    return record;
}

}  // namespace wq384
