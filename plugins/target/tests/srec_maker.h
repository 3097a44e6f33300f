// S-record lines for test files, with their count and checksum.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace plugin_test {

// Builds one record as bytes, count first, then prints them in hex behind "S" and the type. The
// count covers address, data and checksum; the checksum is the complement of the sum's low byte.
// Type 1 at 0xFFFC with C0 00 C0 10 gives S107FFFCC000C0106D.
inline std::string SRecord(int type, uint32_t address, const std::vector<uint8_t>& data)
{
    const int address_bytes = (type == 2 || type == 8 || type == 4) ? 3 : (type == 3 || type == 7) ? 4 : 2;
    const int count = address_bytes + static_cast<int>(data.size()) + 1;
    std::vector<uint8_t> fields = {static_cast<uint8_t>(count)};
    for (int i = address_bytes - 1; i >= 0; --i)
        fields.push_back(static_cast<uint8_t>(address >> (8 * i)));
    fields.insert(fields.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (uint8_t b : fields)
        sum += b;
    fields.push_back(static_cast<uint8_t>(~sum));
    std::string line = "S" + std::to_string(type);
    for (uint8_t b : fields) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", b);
        line += hex;
    }
    return line + "\n";
}

}  // namespace plugin_test
