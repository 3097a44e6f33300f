// The .debug_loc section: the location lists of parameters and locals that
// move between registers and the stack (only under -loc). Offsets count from
// the unit's base address (its low_pc, else 0), as DWARF 2 reads them. An
// empty range is left out, so that no entry reads as the end of its list.
#include "tools/elfconv/converter.h"

namespace {

using Expr = std::vector<uint8_t>;

void write_entry(Conversion& cv, const LocationListRecord& r, uint32_t begin, uint32_t end, const Expr& e) {
    if (begin >= end) return;
    DwarfOutput& o = cv.out;
    o.u32(begin - r.base);
    o.u32(end - r.base);
    o.u16(uint32_t(e.size()));
    o.append(e);
}

void write_store_location_list(Conversion& cv, const LocationListRecord& r) {
    char letter = 's';
    uint32_t begin = r.start;
    for (size_t k : cv.stores) {
        const DebugItem& s = cv.items[k];
        if (s.owner != r.store_group || s.n1 != r.value || s.letter == letter) continue;
        write_entry(cv, r, begin, s.address, store_letter_location(cv, letter, r.value));
        letter = s.letter;
        begin = s.address;
    }
    write_entry(cv, r, begin, r.end, store_letter_location(cv, letter, r.value));
}

// A register argument the prologue does not save: in its registers from
// the start; the store records of variable 0 say where D (0 bytes) and, for
// a long, X (4 bytes) stop or start holding it again (a register letter:
// there; "-": not); where either does not, it has an empty location.
void write_register_argument_list(Conversion& cv, const LocationListRecord& r) {
    bool d = true, x = true;
    uint32_t begin = r.start;
    for (size_t k : cv.stores) {
        const DebugItem& s = cv.items[k];
        if (s.owner != r.store_group || s.n1 != 0 || !(s.n2 == 0 || (s.n2 == 4 && r.wide_argument))) continue;
        const bool held = d && x;
        (s.n2 == 0 ? d : x) = s.letter != '-';
        if ((d && x) == held) continue;
        write_entry(cv, r, begin, s.address, held ? r.register_expr : Expr{});
        begin = s.address;
    }
    write_entry(cv, r, begin, r.end, d && x ? r.register_expr : Expr{});
}

}  // namespace

void write_debug_loc(Conversion& cv) {
    cv.verbose("Outputing DEBUG LOCATION\n");
    DwarfOutput& o = cv.out;
    const size_t section_start = o.position();
    const int32_t adj = cv.target.stack_adjustment;
    for (const LocationListRecord& r : cv.dw.locations) {
        o.patch_u32(r.field, uint32_t(o.position() - section_start));
        if (r.storage_class == 3) {
            write_store_location_list(cv, r);
        } else if (r.storage_class == 7 && r.register_argument) {
            write_register_argument_list(cv, r);
        } else if (r.storage_class == 7) {
            uint32_t reg = cv.target.family == 19 ? uint32_t(r.register_word) : uint32_t(r.value);
            write_entry(cv, r, r.start, r.entry, register_location(cv, reg, r.type, r.window));
            write_entry(cv, r, r.entry, r.end, frame_base_expr(r.value + adj));
        } else {
            write_entry(cv, r, r.start, r.entry, frame_base_expr(r.register_word + cv.target.return_address_size + adj));
            write_entry(cv, r, r.entry, r.end,
                        r.storage_class == 5 ? register_location(cv, uint32_t(r.value), r.type, r.window)
                                             : frame_base_expr(r.value + adj));
        }
        o.u32(0);
        o.u32(0);
    }
}
