/*
 * Computes the pods' two checksums, the 8-bit one bit by bit and the 32-bit one through a table
 * built at compile time.
 */
#include "bdmpod/core/checksums.h"

namespace bdmpod {

uint8_t Crc8(std::span<const uint8_t> bytes, uint8_t crc)
{
    for (uint8_t b : bytes) {
        crc ^= b;
        for (int i = 0; i < 8; ++i)
            crc = static_cast<uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

}  // namespace bdmpod

namespace bdmpod {

namespace {

struct Crc32Table {
    uint32_t entry[256];
    constexpr Crc32Table() : entry{}
    {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            // Eight shifts, low bit first: entry[128] becomes 0xEDB88320, since its one set bit
            // reaches the low end at the last shift.
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entry[i] = c;
        }
    }
};
constexpr Crc32Table kCrc32;

}  // namespace

uint32_t Crc32Update(uint32_t crc, std::span<const uint8_t> bytes)
{
    for (uint8_t b : bytes)
        crc = kCrc32.entry[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return crc;
}

}  // namespace bdmpod
