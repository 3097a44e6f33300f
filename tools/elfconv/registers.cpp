// Register locations: the compiler's register code, the object's type and the
// function's register-window word give a DWARF expression naming one register
// or a register pair, in each processor family's numbering.
#include "tools/elfconv/converter.h"

namespace {

using Expr = std::vector<uint8_t>;

// Byte values from 0x50 to 0x6F in the expressions below name DWARF registers 0 to 31 directly.
// OP_regx takes the number as an operand, and OP_piece follows a register with the byte count it
// holds.
constexpr uint8_t OP_regx = 0x90, OP_piece = 0x93, OP_fbreg = 0x91;

// Turns a register code and the window word into one register. For r = 0x10 and w = 0x20 the table
// gives code 6, bits 4 and 5 of w give 2, and the result is OP_regx 0x2E.
Expr s12z_location(uint32_t r, uint32_t w) {
    int k = -1;  // -7/-8: the single registers 7 and 8
    auto pick = [&](int code) {
        switch (code) {
        case 4: k = 0x2A + ((w & 0x100) ? 1 : 0); break;
        case 5: k = 0x2C + int((w >> 6) & 3); break;
        case 6: k = 0x2C + int((w >> 4) & 3); break;
        case 7: k = 0x2C + int((w >> 2) & 3); break;
        case 8: k = 0x30 + ((w & 0x02) ? 1 : 0); break;
        case 9: k = (w & 0x01) ? -8 : -7; break;
        case 10: k = 0x32 + int((w >> 13) & 3); break;
        case 11: k = 0x32 + int((w >> 11) & 3); break;
        case 12: k = 0x32 + int((w >> 9) & 3); break;
        default: {
            // Numbers 8 and 9 stand for the two single registers, so those above them continue
            // right after 7: 7 gives 0x31 and 10 gives 0x32. Codes 4 to 12 are caught by the cases
            // above, so 8 and 9 arrive here only with bit 0x20 set, as in r = 0x68.
            uint32_t n = r & 0x1F;
            k = n < 8 ? int(0x2A + n) : n == 8 ? -7 : n == 9 ? -8 : int(0x28 + n);
        }
        }
    };
    if (r & 0x40) {
        pick(int(r & 0x3F));
    } else {
        static constexpr uint32_t kCodes[] = {0x04, 0x08, 0x10, 0x84, 0x88, 0x90};
        for (int i = 0; i < 6; ++i)
            if (kCodes[i] == r) pick(4 + i);
        // A code outside the table yields an empty expression, meaning no location.
        if (k == -1) return {};
    }
    if (k == -7) return {0x57};
    if (k == -8) return {0x58};
    // k stays below 0x80, so a single byte is a complete ULEB128 operand.
    return {OP_regx, uint8_t(k)};
}

}  // namespace

// Decides whether register_location describes a value as wide. Types that are not base codes never
// are, nor is anything in a family not listed.
bool is_wide_value(int family, uint32_t t) {
    if (!is_base_type_code(t)) return false;
    switch (family) {
    case 1: case 2: case 9: case 11: case 16: case 17: return t > 15;
    // Code 64 lies above the limit but is only 2 bytes in these families, so it is excluded.
    case 5: case 6: case 13: case 14: case 15: return t >= 32 && t != 64;
    case 10: return t > 32;
    default: return false;
    }
}

std::vector<uint8_t> register_location(Conversion& cv, uint32_t r, uint32_t t, uint32_t w) {
    const int family = cv.target.family;
    const bool wide = is_wide_value(family, t);
    switch (family) {
    case 1: case 2: case 16:
        if (wide) return {0x50, OP_piece, 1, 0x57, OP_piece, 1};
        return {uint8_t(r == 0 ? 0x50 : 0x57)};
    case 6: case 13: case 15:
        if (wide) return {0x53, OP_piece, 2, 0x57, OP_piece, 2};
        return {0x53};
    case 9: case 11:
        // Bit masks are first reduced to register 0 or 1; bit 0x08 wins if both are set.
        if (r & 0x0C) r = (r & 0x08) ? 0 : 1;
        if (wide) return {0x60};
        return {uint8_t(r == 0 ? 0x52 : 0x53)};
    case 10:
        if (wide) return {0x53, OP_piece, 2, 0x52, OP_piece, 2};
        return {0x52};
    case 14:
        if (wide) return {OP_regx, 0x23, OP_piece, 2, OP_regx, 0x22, OP_piece, 2};
        return {OP_regx, 0x22};
    case 17:
        if (wide) return {uint8_t(r == 3 ? 0x65 : 0x53)};
        if (r == 0) return {0x52};
        if (r == 1) return {0x62};
        if (r == 2) return {0x61};
        return {};
    case 8:
        switch (r) {
        case 0x04: return {0x55};
        case 0x08: return {0x54};
        case 0x10: return {0x53};
        case 0x84: return {0x5D};
        case 0x88: return {0x5C};
        case 0x90: return {0x5B};
        default: return {};
        }
    case 18: {
        int byte = 116 - int(r);
        if (w != 0) {
            int low = int((w >> 10) & 0x1F) + 0x50;
            // A register inside the window is moved to the window's other base. With r = 20 and w
            // = 0x3864, byte is 0x60, the window covers 0x5E to 0x61, and moving from base 14 to
            // base 3 gives 0x55.
            if (byte >= low && byte < low + int(w & 0x1F)) byte -= int((w >> 10) & 0x1F) - int((w >> 5) & 0x1F);
        }
        return {uint8_t(byte)};
    }
    case 20: case 21: {
        int n = int(r) - 1;
        if (w != 0) {
            int h = int((w >> 8) & 0xF);
            if (family == 20 && h > 9) h -= 1;
            // The window holds the w & 0xF registers ending at h, and maps them in reverse order.
            // For family 21 with w = 0xC24 and r = 12, n is 11, within 9 to 12, and becomes 2 + 12
            // - 11 = 3, giving 0x54.
            if (n <= h && h - int(w & 0xF) < n) n = int((w >> 4) & 0xF) + h - n;
        }
        // Register 9 is passed over in this numbering: n = 8 gives 0x58 and n = 9 gives 0x5A. The
        // change to h above puts the window on the same scale.
        if (family == 20) return {uint8_t(0x50 + n + (n > 8 ? 1 : 0))};
        return {uint8_t(0x51 + n)};
    }
    case 19:
        return s12z_location(r, w);
    case 3: case 4: case 5: case 7:
        fail_plain("Registers for this processor are not implemented !!\n");
    default:
        return {};
    }
}

