// One S-record line, checked before anything of it is used: a type digit,
// hexadecimal pairs only, a byte count that covers the address and the
// checksum and equals what the line holds, and the checksum.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace wq384 {

struct SRecordData {
    uint32_t address = 0;
    std::vector<uint8_t> bytes;
};

// The address (`address_digits` hexadecimal digits: 4, 6 or 8) and data of
// a record line without its line end; none when the line does not check.
std::optional<SRecordData> ParseSRecord(std::string_view line, int address_digits);

}  // namespace wq384
