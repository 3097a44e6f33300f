// DWARF type entries from the compiler's type codes, with a registry that
// writes each distinct type once per compilation unit.
//
// A type code holds the base code in bits 0-7 and a stack of 2-bit
// derivations from bits 30-31 down (01 pointer, 10 function, 11 array). The
// type-info offset points at one word per derivation level, outermost first,
// and then at the base record.
#include <algorithm>
#include <cstdio>

#include "tools/elfconv/abbreviations.h"
#include "tools/elfconv/converter.h"

namespace {

// Columns are the compiler's code, the DWARF encoding (2 boolean, 4 float, 5 signed, 7 unsigned, 6
// and 8 the char kinds) and the name. The void row gives a pointer to void an inner type; without
// it type_entry would get 0 there and fail.
constexpr BaseTypeRow kBaseTypes[] = {
    {1, 2, "_Bool"},
    {8, 6, "signed char"},
    {9, 6, "char"},
    {10, 8, "unsigned char"},
    {16, 5, "short"},
    {17, 7, "unsigned short"},
    {24, 5, "int"},
    {26, 7, "unsigned int"},
    {32, 5, "long"},
    {33, 7, "unsigned long"},
    {48, 5, "long long"},
    {49, 7, "unsigned long long"},
    {44, 4, "_Fract"},
    {45, 4, "long _Fract"},
    {43, 4, "float"},
    {40, 4, "float"},
    {41, 4, "double"},
    {42, 4, "long double"},
    {80, 5, "void"},
};

// Codes whose info word holds a bit-field's width and position. write_symbol in units.cpp repeats
// this list for members, so the two must change together.
constexpr uint8_t kBitFieldContainers[] = {11, 12, 18, 19, 25, 27, 34, 35};
constexpr int kMaxTypeDepth = 64;
// Type descriptions that share parts can make the walk exponential; a
// conversion gives up past this many steps (real programs take a few per type).
constexpr uint64_t kMaxTypeSteps = 4000000;

enum Derivation { NONE = 0, POINTER = 1, FUNCTION = 2, ARRAY = 3 };

Derivation outermost(uint32_t code) { return Derivation(code >> 30); }
// Moves the next derivation to the top and keeps the base code: 0x70000018, a pointer to an array
// of int (24), becomes 0xC0000018, the array of int. Each such step goes with moving the info
// offset on by 4.
uint32_t strip_outermost(uint32_t code) { return (code & 0xFF) | ((code & 0xFFFFFF00u) << 2); }
bool has_derivation(uint32_t code) { return (code & 0xFFFFFF00u) != 0; }

// The level of the deepest set pair, which is also the number of info words before the base
// record: 0x70000018 has pairs at shifts 30 and 28 and gives 2.
unsigned derivation_levels(uint32_t code) {
    unsigned n = 0;
    for (int shift = 30; shift >= 8; shift -= 2)
        if ((code >> shift) & 3) n = unsigned(31 - shift) / 2 + 1;
    return n;
}

bool is_container(uint32_t code) {
    return std::ranges::find(kBitFieldContainers, code) != std::end(kBitFieldContainers);
}

const BaseTypeRow* base_row(uint32_t code) {
    for (const BaseTypeRow& r : kBaseTypes)
        if (r.code == code) return &r;
    return nullptr;
}

// Guards the recursion of nested types and aggregates.
struct DepthGuard {
    Conversion& cv;
    explicit DepthGuard(Conversion& c) : cv(c) {
        if (++cv.dw.depth > kMaxTypeDepth || ++cv.dw.steps > kMaxTypeSteps) fail_plain("Type not found !!\n");
    }
    ~DepthGuard() { --cv.dw.depth; }
};

// References between entries count from the unit's length field, so an offset must be taken just
// before the entry's first byte is written.
uint32_t unit_offset(const Conversion& cv) { return uint32_t(cv.out.position() - cv.dw.unit_start); }

// The pointer size its space bits give.
uint32_t pointer_size(const Conversion& cv, uint32_t word) {
    // Bits 12 and 13 decide: 0x1000 gives 1 byte, neither or 0x2000 alone gives 2, and both give 3
    // or 4 depending on the processor.
    switch (word & 0x3000) {
    case 0x0000:
    case 0x2000: return 2;
    case 0x1000: return 1;
    default: {
        int f = cv.target.family;
        bool three = f == 11 || f == 17 || f == 19 || std::string_view(cv.target.row->name) == "EPADIMD";
        return three ? 3 : 4;
    }
    }
}

bool all_pointer_levels(uint32_t code) {
    for (uint32_t c = code; has_derivation(c); c = strip_outermost(c))
        if (outermost(c) != POINTER) return false;
    return true;
}

// Tells whether a registered entry can stand for this type. Base types are left out because
// base_type_entry looks them up by code and size. An outermost array or function matches at the
// same info offset alone; the other kinds can also match by the words stored there.
bool registry_match(Conversion& cv, const TypeEntryRecord& r, uint32_t code, uint32_t info) {
    if (r.base || r.code != code) return false;
    if (r.info == info) return true;
    if (base_row(code & 0xFF) && has_derivation(code) && all_pointer_levels(code) && info >= 4 && r.info >= 4 &&
        read_debug_word(cv, info - 4) == read_debug_word(cv, r.info - 4) &&
        read_debug_word(cv, info) == read_debug_word(cv, r.info))
        return true;
    if (!has_derivation(code) && !base_row(code) && read_debug_word(cv, info) == read_debug_word(cv, r.info))
        return true;
    if (outermost(code) == POINTER) {
        uint32_t a = info, b = r.info;
        for (uint32_t c = code; has_derivation(c); c = strip_outermost(c), a += 4, b += 4) {
            uint32_t wa = read_debug_word(cv, a), wb = read_debug_word(cv, b);
            // The first array or function level settles the match by its whole word. A chain with
            // pointers down to the base leaves the loop and counts as different.
            if (outermost(c) != POINTER) return wa == wb;
            if ((wa & 0x3000) != (wb & 0x3000)) return false;
        }
    }
    return false;
}

const TypeEntryRecord* find_registered(Conversion& cv, uint32_t code, uint32_t info) {
    for (const TypeEntryRecord& r : cv.dw.types)
        if (registry_match(cv, r, code, info)) return &r;
    return nullptr;
}

uint32_t write_aggregate(Conversion& cv, uint32_t base_code, uint32_t base_info) {
    if (const TypeEntryRecord* r = find_registered(cv, base_code, base_info)) return r->offset;
    uint32_t offset = unit_offset(cv);
    // Registered before the members are written, so that a member pointing back to this aggregate
    // finds the offset instead of describing it again without end.
    cv.dw.types.push_back({base_code, 0, base_info, offset, false});
    uint16_t tag = base_code == 72 ? TAG_structure_type : base_code == 73 ? TAG_union_type : TAG_enumeration_type;
    uint32_t record = read_debug_word(cv, base_info);
    uint32_t name = read_debug_word(cv, record);
    uint32_t size = type_size(cv, base_code, base_info);
    DwarfOutput& o = cv.out;
    o.uleb(abbrev_code(cv, tag, 0));
    o.text(name ? read_debug_string(cv, name) : std::string());
    o.uleb(size);
    write_aggregate_members(cv, record + 4);
    o.byte(0);
    return offset;
}

}  // namespace

