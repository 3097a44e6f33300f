// The output byte stream and the LEB128 encoders.
#include "tools/elfconv/dwarf_output.h"

// Encodes numbers as variable-length LEB128 or as fixed 16- and 32-bit fields in either byte
// order, and appends or patches them in the output stream. The DwarfOutput methods hand their
// stream and its byte order to the free functions, which hold the encoding. The size functions
// encode into a scratch vector and count, so size and encoding cannot disagree.
void append_uleb128(std::vector<uint8_t>& out, uint32_t v) {
    do {
        uint8_t b = v & 0x7F;
        v >>= 7;
        if (v) b |= 0x80;
        out.push_back(b);
    } while (v);
}

void append_sleb128(std::vector<uint8_t>& out, int32_t value) {
    int64_t v = value;
    for (;;) {
        uint8_t b = uint8_t(v & 0x7F);
        v >>= 7;  // arithmetic shift keeps the sign
        // Stops once the bits left are pure sign and bit 6 of this byte shows the same sign. 64
        // leaves v 0 but has bit 6 set, so it takes two bytes, C0 00; a lone 40 would read as -64.
        bool done = (v == 0 && !(b & 0x40)) || (v == -1 && (b & 0x40));
        if (!done) b |= 0x80;
        out.push_back(b);
        if (done) return;
    }
}

size_t uleb128_size(uint32_t v) {
    std::vector<uint8_t> b;
    append_uleb128(b, v);
    return b.size();
}

size_t sleb128_size(int32_t v) {
    std::vector<uint8_t> b;
    append_sleb128(b, v);
    return b.size();
}

uint32_t load_target_u32(const uint8_t* p, bool little) {
    if (little) return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
}

uint16_t load_target_u16(const uint8_t* p, bool little) {
    return little ? uint16_t(p[0] | p[1] << 8) : uint16_t(p[1] | p[0] << 8);
}

void store_target_u32(uint8_t* p, uint32_t v, bool little) {
    for (int i = 0; i < 4; ++i) p[little ? i : 3 - i] = uint8_t(v >> (8 * i));
}

void store_target_u16(uint8_t* p, uint32_t v, bool little) {
    p[little ? 0 : 1] = uint8_t(v);
    p[little ? 1 : 0] = uint8_t(v >> 8);
}

void DwarfOutput::u16(uint32_t v) {
    uint8_t b[2];
    store_target_u16(b, v, little_);
    append(b);
}

void DwarfOutput::u32(uint32_t v) {
    uint8_t b[4];
    store_target_u32(b, v, little_);
    append(b);
}

void DwarfOutput::uleb(uint32_t v) { append_uleb128(bytes_, v); }
void DwarfOutput::sleb(int32_t v) { append_sleb128(bytes_, v); }

// The field must already lie in the stream: its bytes are overwritten and the position stays.
void DwarfOutput::patch_u16(size_t at, uint32_t v) { store_target_u16(bytes_.data() + at, v, little_); }
void DwarfOutput::patch_u32(size_t at, uint32_t v) { store_target_u32(bytes_.data() + at, v, little_); }
