// Checks of the linker's tables and arithmetic that need no input files.
#include <gtest/gtest.h>

#include <string>

#include "tools/common/options.h"
#include "tools/link/model.h"

namespace {

// The second argument picks the algorithm: 0 rotates the sum and then XORs the byte in, 1 XORs
// first and then rotates, and 2 is run here as a CRC.
TEST(Checksum, AlgorithmsOverKnownBytes) {
    const std::string digits = "123456789";
    std::vector<uint8_t> d(digits.begin(), digits.end());
    // CRC from 0xFFFF, polynomial 0x1021, most significant bit first.
    EXPECT_EQ(checksum_bytes(d, 2, true, 0xFFFF), 0x29B1);
    // Rotate-and-XOR over 1, 2: rotl(0)^1 = 1, rotl(1)^2 = 0.
    std::vector<uint8_t> two = {1, 2};
    EXPECT_EQ(checksum_bytes(two, 0, false, 0), 0);
    std::vector<uint8_t> one = {0x81};
    // One byte comes out unchanged because the rotation acts on the zero start value: rotl(0) ^
    // 0x81 = 0x81. XOR before rotation would give 0x03.
    EXPECT_EQ(checksum_bytes(one, 0, false, 0), 0x81);
    // Interleaved lanes: lanes 1 and 2 folded: ((0^1) rotl) ^2 rotl = (2^2)<<1 = 0... then rotate.
    EXPECT_EQ(checksum_bytes(two, 1, false, 0), 0);
    // The top bit of 0x80 has to wrap round to bit 0; a plain shift would lose it and end at 2.
    std::vector<uint8_t> lanes = {0x80, 0x01};
    // sum = rotl(0 ^ 0x80) = 0x01; sum = rotl(0x01 ^ 0x01) = 0.
    EXPECT_EQ(checksum_bytes(lanes, 1, false, 0), 0);
    // Tells the order of the two steps apart: rotating before the XOR would give 1 and then 2, not
    // 4.
    std::vector<uint8_t> lanes2 = {0x01, 0x00};
    // rotl(1) = 2; rotl(2 ^ 0) = 4.
    EXPECT_EQ(checksum_bytes(lanes2, 1, false, 0), 4);
}

// The result is the number of bytes touched by count bits from a bit address, so the start within
// its byte matters: 5 bits from bit 3 end at bit 7 and take one byte, 6 bits reach bit 8 and take
// two.
TEST(Placement, BitRangeBytes) {
    struct Case {
        Addr address, count, bytes;
    } cases[] = {
        {0, 8, 1}, {0, 9, 2}, {kUnset, 16, 2}, {3, 5, 1}, {3, 6, 2}, {3, 2, 1}, {7, 17, 3},
    };
    for (const Case& c : cases) EXPECT_EQ(bit_range_bytes(c.address, c.count), c.bytes) << c.address << " " << c.count;
}

}  // namespace

// Declared outside the unnamed namespaces, since a declaration inside one would name a different
// function with internal linkage.
size_t processor_handler_count();
std::span<const OptionEntry> segment_option_table();

namespace {

// The counts are fixed here, so a row added to or taken from either table fails this test until
// the number is changed too.
TEST(Tables, RowsOfTheOptionAndHandlerTables) {
    auto seg = segment_option_table();
    ASSERT_EQ(seg.size(), 21u);
    EXPECT_STREQ(seg.front().spec, "a*   after a segment");
    EXPECT_STREQ(seg.back().spec, "x    expandable");
    // Processors 1 (type 12), 3 (type 8), 6, 7, 9, 10 (two handlers), 12, 14, 15.
    EXPECT_EQ(processor_handler_count(), 10u);
}

struct HandlerCase {
    int processor, type, code;
    std::vector<uint8_t> before;
    Addr value, phys;
    const char* message;
    std::vector<uint8_t> after;
};

// Processor 12 code 1 doubles 0x1234 to 0x2468 and stores it low byte first as 68 24, while 0x8000
// doubled no longer fits 16 bits. Rows with a message expect the bytes unchanged.
TEST(Handlers, ProcessorSpecificFields) {
    const HandlerCase cases[] = {
        {12, 0, 1, {0, 0}, 0x8000, 0, "address too large", {0, 0}},
        {12, 0, 1, {0, 0}, 0x1234, 0, "", {0x68, 0x24}},
        {12, 0, 2, {0, 0}, 0x1235, 0, "misaligned address", {0, 0}},
        {1, 12, 3, {0}, 0x2F000, 0, "", {0x02}},
        {1, 12, 1, {0}, 0x40000, 0, "u18 address overflow", {0}},
        {6, 0, 0, {0}, 0xFF10, 0, "", {0x88}},
        {6, 0, 0, {0}, 0xFE10, 0, "invalid bit address", {0}},
        {9, 1, 2, {0x05}, 40, 0, "", {0x45}},
        {10, 0, 1, {0}, 0, 66, "", {0x02}},
        {10, 0, 1, {0}, 0, 65, "bad callt address", {0}},
        {15, 0, 4, {0, 0}, 0x200, 0, "", {0x00, 0x01}},
        {14, 0, 3, {0, 0, 0, 0}, 0x123, 0, "", {0, 0, 0x23, 0x01}},
        {3, 8, 7, {0, 0, 0, 0}, 0, 0x12345678, "", {0, 0, 0x12, 0x34}},
        {5, 0, 0, {0}, 0, 0, "bad reloc code", {0}},
    };
    for (const HandlerCase& c : cases) {
        // L is global, so it is replaced before each row; otherwise the settings of one case would
        // carry over into the next.
        L = LinkState();
        L.processor = c.processor;
        L.proc_type = c.type;
        OutputSegment seg;
        seg.data = c.before;
        HandlerContext ctx{&seg, 0, c.value, c.phys};
        bool one = false;
        EXPECT_EQ(run_processor_handler(c.code, ctx, one), c.message) << c.processor << "/" << c.code;
        EXPECT_EQ(seg.data, c.after) << c.processor << "/" << c.code;
    }
}

// The last of the eight 32-bit words becomes the negated sum of the seven before it, so that the
// eight add up to zero: 0x1000 gives 0xFFFFF000.
TEST(Handlers, VectorChecksumOfProcessorFourteen) {
    L = LinkState();
    L.processor = 14;
    L.segments.push_back(std::make_unique<OutputSegment>());
    OutputSegment& s = *L.segments.back();
    s.name = "vectors";
    s.phys = 0;
    s.data.assign(32, 0);
    s.data[0] = 0x00;
    s.data[1] = 0x10;  // word 0 = 0x1000, low byte first
    const uint8_t magic[] = {0x11, 0x50, 0xE8, 0xC4};
    std::copy(std::begin(magic), std::end(magic), s.data.begin() + 28);
    patch_vector_checksum();
    EXPECT_EQ(std::vector<uint8_t>(s.data.begin() + 28, s.data.end()), (std::vector<uint8_t>{0x00, 0xF0, 0xFF, 0xFF}));
    L = LinkState();
}

}  // namespace