std::span<const BaseTypeRow> base_type_table() { return kBaseTypes; }
bool is_base_type_code(uint32_t code) { return base_row(code) != nullptr; }

// Maps a 16-bit space word through the unit's table, where bit 15 selects entry 0 and bit 0 entry
// 15: 0x8001 gives entries 0 and 15 combined. The result has 0x8000 set whatever the word.
uint16_t translate_space(const Conversion& cv, uint32_t v) {
    uint16_t r = 0x8000;
    for (int i = 0; i < 16; ++i)
        if (v & (1u << (15 - i))) r |= cv.dw.space_table[size_t(i)];
    return r;
}

uint32_t type_size(Conversion& cv, uint32_t code, uint32_t info) {
    DepthGuard guard(cv);
    if (outermost(code) == ARRAY) {
        uint64_t count = 1;
        while (outermost(code) == ARRAY) {
            count *= read_debug_word(cv, info);
            count &= 0xFFFFFFFF;
            info += 4;
            code = strip_outermost(code);
        }
        return uint32_t(count * type_size(cv, code, info));
    }
    if (code == 72 || code == 73) {
        uint32_t record = read_debug_word(cv, info);
        uint32_t size = 0;
        // The size is the furthest end of a member, or the size word stored in the ending record
        // when that is larger. Members ending at 2 and 3 with a stored 4 give 4.
        for (uint32_t m = record + 4;; m += 16) {
            if (read_debug_word(cv, m) == 0) {
                size = std::max(size, read_debug_word(cv, m + 4));
                break;
            }
            uint32_t member_info = read_debug_word(cv, m + 12);
            if (cv.dw.unit_has_space_table && member_info) member_info += 4;
            uint32_t extent = read_debug_word(cv, m + 4) +
                              type_size(cv, read_debug_type_word(cv, m + 8), member_info);
            size = std::max(size, extent);
        }
        return size;
    }
    // A _Bool takes one byte unless the processor describes base types by bits.
    if (code == 1) return cv.target.row->bit_types ? cv.dw.bit_number + 1 : 1;
    if (outermost(code) == POINTER) {
        uint32_t word = read_debug_word(cv, info);
        return pointer_size(cv, word);
    }
    // A function level also ends here and gets the size listed for its base code.
    return cv.target.sizes[code & 0xFF];
}

