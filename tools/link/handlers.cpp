// Relocation handlers for kinds that only one processor family has (reached
// through the extended kind), chosen by the link's processor number.
#include "tools/link/model.h"

namespace {

// Page bases of processor 7, taken once from the "__dp__" ... "__fp7__" symbols.
bool bases_read = false;
// A base stays kUnset when its symbol is not defined, which processor7 turns into the "not
// declared" messages.
Addr direct_base = kUnset, extra_base = kUnset, io_base = kUnset, far_base[8];

// Reads the symbols on first use and keeps them for the later relocations, so the symbols must
// have their final values by then. reset_processor_handlers forces a new reading.
void read_bases() {
    if (bases_read) return;
    bases_read = true;
    auto base = [](const char* name) {
        LinkSymbol* s = find_defined_symbol(name);
        return s ? s->value : kUnset;
    };
    direct_base = base("__dp__");
    extra_base = base("__ep__");
    io_base = base("__io__");
    for (int i = 0; i < 8; ++i) far_base[i] = base(("__fp" + std::to_string(i) + "__").c_str());
}

// One row of the processor 7 table.
struct PageRule {
    // A pointer, because the table is built before read_bases fills in the values.
    Addr* base;
    // Distances from the base must be below this, which also keeps the scaled distance within the
    // byte.
    uint64_t limit;
    int multiply;   // the byte gets d * multiply
    bool or_in;     // OR into the byte (else replace)
    const char* missing;
    const char* range;
};

// Indexed by the relocation code. Row 3 has no base since that code searches the eight far pages
// itself.
const PageRule kProcessor7[] = {
    {&direct_base, 256, 1, false, "direct page not declared", "direct page out of range"},
    {&extra_base, 256, 1, false, "extra page not declared", "extra page out of range"},
    {&io_base, 64, 1, true, "io page not declared", "io page out of range"},
    {nullptr, 256, 1, false, "no matching far page declared", "far page out of range"},
    {&direct_base, 128, 1, true, "direct page not declared", "direct bit out of range"},
    {&direct_base, 16, 8, true, "direct page not declared", "direct page out of range"},
    {&io_base, 256, 1, true, "io page not declared", "io bit out of range"},
    {&io_base, 32, 8, true, "io page not declared", "io page out of range"},
};

std::string processor7(int code, HandlerContext& ctx) {
    read_bases();
    if (code < 0 || code >= 8) return "bad reloc code";
    uint8_t& b = ctx.seg->data[ctx.pos];
    const PageRule& r = kProcessor7[code];
    if (code == 3) {
        // Looks for the page whose base equals the value with its low 8 bits cleared. The byte
        // holds the page number in its top three bits and the distance divided by 8 below: base 2
        // plus 24 gives 2 * 32 + 3 = 67.
        for (int i = 0; i < 8; ++i) {
            if (far_base[i] == kUnset || far_base[i] != (ctx.value & ~Addr(0xFF))) continue;
            uint64_t d = uint64_t(ctx.value - far_base[i]);
            if (d >= 256) return "far page out of range";
            if (d % 8) return "far page misaligned";
            b = uint8_t(d / 8 + unsigned(i) * 32);
            return {};
        }
        return r.missing;
    }
    if (*r.base == kUnset) return r.missing;
    // A value below the base wraps to a huge unsigned distance and so fails the limit test too.
    uint64_t d = uint64_t(ctx.value - *r.base);
    if (d >= r.limit) return r.range;
    // For code 5 a distance of 3 gives 3 * 8 = 24, which is then ORed into the byte.
    uint8_t v = uint8_t(d * uint64_t(r.multiply));
    b = r.or_in ? uint8_t(b | v) : v;
    return {};
}

std::string processor1_type12(int code, HandlerContext& ctx) {
    uint8_t& b = ctx.seg->data[ctx.pos];
    Addr v = ctx.value;
    switch (code) {
    case 1:
        if (v > 0x3FFFF) return "u18 address overflow";
        // Address bits 16 and 17 land in bits 4 and 5, so 0x20000 sets 0x20. The OR expects these
        // bits to be clear beforehand.
        b |= uint8_t((v >> 12) & 0x30);
        return {};
    case 2:
        if (v > 0x3FFFF) return "u18 address overflow";
        // The same two address bits, but split up here: bit 16 goes to bit 0 and bit 17 to bit 2.
        if (v & 0x10000) b |= 1;
        if (v & 0x20000) b |= 4;
        return {};
    case 3:
        b = uint8_t(v >> 16);
        return {};
    }
    return "bad reloc code";
}

// Bytes of a multi-byte field; null when the field does not lie in the data.
uint8_t* field(HandlerContext& ctx, int width, int before = 0) {
    if (ctx.pos < size_t(before) || ctx.pos + size_t(width) > ctx.seg->data.size()) return nullptr;
    return ctx.seg->data.data() + ctx.pos;
}

bool hilo(const HandlerContext& ctx) { return ctx.seg->attributes & kAttrHilo; }

// With high_first the two bytes of 0x1234 are written as 12 34, otherwise as 34 12. Bits above the
// n bytes are dropped, so callers check the range first where it matters.
void put_ordered(uint8_t* b, int n, uint32_t v, bool high_first) {
    for (int i = 0; i < n; ++i) b[high_first ? n - 1 - i : i] = uint8_t(v >> (8 * i));
}

bool bit(Addr v, int n) { return (uint64_t(v) >> n) & 1; }

std::string processor3_type8(int code, HandlerContext& ctx) {
    uint8_t* b = field(ctx, 4);
    if (!b) return "bad reloc code";
    Addr v = ctx.value, p = ctx.phys;
    switch (code) {
    case 1:
        // A signed 26-bit displacement, high byte first. The low two bits of the last byte and the
        // top six of the first belong to the instruction and are kept.
        if (v & 3) return "misaligned address";
        if (v < -0x2000000 || v > 0x1FFFFFF) return "branch address too large";
        b[0] = uint8_t((b[0] & 0xFC) | ((v >> 24) & 3));
        b[1] = uint8_t(v >> 16);
        b[2] = uint8_t(v >> 8);
        b[3] = uint8_t((b[3] & 3) | (v & 0xFC));
        return {};
    case 2:
        if (v & 1) return "odd address";
        if (v < -0x1000000 || v > 0xFFFFFF) return "branch address too large";
        b[0] = uint8_t((b[0] & 0xFE) | ((v >> 24) & 1));
        b[1] = uint8_t(v >> 16);
        b[2] = uint8_t(v >> 8);
        b[3] = uint8_t((b[3] & 1) | (v & 0xFE));
        return {};
    case 3: case 7: case 4: case 8: {
        // Codes 3 and 4 round the upper half up when bit 15 is set, to make up for a lower half
        // that is taken as signed: 0x18000 gives 2, and 0x20000 - 0x8000 is 0x18000 again. Codes 7
        // and 8 take the plain upper half.
        Addr h = (p >> 16) + ((code == 3 || code == 4) && bit(p, 15) ? 1 : 0);
        if (code == 3 || code == 7) {
            b[2] = uint8_t(h >> 8);
        } else {
            b[1] = uint8_t((b[1] & 0xE0) | ((h >> 11) & 0x1F));
            b[2] = uint8_t((b[2] & 0xF8) | ((h >> 8) & 7));
        }
        b[3] = uint8_t(h);
        return {};
    }
    case 5: case 9: {
        // Code 5 stores the lower half and code 9 the rounded upper half. Both are spread over
        // four bytes as 2, 3, 3 and 8 bits.
        Addr h = code == 5 ? (p & 0xFFFF) : (p >> 16) + (bit(p, 15) ? 1 : 0);
        b[0] = uint8_t((b[0] & 0xFC) | ((h >> 14) & 3));
        b[1] = uint8_t((b[1] & 0x1F) | ((h >> 6) & 0xE0));
        b[2] = uint8_t((b[2] & 0xF8) | ((h >> 8) & 7));
        b[3] = uint8_t(h);
        return {};
    }
    case 6:
        if (v < -0x80000 || v > 0x7FFFF) return "address out of range";
        b[1] = uint8_t((b[1] & 0xE0) | ((v >> 11) & 0x1F));
        b[2] = uint8_t((b[2] & 0x80) | ((v / 8192) & 0x78) | ((v >> 8) & 7));
        b[3] = uint8_t(v);
        return {};
    }
    return "bad reloc code";
}

std::string processor6(int code, HandlerContext& ctx) {
    Addr v = ctx.value;
    if (code >= 1 && code <= 3) {
        // The low four bits of a bit address go into a nibble of a nearby byte, and the rest
        // becomes an even byte address. For 0x7E81D the nibble is 13 and the address 0xFD02, which
        // the code below stores as 0x01.
        long at = code == 1 ? -1 : code == 2 ? 2 : 1;
        long where = long(ctx.pos) + at;
        if (where < 0 || size_t(where) >= ctx.seg->data.size()) return "bad reloc code";
        uint8_t& o = ctx.seg->data[size_t(where)];
        if (code == 3) o = uint8_t((o & 0xF0) | (v & 0xF));
        else o = uint8_t((o & 0x0F) | ((v & 0xF) << 4));
        v = (v >> 3) & ~Addr(1);
    } else if (code != 0) {
        return "bad reloc code";
    }
    uint8_t& b = ctx.seg->data[ctx.pos];
    if (v & 1) return "odd bit address";
    // Two windows share the byte: 0xFD00 to 0xFDFF gives 0x00 to 0x7F, and 0xFF00 to 0xFFFF gives
    // 0x80 to 0xFF, one step for each two addresses.
    if (v >= 0xFD00 && v <= 0xFDFF) b = uint8_t((v >> 1) & 0x7F);
    else if (v >= 0xFF00 && v <= 0xFFFF) b = uint8_t((v >> 1) | 0x80);
    else return "invalid bit address";
    return {};
}

std::string processor9(int code, HandlerContext& ctx) {
    uint8_t& b = ctx.seg->data[ctx.pos];
    Addr v = ctx.value;
    switch (code) {
    case 0:
        // The target must lie in the same 2K block as the address two past the patched byte.
        // Address bits 8 to 10 then go to the top three bits, so 0x523 ORs in 0xA0.
        if ((v >> 11) != ((ctx.seg->phys + Addr(ctx.pos) + 2) >> 11)) return "2K segment boundary crossing";
        b |= uint8_t((v >> 3) & 0xE0);
        return {};
    case 1:
        if (v > 0x7FFFF || v < 0) return "512K code boundary crossing";
        b |= uint8_t((v >> 11) & 0xE0);
        return {};
    case 2:
        // The bit addresses 32 to 47 become 0 to 15 in the upper five bits, because the shift
        // moves the 32 out of the byte. The low three bits are kept.
        if (v < 32 || v > 47) return "bit address out of range";
        b = uint8_t((v << 3) | (b & 7));
        return {};
    }
    return "bad reloc code";
}

std::string processor10_small(int code, HandlerContext& ctx) {
    uint8_t& b = ctx.seg->data[ctx.pos];
    Addr p = ctx.phys;
    if (code == 0) {
        if (p >= 2048 || p < 0) return "2K address overflow";
        b |= uint8_t((p >> 4) & 0x70);
        return {};
    }
    if (code == 1) {
        // The address must be even and from 64 to 127. The mask drops the 64, so address 70 ORs in
        // 6.
        if ((p & 1) || p < 64 || p > 127) return "bad callt address";
        b |= uint8_t(p & 0x3E);
        return {};
    }
    return "bad reloc code";
}

std::string processor10_large(int code, HandlerContext& ctx) {
    Addr v = ctx.value;
    uint8_t* b = field(ctx, code == 1 || code == 4 ? 2 : 4);
    if (!b) return "bad reloc code";
    switch (code) {
    case 1: {
        // The instruction's own bits choose the access form; a zero selector is replaced by 6 or 2
        // according to bit 4 of the first byte.
        int e = b[1] & 7;
        if (!e) e = (b[0] & 0x10) ? 6 : 2;
        // Selectors above 3 store half the offset. The odd ones demand a multiple of 4 and the
        // even ones a multiple of 2, tested before the division loses those bits.
        if (e > 3) {
            if ((e & 1) ? (v & 3) : (v & 1)) return "misaligned ep offset";
            v /= 2;
        }
        // Selectors 2 and 6 have a four-bit field, the others one of seven bits.
        if ((e == 2 || e == 6) ? v > 15 : v >= 128) return "ep offset overflow";
        b[0] |= uint8_t(v);
        return {};
    }
    case 2:
        if (v & 1) return "odd address";
        if (v < -0x200000 || v > 0x1FFFFF) return "branch address too large";
        b[0] = uint8_t((b[0] & 0xC0) | ((v >> 16) & 0x3F));
        b[2] = uint8_t(v);
        b[3] = uint8_t(v >> 8);
        return {};
    case 3:
        if (v & 1) return "odd address";
        put_ordered(b, 4, uint32_t(v), false);
        return {};
    case 4: {
        // Upper half, rounded up when bit 15 is set: 0x12348000 gives 0x1235, stored as 35 12.
        Addr h = (v >> 16) + (bit(v, 15) ? 1 : 0);
        b[0] = uint8_t(h);
        b[1] = uint8_t(h >> 8);
        return {};
    }
    case 5:
        // When the top two bits of the first byte are 10, its bit 5 takes the lowest bit of the
        // offset; other instructions refuse an odd offset.
        if (int8_t(b[0]) < -64) b[0] = uint8_t((v & 1) ? (b[0] | 0x20) : (b[0] & ~0x20));
        else if (v & 1) return "misaligned offset";
        b[2] = uint8_t((v & 0xFF) | (b[2] & 1));
        b[3] = uint8_t(v >> 8);
        return {};
    }
    return "bad reloc code";
}

std::string processor12(int code, HandlerContext& ctx) {
    Addr v = ctx.value;
    uint8_t* b = field(ctx, code == 15 || code == 16 ? 1 : 2);
    if (!b) return "bad reloc code";
    auto fits16 = [](Addr x) { return x >= 0 && x <= 0xFFFF; };
    auto signed16 = [](Addr x) { return x >= -0x8000 && x <= 0x7FFF; };
    Addr f = 0;
    switch (code) {
    // Codes 0 to 8, 13 and 14 scale the value into a 16-bit field by 1, 2, 1/2 or 1/4. Codes 5 to
    // 8 keep the low 16 bits without a range check; the others check the scaled result.
    case 0: case 5: f = v; if (code == 0 && !fits16(f)) return "address too large"; break;
    case 1: case 6: f = 2 * v; if (code == 1 && !fits16(f)) return "address too large"; break;
    case 2: case 7: case 13:
        if (v & 1) return "misaligned address";
        f = v / 2;
        if (code == 2 && !signed16(f)) return "short address too large";
        if (code == 13 && !fits16(f)) return "code address too large";
        break;
    case 3: f = v; if (!signed16(f)) return "short address too large"; break;
    case 4: case 8: case 14:
        if (v & 3) return "misaligned address";
        f = v / 4;
        if (code == 4 && !signed16(f)) return "short address too large";
        if (code == 14 && !fits16(f)) return "code address too large";
        break;
    case 9: case 10: case 11: case 12: {
        // These codes store the bits above 16 of the same scaled values: bits 16 to 19 and bit 20
        // go into the first byte, bits 21 to 23 into the second.
        Addr w = code == 9 ? v : code == 10 ? 2 * v : code == 11 ? v / 2 : v / 4;
        b[0] |= uint8_t(((w >> 16) & 0xF) | (bit(w, 20) ? 0x40 : 0));
        b[1] |= uint8_t((w >> 21) & 7);
        return {};
    }
    case 15:
        if (v >= 0x40 || v < 0) return "address too large";
        b[0] = uint8_t((b[0] & 0xC0) | v);
        return {};
    case 16:
        if (v >= 0x80000 || v < 0) return "address too large";
        // The bits are not adjacent: 0x50000 has bits 16 and 18 set and ORs in 1 and 8, so 9.
        b[0] |= uint8_t(((v >> 16) & 3) | (bit(v, 18) ? 8 : 0));
        return {};
    default: return "bad reloc code";
    }
    put_ordered(b, 2, uint32_t(f), false);
    return {};
}

std::string processor14(int code, HandlerContext& ctx) {
    uint8_t* b = field(ctx, 4);
    if (!b) return "bad reloc code";
    Addr v = ctx.value, p = ctx.phys;
    switch (code) {
    case 1: {
        if (v & 1) return "odd address";
        if (v < -0x1000000 || v > 0xFFFFFF) return "branch address too large";
        Addr w = v >> 1;
        // The branch encoding stores these two bits inverted when the displacement is not
        // negative. With the sign bit set they go in unchanged.
        if (!bit(v, 24)) w ^= (Addr(1) << 21) | (Addr(1) << 22);
        b[2] = uint8_t(w);
        b[3] = uint8_t((b[3] & 0xD0) | ((w >> 8) & 7) | (bit(w, 21) ? 8 : 0) | (bit(w, 22) ? 0x20 : 0));
        b[0] = uint8_t(w >> 11);
        b[1] = uint8_t((b[1] & 0xF8) | ((w >> 19) & 3) | (bit(w, 23) ? 4 : 0));
        return {};
    }
    case 2:
        if (v & 1) return "odd address";
        if (v < -0x100000 || v > 0xFFFFF) return "branch address too large";
        b[2] = uint8_t(v >> 1);
        // Here the two bits go in as they are, without the inversion of code 1.
        b[3] = uint8_t((b[3] & 0xD0) | ((v >> 9) & 7) | (bit(v, 18) ? 0x20 : 0) | (bit(v, 19) ? 8 : 0));
        b[0] = uint8_t((b[0] & 0xC0) | ((v >> 12) & 0x3F));
        b[1] = uint8_t((b[1] & 0xFB) | ((v >> 18) & 4));
        return {};
    case 3:
        if (v > 4095 || v < 0) return "offset too large";
        b[2] = uint8_t(v);
        b[3] = uint8_t((b[3] & 0xF0) | ((v >> 8) & 0xF));
        return {};
    case 4: case 5: case 6: {
        // Codes 4 and 5 take the halves of the physical address, code 6 the value itself. The 16
        // bits are split as 4, 1, 3 and 8: for 0x1234 the low byte is 0x34, the three-bit part 2,
        // the single bit 0 and the top part 1.
        Addr h = code == 4 ? p >> 16 : code == 5 ? p & 0xFFFF : v;
        if (code == 6 && (v > 0xFFFF || v < 0)) return "value too large";
        b[2] = uint8_t(h);
        b[3] = uint8_t((b[3] & 0x8F) | ((h >> 4) & 0x70));
        b[0] = uint8_t((b[0] & 0xF0) | ((h >> 12) & 0xF));
        b[1] = uint8_t((b[1] & 0xFB) | ((h >> 9) & 4));
        return {};
    }
    case 7:
        if (v > 4095 || v < 0) return "constant too large";
        b[2] = uint8_t(v);
        // The same layout as for codes 4 to 6 without the top four bits.
        b[3] = uint8_t((b[3] & 0x8F) | ((v >> 4) & 0x70));
        b[1] = uint8_t((b[1] & 0xFB) | ((v >> 9) & 4));
        return {};
    }
    return "bad reloc code";
}

std::string processor15(int code, HandlerContext& ctx) {
    Addr v = ctx.value, p = ctx.phys;
    if (code == 1 || code == 2) {
        uint8_t* b = field(ctx, 3);
        if (!b) return "bad reloc code";
        Addr x = code == 1 ? v : p;
        if (x < -0x800000 || x > 0x7FFFFF) return code == 1 ? "branch address too large" : "address out of range";
        put_ordered(b, 3, uint32_t(x), hilo(ctx));
        return {};
    }
    if (code < 3 || code > 5) return "bad reloc code";
    uint8_t* b = field(ctx, 2);
    if (!b) return "bad reloc code";
    Addr f = v;
    if (code == 3) {
        if (v & 3) return "misaligned offset";
        f = v / 4;
    } else if (code == 4) {
        if (v & 1) return "misaligned offset";
        f = v / 2;
    }
    // The bounds admit both readings of a 16-bit field, signed down to -0x8000 and unsigned up to
    // 0xFFFF.
    if (f < -0x8000 || f > 0xFFFF) return "offset too large";
    put_ordered(b, 2, uint32_t(f), hilo(ctx));
    return {};
}

// The handler of each processor (and range of types).
struct ProcessorHandler {
    int processor;
    // Both ends are included.
    int type_min, type_max;
    std::string (*run)(int code, HandlerContext& ctx);
};

// The first matching row is used, so the type ranges of one processor must not overlap. Processor
// 10 is split between types 0 to 1 and 2 and up.
const ProcessorHandler kHandlers[] = {
    {1, 12, 12, processor1_type12},
    {3, 8, 8, processor3_type8},
    {6, 0, 255, processor6},
    {7, 0, 255, processor7},
    {9, 0, 255, processor9},
    {10, 0, 1, processor10_small},
    {10, 2, 255, processor10_large},
    {12, 0, 255, processor12},
    {14, 0, 255, processor14},
    {15, 0, 255, processor15},
};

}  // namespace

