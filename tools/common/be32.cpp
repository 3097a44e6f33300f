/*
 * Converts words in place through a byte array and shifts, so the result is right on hosts of
 * either byte order.
 */
#include "tools/common/be32.h"

#include <cstring>

void decode_be32_words(std::span<uint32_t> words) {
    for (auto& w : words) {
        uint8_t b[4];
        std::memcpy(b, &w, 4);
        w = load_be32(b);
    }
}

void encode_be32_words(std::span<uint32_t> words) {
    for (auto& w : words) {
        uint8_t b[4];
        store_be32(b, w);
        std::memcpy(&w, b, 4);
    }
}