// Returns 0 for a code that is no base type, so callers can go on to type_entry. With write false
// the 1 is a plain yes, not an offset.
uint32_t base_type_entry(Conversion& cv, uint32_t code, uint32_t info, bool write) {
    const BaseTypeRow* row = base_row(code);
    if (!row) return 0;
    if (!write) return 1;
    uint32_t size = type_size(cv, code, info);
    // The size is part of the key because type_size gives a _Bool its bit number plus 1 where
    // types are described by bits, so each bit position gets its own entry.
    for (const TypeEntryRecord& r : cv.dw.types)
        if (r.base && r.code == code && r.size == size) return r.offset;
    uint32_t offset = unit_offset(cv);
    cv.dw.types.push_back({code, size, info, offset, true});
    DwarfOutput& o = cv.out;
    bool bits = cv.target.row->bit_types;
    o.uleb(abbrev_code(cv, TAG_base_type, bits ? 1 : 0));
    if (!bits) {
        o.uleb(size);
    } else if (code == 1) {
        o.uleb(1);
        o.uleb(1);
        // size is the bit number plus 1 here, and the offset counts from the top bit: bit 0 gives
        // 7, bit 7 gives 0.
        o.uleb(8 - size);
    } else {
        o.uleb(size);
        o.uleb(size * 8);
        o.uleb(0);
    }
    o.sleb(row->encoding);
    o.text(row->name);
    return offset;
}

// Writes the entry of a derived, aggregate or container type after the types it needs, and returns
// its offset. A plain base code or an unknown one gives 0.
uint32_t type_entry(Conversion& cv, uint32_t code, uint32_t info) {
    DepthGuard guard(cv);
    if (const TypeEntryRecord* r = find_registered(cv, code, info)) return r->offset;
    if (is_container(code)) {
        uint32_t size = type_size(cv, code, info);
        // Sizes 1, 2 and 4 become unsigned char, unsigned int and unsigned long. The container
        // code is registered at that offset too, so a later lookup stops at find_registered.
        uint32_t offset = base_type_entry(cv, size < 2 ? 10 : size < 4 ? 26 : 33, 0, true);
        cv.dw.types.push_back({code, 0, info, offset, false});
        return offset;
    }
    uint32_t base = code & 0xFF;
    if (base == 72 || base == 73 || (base >= 74 && base <= 78)) {
        // The aggregate's info word lies after one word per derivation. Once it is written, the
        // recursion below finds it in the registry.
        uint32_t offset = write_aggregate(cv, base, info + 4 * derivation_levels(code));
        if (!has_derivation(code)) return offset;
    }
    if (!has_derivation(code)) return 0;
    uint32_t inner_code = strip_outermost(code);
    uint32_t inner = !has_derivation(inner_code) && base_row(inner_code)
                         ? base_type_entry(cv, inner_code, info + 4, true)
                         : type_entry(cv, inner_code, info + 4);
    if (inner == 0) fail_plain("Type not found !!\n");
    // Taken after the inner type, whose entries may move the output position.
    uint32_t offset = unit_offset(cv);
    cv.dw.types.push_back({code, 0, info, offset, false});
    DwarfOutput& o = cv.out;
    uint32_t word = read_debug_word(cv, info);
    switch (outermost(code)) {
    case POINTER: {
        int f = cv.target.family;
        uint8_t address_class = 0;
        if (f == 14) address_class = 3;
        else if (f == 15 && (translate_space(cv, word & 0xFFFF) & 0x4000)) address_class = 2;
        else if ((f == 15 || f == 6) && (word & 0x3000) == 0x3000) address_class = 1;
        o.uleb(abbrev_code(cv, TAG_pointer_type, 0));
        o.byte(address_class);
        o.uleb(pointer_size(cv, word));
        o.u32(inner);
        break;
    }
    case ARRAY:
        o.uleb(abbrev_code(cv, TAG_array_type, 0));
        o.uleb(type_size(cv, code, info));
        o.u32(inner);
        o.uleb(abbrev_code(cv, TAG_subrange_type, 0));
        o.uleb(0);
        // The upper bound is one less than the count, 9 for 10 elements; a count of 0 wraps to
        // 0xFFFFFFFF.
        o.uleb(word - 1);
        o.byte(0);
        break;
    default:
        o.uleb(abbrev_code(cv, TAG_subroutine_type, 0));
        o.byte(0);
        o.u32(inner);
        break;
    }
    return offset;
}

// 0 can mark failure because the unit header comes before the first entry, so no entry lies at
// offset 0.
uint32_t type_reference(Conversion& cv, uint32_t code, uint32_t info) {
    uint32_t offset = base_type_entry(cv, code, info, true);
    if (offset == 0) offset = type_entry(cv, code, info);
    if (offset == 0) {
        char text[64];
        std::snprintf(text, sizeof text, "Type not found (%lo)!!\n", (unsigned long)code);
        fail_plain(text);
    }
    return offset;
}
