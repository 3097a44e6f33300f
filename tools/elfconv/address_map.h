// Folding paged (banked) addresses into 32-bit ELF addresses.
#pragma once

#include <cstdint>

// PageOption bits.
constexpr long kPage16k = 0x01;      // 16 KB window 0x8000-0xBFFF
constexpr long kPage4k = 0x02;       // 4 KB window 0x7000-0x7FFF
constexpr long kPageVariables = 0x04;
constexpr long kPageHcs08 = 0x08;
constexpr uint32_t kGlobalMark = 0x1000000;  // bit 24: a global (S12X) adjustment

struct Mapping {
    int family = 0;
    long page = 0;         // PageOption, 0 without +page
    uint32_t bank_start = 0;
    uint32_t bank_end = 0;
    long bank_shift = 0;
};

struct MappedAddress {
    uint32_t address;
    uint32_t adjustment;
};

// The address and adjustment of a section (rules for image sections; the
// caller applies the "(init)" rule and keeps ".debug"/".info." off rule 1).
MappedAddress map_section_address(const Mapping& m, uint32_t physical, uint32_t logical,
                                  bool global_rule = true);
uint32_t global_to_paged(const Mapping& m, uint32_t a);
uint32_t hc12_variable_address(const Mapping& m, uint32_t a);
uint32_t hcs08_variable_address(const Mapping& m, uint32_t a);
// A symbol value or record address plus its section's adjustment.
uint32_t apply_adjustment(const Mapping& m, uint32_t value, uint32_t adjustment);
