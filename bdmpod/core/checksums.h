// The 8-bit CRC of the programmer pods' frames and the pod firmware update:
// polynomial 0x07, initial value 0, no reflection, no final XOR.
#pragma once

#include <cstdint>
#include <span>

namespace bdmpod {

uint8_t Crc8(std::span<const uint8_t> bytes, uint8_t crc = 0);

}  // namespace bdmpod
