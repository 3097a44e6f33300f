// Builtin expansions that need no program: the byte and mask _btas works on.
#include <gtest/gtest.h>

#include "tools/codegen/builtins.h"

namespace {

// A bit-field type word: type code, bit offset and width.
TypeWord field(int code, int offset, int width) { return static_cast<TypeWord>(code | offset << 4 | width << 10); }

TEST(Btas, ByteAndMaskOfTheTestedBits) {
    struct Case {
        TypeWord type;
        int32_t value;
        int32_t offset;
        uint32_t mask;
    } cases[] = {
        {2, 0x04, 0, 0x04},                      // char: the byte itself
        {5, 0x04, 1, 0x04},                      // int: its low byte
        {5, 0x0200, 0, 0x02},                    // int, high byte bits: one byte down
        {8, 0x10000, 1, 0x01},                   // long bit 16: its second byte
        {6, 0x80, 3, 0x80},                      // long: its lowest byte
        {field(4, 3, 4), 2, 1, 0x10},            // int field at bit 3: value shifted into place
        {field(4, 6, 4), 0xF, 1, 0x3C0},         // across the two bytes: too wide for one
        {field(13, 2, 3), 0xFF, 0, 0x1C},        // the value is cut to the field's width
        {field(7, 20, 4), 1, 1, 0x10},           // long field at bit 20
    };
    for (const Case& c : cases) {
        int32_t offset = -99;
        uint32_t mask = 0;
        ASSERT_TRUE(btas_mask(c.type, c.value, offset, mask)) << std::hex << c.type;
        EXPECT_EQ(offset, c.offset) << std::hex << c.type << " " << c.value;
        EXPECT_EQ(mask, c.mask) << std::hex << c.type << " " << c.value;
    }
    int32_t offset;
    uint32_t mask;
    EXPECT_FALSE(btas_mask(9, 1, offset, mask));   // float
    EXPECT_FALSE(btas_mask(10, 1, offset, mask));  // double
}

}  // namespace