size_t processor_handler_count() { return std::size(kHandlers); }

// An empty string means success, anything else is the message. one_byte is set to true on the
// failure paths as well.
std::string run_processor_handler(int code, HandlerContext& ctx, bool& one_byte) {
    one_byte = true;
    // Handlers that touch a single byte at the position rely on this test and do not repeat it.
    if (ctx.pos >= ctx.seg->data.size()) return "bad reloc code";
    for (const ProcessorHandler& h : kHandlers)
        if (h.processor == L.processor && L.proc_type >= h.type_min && L.proc_type <= h.type_max)
            return h.run(code, ctx);
    return "bad reloc code";
}

void patch_vector_checksum() {
    if (L.processor != 14) return;
    for (auto& s : L.segments) {
        if (is_debug_or_info(s->name) || s->phys != 0 || s->data.size() < 32) continue;
        auto word = [&](size_t o) {
            return uint32_t(s->data[o]) | uint32_t(s->data[o + 1]) << 8 | uint32_t(s->data[o + 2]) << 16 |
                   uint32_t(s->data[o + 3]) << 24;
        };
        // The word at offset 28 is replaced just when it holds this marker, so a table with
        // another value there is left as it is.
        if (word(28) == 0xC4E85011u) {
            uint32_t sum = 0;
            for (size_t o = 0; o < 28; o += 4) sum += word(o);
            // Makes the first eight words add up to 0 modulo 2^32: if the seven before it sum to
            // 0x10, the stored word is 0xFFFFFFF0, low byte first.
            uint32_t v = 0u - sum;
            for (int i = 0; i < 4; ++i) s->data[28 + size_t(i)] = uint8_t(v >> (8 * i));
        }
        // Ends the search at the first segment that qualifies, whether or not it held the marker.
        return;
    }
}

// Needed before another link in the same process, whose page symbols may have other values.
void reset_processor_handlers() { bases_read = false; }
