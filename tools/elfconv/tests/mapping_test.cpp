// Address mapping rules and output names.
#include <gtest/gtest.h>

#include "tools/elfconv/converter.h"

namespace {

Mapping hc12(long page) { return Mapping{6, page, 0, 0, 0}; }
Mapping s12x(long page) { return Mapping{15, page, 0, 0, 0}; }

TEST(ConverterMapping, SectionAddresses) {
    struct Case {
        Mapping m;
        uint32_t physical, logical, address, adjustment;
    };
    const Case cases[] = {
        {hc12(1), 0x38000, 0x8000, 0xE8000, 0xE0000},        // 16 KB window
        {hc12(0), 0x38000, 0x8000, 0x38000, 0x30000},        // no +page: the physical address
        {hc12(1), 0x4000, 0x4000, 0x4000, 0},                // outside the window
        {hc12(2), 0x3F000, 0x7000, 0x3F7000, 0x3F0000},      // 4 KB window
        {hc12(2), 0x38000, 0x8000, 0x8000, 0},               // bit 2 alone: the 16 KB window is not paged
        {Mapping{16, 9, 0, 0, 0}, 0x28000, 0x8000, 0xA8000, 0xA0000},   // HCS08: physical >> 14 == 2
        {Mapping{16, 9, 0, 0, 0}, 0x1C000, 0xC000, 0x78000, 0x70000},  // above 0xFFFF
        {Mapping{16, 9, 0, 0, 0}, 0xC000, 0xC000, 0xC000, 0},
        {Mapping{8, 0, 0x8000, 0x10000, 15}, 0x48000, 0x8000, 0x98000, 0x90000},  // bank window
        {Mapping{8, 0, 0x8000, 0x10000, 15}, 0x48000, 0x4000, 0x4000, 0},
        {Mapping{8, 0, 0x8000, 0x10000, 40}, 0x48000, 0x8000, 0x8000, 0},         // shift of 32 or more: page 0
        {s12x(0), 0x7F8000, 0x8000, 0x17F8000, 0x17F0000},
        {s12x(1), 0x7F8000, 0x8000, 0xFE8000, 0x17F0000},
        // Linked at page x 16 KB (the kit's hcs12x.lkf puts page 0xe0 at 0x380000).
        {s12x(1), 0x380000, 0x8000, 0xE08000, 0x1378000},
        {s12x(0), 0x380000, 0x8000, 0x1380000, 0x1378000},
    };
    for (const Case& c : cases) {
        MappedAddress a = map_section_address(c.m, c.physical, c.logical);
        EXPECT_EQ(a.address, c.address) << std::hex << c.physical << " " << c.logical;
        EXPECT_EQ(a.adjustment, c.adjustment) << std::hex << c.physical << " " << c.logical;
    }
}

TEST(ConverterMapping, GlobalToPagedAndVariableAddresses) {
    struct Case {
        uint32_t in, paged, unpaged;
    };
    const Case cases[] = {
        {0x7F8123, 0xFE8123, 0x17F8123},  // program pages
        {0x100400, 0x10800, 0x1100400},   // EEPROM pages
        {0xFF800, 0xFF1800, 0x10FF800},   // RAM pages
        {0x200000, 0x1200000, 0x1200000}, // between the EEPROM and program pages
        {0x380123, 0xE08123, 0x1380123},  // program page 0xe0 linked at page x 16 KB
        {0x300000, 0xC08000, 0x1300000},  // the first such page
        {0x2FFFFF, 0x12FFFFF, 0x12FFFFF}, // below it
        {0xC000, 0xC000, 0xC000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(global_to_paged(s12x(1), c.in), c.paged) << std::hex << c.in;
        EXPECT_EQ(global_to_paged(s12x(0), c.in), c.unpaged) << std::hex << c.in;
    }
    EXPECT_EQ(hc12_variable_address(hc12(0), 0x38123), 0x8123u);
    EXPECT_EQ(hc12_variable_address(hc12(1), 0x38123), 0x38123u);
    EXPECT_EQ(hc12_variable_address(hc12(5), 0x31000), 0x1000u);    // bit 4: outside the window
    EXPECT_EQ(hc12_variable_address(hc12(5), 0x38123), 0x38123u);
    EXPECT_EQ(hc12_variable_address(hc12(6), 0x37123), 0x37123u);   // 4 KB window starts at 0x7000
    EXPECT_EQ(hcs08_variable_address(Mapping{16, 9, 0, 0, 0}, 0x18000), 0x1018000u);
    EXPECT_EQ(hcs08_variable_address(Mapping{16, 0, 0, 0, 0}, 0x18000), 0x18000u);
    // A global adjustment passes the sum through the paging rules.
    EXPECT_EQ(apply_adjustment(s12x(1), 0x8123, 0x7F0000 | kGlobalMark), 0xFE8123u);
    EXPECT_EQ(apply_adjustment(hc12(0), 0x8123, 0x30000), 0x38123u);
}

TEST(ConverterMapping, OutputNames) {
    struct Case {
        const char* operand;
        const char* output;
    };
    const Case cases[] = {
        {"prog.h12", "prog.elf"},
        {"prog", "prog.elf"},
        {"dir.v2\\prog", "dir.v2/prog.elf"},  // the dot of a directory is not an extension
        {"dir.v2/prog", "dir.v2/prog.elf"},
        {"./prog", "./prog.elf"},
        {"../out/prog.a.h12", "../out/prog.a.elf"},
        {"dir/.hidden", "dir/.hidden.elf"},
    };
    for (const Case& c : cases) EXPECT_EQ(default_output_name(c.operand), c.output) << c.operand;
}

}  // namespace
