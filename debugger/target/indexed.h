// Decoding of the CPU12 indexed-addressing postbyte, shared by the
// disassembler and the instruction simulator.
#pragma once

#include <array>
#include <cstdint>

enum class IndexedForm : uint8_t {
    Offset5,      // n,r with a 5-bit signed offset
    AutoPre,      // n,+r / n,-r
    AutoPost,     // n,r+ / n,r-
    Offset9,      // n,r with a 9-bit signed offset
    Offset16,     // n,r with a 16-bit offset
    Indirect16,   // [n,r]
    IndirectD,    // [d,r]
    Accumulator,  // a,r  b,r  d,r
};

struct IndexedOperand {
    IndexedForm form = IndexedForm::Offset5;
    uint8_t reg = 0;          // 0 x, 1 y, 2 s, 3 pc
    uint8_t accumulator = 0;  // Accumulator form: 0 a, 1 b, 2 d
    uint8_t extra_bytes = 0;  // bytes after the postbyte
    // Variant index of the cycle patterns: 0 short forms, 1 9-bit, 2 16-bit,
    // 3 [d,r], 4 [n16,r].
    uint8_t variant_index = 0;
    int offset = 0;           // signed offset, auto step (+1..+8, -8..-1) or 16-bit offset

    constexpr int variant() const { return variant_index; }
    constexpr bool indirect() const { return form == IndexedForm::Indirect16 || form == IndexedForm::IndirectD; }
    // A constant offset from the register, without update or indirection.
    constexpr bool plain_offset() const
    {
        return form == IndexedForm::Offset5 || form == IndexedForm::Offset9 || form == IndexedForm::Offset16;
    }
};

// The form of a postbyte: register, form, 5-bit offset, auto step or
// accumulator, and how many offset bytes follow (their offset is not set).
constexpr IndexedOperand decode_postbyte(uint8_t xb)
{
    IndexedOperand op;
    if ((xb & 0x20) == 0) {
        op.form = IndexedForm::Offset5;
        op.reg = xb >> 6;
        op.offset = (xb & 0x10) ? static_cast<int>(xb & 0x1F) - 32 : (xb & 0x0F);
        return op;
    }
    if ((xb & 0xE0) != 0xE0) {
        op.reg = xb >> 6;
        op.form = (xb & 0x10) ? IndexedForm::AutoPost : IndexedForm::AutoPre;
        int n = xb & 0x0F;
        op.offset = n < 8 ? n + 1 : n - 16;
        return op;
    }
    op.reg = (xb >> 3) & 3;
    if ((xb & 0x04) == 0) {
        bool sixteen = (xb & 0x02) != 0;
        op.form = !sixteen ? IndexedForm::Offset9 : (xb & 1) ? IndexedForm::Indirect16 : IndexedForm::Offset16;
        op.extra_bytes = sixteen ? 2 : 1;
        op.variant_index = op.form == IndexedForm::Offset9 ? 1 : op.form == IndexedForm::Offset16 ? 2 : 4;
        return op;
    }
    if ((xb & 3) == 3) {
        op.form = IndexedForm::IndirectD;
        op.variant_index = 3;
        return op;
    }
    op.form = IndexedForm::Accumulator;
    op.accumulator = xb & 3;
    return op;
}

// The 256 postbytes decoded once.
inline constexpr auto kPostbytes = [] {
    std::array<IndexedOperand, 256> table{};
    for (int xb = 0; xb < 256; ++xb)
        table[xb] = decode_postbyte(static_cast<uint8_t>(xb));
    return table;
}();

// Decodes the postbyte; `next()` gives the bytes after it, one per call,
// and is called only for as many bytes as the form has (extra_bytes).
template <typename Next>
inline IndexedOperand decode_indexed_from(uint8_t xb, Next&& next)
{
    IndexedOperand op = kPostbytes[xb];
    if (op.extra_bytes == 1) {
        uint8_t low = next();
        op.offset = (xb & 1) ? static_cast<int>(low) - 256 : low;  // 9-bit: sign in the postbyte
    } else if (op.extra_bytes == 2) {
        uint8_t high = next();
        op.offset = high << 8 | next();
    }
    return op;
}

// Decodes the postbyte; `next0` and `next1` are the two bytes after it
// (read by the caller, used only when the form needs them).
inline IndexedOperand decode_indexed(uint8_t xb, uint8_t next0, uint8_t next1)
{
    int n = 0;
    return decode_indexed_from(xb, [&]() { return n++ == 0 ? next0 : next1; });
}
