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
