// The converter's tables against their rows and counts, and the register
// locations of every family.
#include <gtest/gtest.h>

#include <set>

#include "tools/elfconv/abbreviations.h"
#include "tools/elfconv/converter.h"

namespace {

TEST(ConverterTables, ProcessorTableRowsAndSelection) {
    auto rows = processor_table();
    ASSERT_EQ(rows.size(), 26u);
    struct Row {
        size_t index;
        uint8_t ei_data, family, number, type, address_size, int32, bit_types;
        uint16_t machine;
        const char* name;
    };
    const Row expected[] = {
        {0, 2, 1, 1, 0, 2, 0, 0, 72, "68HC05"},   {5, 2, 6, 1, 5, 4, 0, 0, 53, "68HC12"},
        {7, 2, 15, 1, 7, 4, 0, 0, 53, "68HCS12X"}, {8, 2, 19, 1, 12, 3, 0, 0, 0x4DEF, "S12Z"},
        {10, 2, 5, 1, 11, 2, 0, 0, 70, "EPADIMD"}, {16, 2, 8, 3, 5, 4, 1, 0, 4, "ColdFire"},
        {17, 2, 10, 0, 5, 4, 1, 0, 39, "MCORE"},   {20, 2, 17, 6, 3, 2, 0, 1, 66, "STM8"},
        {22, 2, 18, 3, 8, 4, 1, 0, 20, "PowerPC"}, {24, 1, 20, 14, 1, 4, 1, 0, 40, "Cortex-M"},
        {25, 1, 21, 15, 0, 4, 1, 0, 173, "RX"},
    };
    for (const Row& r : expected) {
        const ProcessorEntry& p = rows[r.index];
        EXPECT_EQ(std::tuple(p.ei_data, p.family, p.number, p.type, p.address_size, p.int32, p.bit_types, p.machine,
                             std::string(p.name)),
                  std::tuple(r.ei_data, r.family, r.number, r.type, r.address_size, r.int32, r.bit_types, r.machine,
                             std::string(r.name)))
            << "row " << r.index;
    }
    // Every (number, type) pair names one row.
    std::set<std::pair<int, int>> keys;
    for (const ProcessorEntry& p : rows) keys.insert({p.number, p.type});
    EXPECT_EQ(keys.size(), 26u);

    Target t;
    ASSERT_TRUE(select_processor(t, 1, 5, false));
    EXPECT_STREQ(t.row->name, "68HC12");
    ASSERT_TRUE(select_processor(t, 1, 7, false));
    EXPECT_STREQ(t.row->name, "68HCS12X");
    EXPECT_FALSE(select_processor(t, 6, 1, false));
}

TEST(ConverterTables, FamilyParametersAndTypeSizeEdits) {
    EXPECT_EQ(family_parameters().size(), 19u);
    struct Case {
        uint8_t number, type;
        bool so;
        int return_size, stack_adjustment;
        int int_size, pointer_size, enum77_size;
    };
    const Case cases[] = {
        {1, 5, true, 2, 0, 2, 2, 2},     // 68HC12: -so is not honoured
        {1, 7, false, 2, 0, 2, 2, 2},    // 68HCS12X
        {1, 0, true, 2, 1, 2, 2, 2},     // 68HC05 with -so
        {1, 0, false, 2, 0, 2, 2, 2},    // 68HC05
        {1, 4, false, 4, 0, 2, 2, 2},    // 68HC11
        {1, 11, true, 5, 1, 2, 2, 2},    // EPADIMD
        {1, 6, false, 2, 0, 2, 4, 4},    // 68HC16: wide pointers
        {3, 0, false, 8, 0, 4, 4, 4},    // 68000
        {6, 3, false, 2, 1, 2, 2, 2},    // STM8
        {1, 12, false, 3, 0, 2, 3, 2},   // S12Z
        {14, 1, false, 0, 0, 4, 4, 4},   // Cortex-M
        {15, 0, false, 4, 0, 4, 4, 4},   // RX
        {1, 2, false, 0, 0, 2, 2, 2},    // 6800-03: nothing set
    };
    for (const Case& c : cases) {
        Target t;
        ASSERT_TRUE(select_processor(t, c.number, c.type, c.so));
        EXPECT_EQ(t.return_address_size, c.return_size) << t.row->name;
        EXPECT_EQ(t.stack_adjustment, c.stack_adjustment) << t.row->name;
        EXPECT_EQ(t.sizes[24], c.int_size) << t.row->name;
        EXPECT_EQ(t.sizes[26], c.int_size) << t.row->name;
        EXPECT_EQ(t.sizes[64], c.pointer_size) << t.row->name;
        EXPECT_EQ(t.sizes[77], c.enum77_size) << t.row->name;
    }
}

TEST(ConverterTables, TypeSizesAndBaseTypes) {
    auto sizes = default_type_sizes();
    EXPECT_EQ(sizes.size(), 35u);
    std::map<int, int> by_size;
    for (const TypeSizeRow& r : sizes) ++by_size[r.size];
    EXPECT_EQ(by_size, (std::map<int, int>{{0, 3}, {1, 7}, {2, 14}, {4, 7}, {8, 4}}));
    auto base = base_type_table();
    ASSERT_EQ(base.size(), 19u);
    EXPECT_STREQ(base[0].name, "_Bool");
    EXPECT_EQ(base[0].encoding, 2);
    EXPECT_EQ(base[14].code, 43);
    EXPECT_STREQ(base[14].name, "float");
    EXPECT_STREQ(base[18].name, "void");
    // Every named base type has a size ("float" of code 43 included), except void's own 2.
    Target t;
    ASSERT_TRUE(select_processor(t, 1, 5, false));
    for (const BaseTypeRow& r : base) EXPECT_GT(t.sizes[r.code], 0) << r.name;
}

TEST(ConverterTables, AbbreviationTemplates) {
    auto templates = abbrev_templates();
    EXPECT_EQ(templates.size(), 29u);
    const AbbrevTemplate* block = find_abbrev_template(TAG_lexical_block, 0);
    ASSERT_TRUE(block);
    EXPECT_TRUE(block->children);
    EXPECT_EQ(block->attributes.size(), 2u);  // low and high pc
    const AbbrevTemplate* subprogram = find_abbrev_template(TAG_subprogram, 0);
    const AbbrevTemplate* void_subprogram = find_abbrev_template(TAG_void_subprogram, 0);
    ASSERT_TRUE(subprogram && void_subprogram);
    EXPECT_EQ(subprogram->attributes.size(), 8u);
    EXPECT_EQ(void_subprogram->attributes.size(), 7u);
    EXPECT_EQ(find_abbrev_template(TAG_compile_unit, 6)->attributes.size(), 7u);
    EXPECT_EQ(find_abbrev_template(TAG_member, 1)->attributes.size(), 6u);
    // A unit with location lists and no single range: low_pc alone, its base.
    EXPECT_EQ(find_abbrev_template(TAG_compile_unit, 3)->attributes.size(), 5u);
    EXPECT_EQ(find_abbrev_template(TAG_compile_unit, 7)->attributes.size(), 6u);
    EXPECT_EQ(find_abbrev_template(TAG_compile_unit, 8), nullptr);
}

// register_location by family: register code, type code, window word -> expression.
TEST(ConverterTables, RegisterLocationsOfEveryFamily) {
    struct Case {
        uint8_t number, type;  // header bytes of a row of the family
        uint32_t reg, type_code, window;
        std::vector<uint8_t> expression;
    };
    const Case cases[] = {
        {1, 5, 0, 32, 0, {0x53, 0x93, 0x02, 0x57, 0x93, 0x02}},  // 68HC12 long
        {1, 5, 0, 24, 0, {0x53}},                                // 68HC12 int
        {1, 7, 4, 33, 0, {0x53, 0x93, 0x02, 0x57, 0x93, 0x02}},  // 68HCS12X unsigned long
        {1, 7, 4, 64, 0, {0x53}},                                // pointer size code is not wide
        {7, 0, 1, 24, 0, {0x53}},                                // MLX16
        {1, 0, 0, 8, 0, {0x50}},                                 // 68HC05 char in A
        {1, 1, 1, 8, 0, {0x57}},                                 // 68HC08 char in X
        {1, 9, 0, 24, 0, {0x50, 0x93, 0x01, 0x57, 0x93, 0x01}},  // 68HCS08 int is a pair
        {6, 0, 0, 8, 0, {0x52}},                                 // ST7
        {6, 0, 0x08, 8, 0, {0x52}},                              // bit 8: register 0
        {6, 0, 0x04, 8, 0, {0x53}},                              // bit 4: register 1
        {6, 2, 1, 24, 0, {0x60}},                                // STM7 wide
        {6, 3, 2, 8, 0, {0x61}},                                 // STM8 char, code 2
        {6, 3, 1, 8, 0, {0x62}},
        {6, 3, 0, 8, 0, {0x52}},
        {6, 3, 3, 24, 0, {0x65}},
        {6, 3, 1, 24, 0, {0x53}},
        {0, 5, 0, 24, 0, {0x52}},                                // MCORE
        {0, 5, 0, 48, 0, {0x53, 0x93, 0x02, 0x52, 0x93, 0x02}},
        {3, 0, 0x04, 32, 0, {0x55}},                             // 68000
        {3, 0, 0x90, 32, 0, {0x5B}},
        {3, 0, 0x05, 32, 0, {}},                                 // an untabled code: no location
        {3, 8, 4, 32, 0, {0x70}},                                // PowerPC
        {3, 8, 6, 32, (2 << 10) | (9 << 5) | 4, {0x6E}},         // outside the window: unchanged
        {3, 8, 4, 32, (31 << 10) | (1 << 5) | 4, {0x52}},        // inside: moved down by 31 - 1
        {14, 1, 1, 32, 0, {0x50}},                               // Cortex-M
        {14, 1, 10, 32, 0, {0x5A}},                              // n = 9 is raised to 10
        {15, 0, 1, 32, 0, {0x51}},                               // RX
        {1, 12, 0x04, 24, 0, {0x90, 0x2A}},                      // S12Z
        {1, 12, 0x04, 24, 0x100, {0x90, 0x2B}},
        {1, 12, 0x90, 24, 0, {0x57}},
        {1, 12, 0x90, 24, 1, {0x58}},
        {1, 12, 0x40 | 10, 24, 0x4000, {0x90, 0x34}},
        {1, 12, 0x60 | 2, 24, 0, {0x90, 0x2C}},
        {1, 12, 0x60 | 8, 24, 0, {0x57}},
        {1, 12, 0x60 | 16, 24, 0, {0x90, 0x38}},
    };
    for (const Case& c : cases) {
        Conversion cv;
        ASSERT_TRUE(select_processor(cv.target, c.number, c.type, false));
        EXPECT_EQ(register_location(cv, c.reg, c.type_code, c.window), c.expression)
            << cv.target.row->name << " register " << c.reg << " type " << c.type_code;
    }
    // Families without register numbering end the conversion.
    Conversion cv;
    ASSERT_TRUE(select_processor(cv.target, 1, 4, false));
    try {
        register_location(cv, 0, 24, 0);
        ADD_FAILURE() << "no failure";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.kind, MessageKind::plain);
        EXPECT_EQ(e.text, "Registers for this processor are not implemented !!\n");
    }
}

TEST(ConverterTables, S12zParameterRegisters) {
    Conversion cv;
    ASSERT_TRUE(select_processor(cv.target, 1, 12, false));
    S12zAllocator chars, ints, mixed;
    EXPECT_EQ(allocate_s12z_register(cv, chars, 0, 8, 0), 0u);
    EXPECT_EQ(allocate_s12z_register(cv, chars, 1, 8, 0), 1u);
    EXPECT_EQ(allocate_s12z_register(cv, ints, 0, 24, 0), 2u);
    EXPECT_EQ(allocate_s12z_register(cv, ints, 2, 24, 0), 3u);
    // A char away from the running offset takes a 2-byte register; a long takes 6.
    EXPECT_EQ(allocate_s12z_register(cv, mixed, 1, 8, 0), 2u);
    EXPECT_EQ(allocate_s12z_register(cv, mixed, 2, 32, 0), 6u);
    EXPECT_EQ(allocate_s12z_register(cv, mixed, 6, 32, 0), 7u);
}

}  // namespace