uint32_t allocate_s12z_register(Conversion& cv, S12zAllocator& a, uint32_t value, uint32_t t, uint32_t info) {
    uint32_t size = type_size(cv, t, info);
    // A one-byte value whose position differs from the running offset is counted as two bytes.
    // This must precede the addition, so that the offset grows by the enlarged size.
    if (size == 1 && value != a.offset) size = 2;
    a.offset += size;
    auto take = [&](int bit) {
        a.free_mask &= ~(1u << bit);
        return uint32_t(bit);
    };
    auto is_free = [&](int bit) { return (a.free_mask >> bit) & 1; };
    switch (size) {
    case 1: return is_free(0) ? take(0) : take(1);
    case 2:
        for (int bit : {2, 3, 4})
            if (is_free(bit)) return take(bit);
        // The last candidate of a size is returned without testing whether it is free, so a
        // register can be handed out again once its group is used up.
        return take(5);
    case 3: return is_free(8) ? take(8) : take(9);
    case 4: return is_free(6) ? take(6) : take(7);
    case 8:
        // An eight-byte value uses up both four-byte registers, bits 6 and 7; the returned 10 is a
        // code of its own and not a bit in the mask.
        a.free_mask &= ~0xC0u;
        return 10;
    default: return 0;
    }
}

namespace {

// Visits, in record order, the store records of variable `v` whose owner is `group`, the item
// index of a start record.
template <typename F>
void for_group_items(const Conversion& cv, long v, int group, F f) {
    for (size_t k : cv.stores) {
        const DebugItem& s = cv.items[k];
        if (s.owner == group && s.n1 == v) f(s);
    }
}

}  // namespace

bool register_argument_records(const Conversion& cv, int group) {
    bool any = false;
    for_group_items(cv, 0, group, [&](const DebugItem& s) { any = any || s.n2 == 0; });
    return any;
}

bool store_letters_differ(const Conversion& cv, long v, int group) {
    char first = 0;
    bool differ = false;
    for_group_items(cv, v, group, [&](const DebugItem& s) {
        // A missing letter is replaced by 1, so that 0 in `first` can mean that no record has been
        // seen.
        if (!first) first = s.letter ? s.letter : 1;
        else if ((s.letter ? s.letter : 1) != first) differ = true;
    });
    return differ;
}

bool never_in_frame(const Conversion& cv, long v, int group, uint32_t entry) {
    bool any = false, in_frame = false;
    for_group_items(cv, v, group, [&](const DebugItem& s) {
        if (!any && s.address > entry) in_frame = true;  // in its slot up to its first record
        any = true;
        if (s.letter == 's' || s.letter == 0) in_frame = true;
    });
    // Without records the answer is false: nothing shows that the variable ever left its slot.
    return any && !in_frame;
}

// The offset is a signed LEB128 number: -2 gives the bytes 0x91 0x7E.
std::vector<uint8_t> frame_base_expr(int32_t offset) {
    std::vector<uint8_t> e = {OP_fbreg};
    append_sleb128(e, offset);
    return e;
}

std::vector<uint8_t> store_letter_location(const Conversion& cv, char letter, int32_t frame_value) {
    if (letter == 's') return frame_base_expr(frame_value + cv.target.stack_adjustment);
    // Registers named by letters exist on the S12Z only; elsewhere the range has no location.
    if (cv.target.family != 19) return {};
    if (letter == 'x') return {0x57};
    if (letter == 'y') return {0x58};
    // Digits land on the numbers s12z_location uses: '0' gives 0x2A and '8' gives 0x32.
    return {OP_regx, uint8_t(letter - 6)};
}

// Succeeds only if all records of the variable name the same register; on failure `expr` is left
// untouched.
bool store_register_location(const Conversion& cv, long v, int group, std::vector<uint8_t>& expr) {
    char letter = 0;
    bool any = false, differ = false;
    for_group_items(cv, v, group, [&](const DebugItem& s) {
        if (!any) letter = s.letter;
        else if (s.letter != letter) differ = true;
        any = true;
    });
    if (!any || differ || letter == 's' || cv.target.family != 19) return false;
    // 'x' and 'y' must be tested before the range a to z, whose formula would give them other
    // numbers; there 'a' gives 0x32, while 'A' gives 0x3B.
    if (letter == 'x') expr = {0x57};
    else if (letter == 'y') expr = {0x58};
    else if (letter >= 'A' && letter <= 'Z') expr = {OP_regx, uint8_t(letter - 6)};
    else if (letter >= 'a' && letter <= 'z') expr = {OP_regx, uint8_t(letter - 0x2F)};
    else return false;
    return true;
}
