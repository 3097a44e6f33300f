// Host arithmetic on target constants with defined results (see folding.h).
#include "tools/parser/folding.h"

#include <cmath>

#include "tools/parser/types.h"

// Evaluates integer and real constants with the widths of the target. A type kind is mapped to a
// width class; fold_integer widens both operands by that class, computes in 64 bits and lets
// reduce_to_width cut the outcome back to 16 or 32 bits. Comparison and the real conversions work
// on their own, and no state is kept between calls.
IntWidth width_of_kind(unsigned kind) {
    if (kind >= TK_LONG && kind < 80) return is_unsigned_kind(kind) ? IntWidth::UInt32 : IntWidth::Int32;
    return is_unsigned_kind(kind) ? IntWidth::UInt16 : IntWidth::Int16;
}

int32_t reduce_to_width(int64_t value, IntWidth width) {
    uint32_t bits = uint32_t(uint64_t(value));
    switch (width) {
    case IntWidth::Int16: return int16_t(uint16_t(bits));
    case IntWidth::UInt16: return int32_t(bits & 0xFFFF);
    case IntWidth::Int32:
    // An unsigned 32-bit result is held as its bit pattern, so 4294967295 is stored as -1 until
    // widen turns it back.
    case IntWidth::UInt32: return int32_t(bits);
    }
    return int32_t(bits);
}

namespace {

bool is_unsigned_width(IntWidth w) { return w == IntWidth::UInt16 || w == IntWidth::UInt32; }
int bits_of(IntWidth w) { return (w == IntWidth::Int16 || w == IntWidth::UInt16) ? 16 : 32; }

// The operand as a mathematical value of its width.
int64_t widen(int32_t v, IntWidth w) {
    switch (w) {
    case IntWidth::Int16: return int16_t(uint16_t(uint32_t(v)));
    case IntWidth::UInt16: return uint16_t(uint32_t(v));
    case IntWidth::Int32: return v;
    case IntWidth::UInt32: return uint32_t(v);
    }
    return v;
}

}  // namespace

bool fold_integer(int op, int32_t left, int32_t right, IntWidth width, bool unsigned_left,
                  int32_t& result) {
    int64_t a = widen(left, width);
    int64_t b = widen(right, width);
    int64_t r = 0;
    unsigned count = uint32_t(right) & 31;
    switch (op) {
    case 97: r = a + b; break;
    case 98: r = a - b; break;
    // Multiplied as unsigned because two UInt32 operands near 2^32 overflow a signed 64-bit
    // product; the low bits that survive the reduction are the same.
    case 99: r = int64_t(uint64_t(a) * uint64_t(b)); break;
    case 68:
        if (b == 0) return false;
        // In 64 bits LONG_MIN / -1 is exact; the reduction wraps it back.
        r = a / b;
        break;
    case 69:
        if (b == 0) return false;
        r = a % b;
        break;
    case 104: r = a & b; break;
    case 73: r = a ^ b; break;
    case 74: r = a | b; break;
    case 70: r = int64_t(uint64_t(a) << count); break;
    case 71:
        if (unsigned_left || is_unsigned_width(width)) {
            // The sign extension is masked off first, so a 16-bit -1 shifted right by 4 gives
            // 0x0FFF.
            uint64_t bits = uint64_t(a) & (bits_of(width) == 16 ? 0xFFFFu : 0xFFFFFFFFu);
            r = int64_t(bits >> count);
        } else {
            r = a >> count;  // arithmetic: a is sign-extended in 64 bits
        }
        break;
    default: return false;
    }
    result = reduce_to_width(r, width);
    return true;
}

// Operands must arrive widened by their own signedness, since no width is known here; an unlisted
// operator code yields false.
bool compare_integers(int op, int64_t left, int64_t right) {
    switch (op) {
    case 75: return left < right;
    case 76: return left >= right;
    case 77: return left > right;
    case 78: return left <= right;
    case 79: return left == right;
    case 80: return left != right;
    }
    return false;
}

double round_to_single(double value) {
    // Halfway between the largest single and 2^128: from here on up the
    // rounding gives infinity.
    constexpr double kOverflow = 0x1.ffffffp127;
    if (std::isnan(value)) return value;
    if (std::fabs(value) >= kOverflow) return std::copysign(HUGE_VAL, value);
    return double(static_cast<float>(value));
}

int32_t real_to_integer(double value) {
    if (std::isnan(value)) return 0;
    double whole = std::trunc(value);
    // Saturating also keeps the 64-bit cast below in range. The largest 64-bit integer has all
    // ones in its low half, hence -1; the most negative has zeros, hence 0.
    if (whole >= 9223372036854775807.0) return int32_t(0xFFFFFFFFu);
    if (whole <= -9223372036854775808.0) return 0;
    return int32_t(uint32_t(uint64_t(int64_t(whole))));
}
