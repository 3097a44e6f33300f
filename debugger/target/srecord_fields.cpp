/*
 * Reads a fixed-width hexadecimal number out of a text line, refusing it whole if any digit is
 * bad.
 */
#include "debugger/target/srecord_fields.h"

std::optional<uint32_t> SRecordHexField(std::string_view line, size_t at, size_t digits)
{
    // Testing `at` first keeps the unsigned subtraction from wrapping.
    if (at > line.size() || digits > line.size() - at)
        return std::nullopt;
    uint32_t value = 0;
    for (size_t i = 0; i < digits; ++i) {
        const char c = line[at + i];
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        if (d < 0)
            return std::nullopt;
        // "1A" gives 1, then 1 * 16 + 10 = 26.
        value = value << 4 | static_cast<uint32_t>(d);
    }
    return value;
}
