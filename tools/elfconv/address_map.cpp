// The address-mapping rules of the converter.
#include "tools/elfconv/address_map.h"

// Turns a section's physical and logical addresses into one ELF address, usually with the page
// above bit 15 and the logical address below. The first rule that fits wins: global, bank window,
// no paging, then the page options. The adjustment returned here is later added to symbols and
// records by apply_adjustment, so both must follow the same rule. With bank shift 14, physical
// 0x14000 at logical 0x8000 is page 5 and becomes 0x58000.
MappedAddress map_section_address(const Mapping& m, uint32_t physical, uint32_t logical, bool global_rule) {
    if (m.family == 15 && global_rule)
        return {global_to_paged(m, physical), (physical - logical) | kGlobalMark};
    if (m.bank_shift != 0) {
        if (m.bank_start <= logical && logical < m.bank_end) {
            uint32_t page = (m.bank_shift < 0 || m.bank_shift >= 32) ? 0 : physical >> m.bank_shift;
            return {(page << 16) | logical, page << 16};
        }
        return {logical, 0};
    }
    if (m.page == 0) return {physical, physical - logical};
    if (m.page & kPageHcs08) {
        if (physical > 0xFFFF || (physical >> 14) == 2) {
            uint32_t page = physical >> 14;
            return {(page << 16) | 0x8000 | (logical & 0x3FFF), page << 16};
        }
        return {logical, 0};
    }
    if ((m.page & kPage16k) && logical >= 0x8000 && logical <= 0xBFFF) {
        uint32_t page = physical >> 14;
        return {(page << 16) | logical, page << 16};
    }
    if ((m.page & kPage4k) && logical >= 0x7000 && logical <= 0x7FFF) {
        uint32_t page = physical >> 12;
        return {(page << 16) | logical, page << 16};
    }
    return {logical, 0};
}

// The tests run from the highest range down, so each relies on the ones before it for its upper
// limit. With paging on, 0x380000 gives page 0xe0 and so 0xe08000.
uint32_t global_to_paged(const Mapping& m, uint32_t a) {
    if (m.page == 0) return a > 0xFFFF ? a | kGlobalMark : a;
    // Program pages: a global flash address, or a page linked at page x 16 KB
    // (pages 0xc0 to 0xff from 0x300000), as the kit's link file places them.
    if (a >= 0x300000) return ((a >> 14) & 0xFF) << 16 | 0x8000 | (a & 0x3FFF);
    if (a >= 0x140000) return a | kGlobalMark;
    if (a >= 0x100000) return ((a >> 10) & 0xFF) << 16 | 0x0800 | (a & 0x3FF);
    if (a >= 0x10000) return ((a >> 12) & 0xFF) << 16 | 0x1000 | (a & 0xFFF);
    return a;
}

// With kPageVariables the page is kept only inside the window, up to 0xBFFF: under page option 5,
// 0x58000 stays and 0x52000 becomes 0x2000.
uint32_t hc12_variable_address(const Mapping& m, uint32_t a) {
    if (m.page == 0) return a & 0xFFFF;
    if (m.page & kPageVariables) {
        uint32_t low = a & 0xFFFF;
        uint32_t window = (m.page & kPage4k) ? 0x7000 : 0x8000;
        if (low < window || low > 0xBFFF) return low;
    }
    return a;
}

uint32_t hcs08_variable_address(const Mapping& m, uint32_t a) {
    return m.page != 0 && a > 0xFFFF ? a | kGlobalMark : a;
}

// A marked adjustment yields a global address, which is folded only after the mark is removed:
// 0x8010 plus 0x1378000 gives 0x380010, then 0xe08010 with paging on.
uint32_t apply_adjustment(const Mapping& m, uint32_t value, uint32_t adjustment) {
    uint32_t v = value + adjustment;
    if ((m.family == 15 || m.family == 14) && (adjustment & kGlobalMark))
        v = global_to_paged(m, v & ~kGlobalMark);
    return v;
}
