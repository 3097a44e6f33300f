// The 8-bit CRC of the programmer pods' frames and the pod firmware update:
// polynomial 0x07, initial value 0, no reflection, no final XOR.
#pragma once

#include <cstdint>
#include <span>

namespace bdmpod {

uint8_t Crc8(std::span<const uint8_t> bytes, uint8_t crc = 0);

}  // namespace bdmpod

namespace bdmpod {

// The programmer pods' CRC-32: the table of the reflected polynomial
// 0xEDB88320, a register that starts at 0 and is not inverted at the end.
uint32_t Crc32Update(uint32_t crc, std::span<const uint8_t> bytes);

}  // namespace bdmpod
