// Numbers in the pods' frames: most significant byte first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

inline uint16_t be16(std::span<const uint8_t> c, size_t at)
{
    return static_cast<uint16_t>(c[at] << 8 | c[at + 1]);
}

inline uint32_t be32(std::span<const uint8_t> c, size_t at)
{
    return static_cast<uint32_t>(c[at]) << 24 | static_cast<uint32_t>(c[at + 1]) << 16 |
           static_cast<uint32_t>(c[at + 2]) << 8 | c[at + 3];
}

// Appends a 32-bit number.
inline void put_be32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}
