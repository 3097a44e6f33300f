// Checks of the linker's tables and arithmetic that need no input files.
#include <gtest/gtest.h>

#include <string>

#include "tools/link/model.h"

namespace {

TEST(Checksum, AlgorithmsOverKnownBytes) {
    const std::string digits = "123456789";
    std::vector<uint8_t> d(digits.begin(), digits.end());
    // CRC from 0xFFFF, polynomial 0x1021, most significant bit first.
    EXPECT_EQ(checksum_bytes(d, 2, true, 0xFFFF), 0x29B1);
    // Rotate-and-XOR over 1, 2: rotl(0)^1 = 1, rotl(1)^2 = 0.
    std::vector<uint8_t> two = {1, 2};
    EXPECT_EQ(checksum_bytes(two, 0, false, 0), 0);
    std::vector<uint8_t> one = {0x81};
    EXPECT_EQ(checksum_bytes(one, 0, false, 0), 0x81);
    // Interleaved lanes: lanes 1 and 2 folded: ((0^1) rotl) ^2 rotl = (2^2)<<1 = 0... then rotate.
    EXPECT_EQ(checksum_bytes(two, 1, false, 0), 0);
    std::vector<uint8_t> lanes = {0x80, 0x01};
    // sum = rotl(0 ^ 0x80) = 0x01; sum = rotl(0x01 ^ 0x01) = 0.
    EXPECT_EQ(checksum_bytes(lanes, 1, false, 0), 0);
    std::vector<uint8_t> lanes2 = {0x01, 0x00};
    // rotl(1) = 2; rotl(2 ^ 0) = 4.
    EXPECT_EQ(checksum_bytes(lanes2, 1, false, 0), 4);
}

TEST(Placement, BitRangeBytes) {
    struct Case {
        Addr address, count, bytes;
    } cases[] = {
        {0, 8, 1}, {0, 9, 2}, {kUnset, 16, 2}, {3, 5, 1}, {3, 6, 2}, {3, 2, 1}, {7, 17, 3},
    };
    for (const Case& c : cases) EXPECT_EQ(bit_range_bytes(c.address, c.count), c.bytes) << c.address << " " << c.count;
}

}  // namespace
