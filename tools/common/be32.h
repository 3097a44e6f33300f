// Byte order of the object file format: every word is a 32-bit big-endian number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Converts words read from a file from big-endian to host order, in place.
void decode_be32_words(std::span<uint32_t> words);
// Converts host words to big-endian before they are written, in place.
void encode_be32_words(std::span<uint32_t> words);

// Byte-level helpers for buffers.
inline uint32_t load_be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
inline void store_be32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24); p[1] = uint8_t(v >> 16); p[2] = uint8_t(v >> 8); p[3] = uint8_t(v);
}
inline uint16_t load_be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline void store_be16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v >> 8); p[1] = uint8_t(v); }
