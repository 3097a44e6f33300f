// Relocation handlers for kinds that only one processor family has (reached
// through the extended kind), chosen by the link's processor number.
#include "tools/link/model.h"

namespace {

// Page bases of processor 7, taken once from the "__dp__" ... "__fp7__" symbols.
bool bases_read = false;
Addr direct_base = kUnset, extra_base = kUnset, io_base = kUnset, far_base[8];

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
    Addr* base;
    uint64_t limit;
    int multiply;   // the byte gets d * multiply
    bool or_in;     // OR into the byte (else replace)
    const char* missing;
    const char* range;
};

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
    uint64_t d = uint64_t(ctx.value - *r.base);
    if (d >= r.limit) return r.range;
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
        b |= uint8_t((v >> 12) & 0x30);
        return {};
    case 2:
        if (v > 0x3FFFF) return "u18 address overflow";
        if (v & 0x10000) b |= 1;
        if (v & 0x20000) b |= 4;
        return {};
    case 3:
        b = uint8_t(v >> 16);
        return {};
    }
    return "bad reloc code";
}

}  // namespace

std::string run_processor_handler(int code, HandlerContext& ctx, bool& one_byte) {
    one_byte = true;
    if (ctx.pos >= ctx.seg->data.size()) return "bad reloc code";
    if (L.processor == 7) return processor7(code, ctx);
    if (L.processor == 1 && L.proc_type == 12) return processor1_type12(code, ctx);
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
        if (word(28) == 0xC4E85011u) {
            uint32_t sum = 0;
            for (size_t o = 0; o < 28; o += 4) sum += word(o);
            uint32_t v = 0u - sum;
            for (int i = 0; i < 4; ++i) s->data[28 + size_t(i)] = uint8_t(v >> (8 * i));
        }
        return;
    }
}
