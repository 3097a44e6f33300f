// Relocation flows: the byte vectors of the format, the addend widths of every
// kind, kind 15 sub-codes, and flows refused by the decoder.
#include <gtest/gtest.h>

#include "tools/asm/relocation_flow.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A refused flow fails the test through EXPECT_TRUE but does not stop it: the caller still gets
// whatever is in out, so its own comparison usually reports the same flow a second time.
Bytes encode(const RelocationFlow& flow) {
    Bytes out;
    std::string error;
    EXPECT_TRUE(encode_relocation_flow(flow, out, error)) << error;
    return out;
}

// Positions are absolute here; make_relocation_flow turns the gaps between them into skips. The
// extended fields keep their defaults, so a kind 15 made this way has sub-code 0.
FlowRelocation at(uint32_t position, uint8_t kind, uint16_t index, uint32_t addend = 0) {
    FlowRelocation r;
    r.position = position;
    r.kind = kind;
    r.index = index;
    r.addend_high = addend;
    return r;
}

// Each case runs both ways, relocations to bytes and bytes back to relocations. A skip counts from
// the position of the previous relocation, not from the end of its field: 0 to 100 is written as
// 0x40 0x64, which is 0x4000 with 100 in the low bits. A two-byte skip holds at most 0x3FFF, so
// 20000 becomes 0x7F 0xFF and then 0x4E 0x21, for 16383 + 3617.
TEST(RelocationFlow, WriterSkipsAndIndices) {
    struct Case {
        const char* what;
        std::vector<FlowRelocation> relocations;
        Bytes bytes;
    } cases[] = {
        {"distance 100 gives the two-byte skip", {at(0, 0, 1), at(100, 0, 1)},
         {0x80, 0x01, 0x40, 0x64, 0x80, 0x01}},
        {"distance 20000 splits into 16383 and 3617", {at(20000, 1, 2)},
         {0x7F, 0xFF, 0x4E, 0x21, 0x81, 0x02}},
        {"distance 63 fits one byte", {at(63, 1, 2)}, {0x3F, 0x81, 0x02}},
        {"distance 64 takes two", {at(64, 1, 2)}, {0x40, 0x40, 0x81, 0x02}},
        {"index 300 sets bit 5", {at(0, 1, 300)}, {0xA1, 0x01, 0x2C}},
        {"two codes at one position have no skip between",
         {[] { auto r = at(1, 15, 7); return r; }(), at(1, 1, 7)},
         {0x01, 0x8F, 0x07, 0x00, 0x81, 0x07}},
    };
    for (const auto& c : cases) {
        RelocationFlow flow = make_relocation_flow(c.relocations);
        EXPECT_EQ(encode(flow), c.bytes) << c.what;
        RelocationFlow back;
        std::string error;
        // The limits are the size of the data and the highest index accepted. They must stay above
        // the largest values in the table, position 20000 and index 300, or the decoder refuses a
        // good case.
        ASSERT_TRUE(decode_relocation_flow(c.bytes, {30000, 1000}, back, error)) << c.what << error;
        EXPECT_EQ(back, flow) << c.what;
        // The flow itself holds distances only. flow_relocations adds them up, so the two skips of
        // the 20000 case must come back as one relocation at 20000.
        auto positions = flow_relocations(back);
        ASSERT_EQ(positions.size(), c.relocations.size()) << c.what;
        for (size_t i = 0; i < positions.size(); ++i)
            EXPECT_EQ(positions[i].position, c.relocations[i].position) << c.what;
    }
}

// Addend bytes per kind: none for 0-3 and 12, two for the other odd kinds,
// three for the other even kinds (5 and 13 carry two, 14 three).
TEST(RelocationFlow, AddendBytesOfEveryKind) {
    // Kind 15 has no fixed length, since its sub-code decides whether an offset follows. Its -1 is
    // a placeholder that the loop, which ends at 14, does not reach.
    const int expected[16] = {0, 0, 0, 0, 3, 2, 3, 2, 3, 2, 3, 2, 0, 2, 3, -1};
    for (uint8_t kind = 0; kind < 15; ++kind) {
        EXPECT_EQ(relocation_kinds()[kind].kind, kind);
        EXPECT_EQ(relocation_kinds()[kind].addend_bytes, expected[kind]) << int(kind);
        // Byte i of the addend is i + 1, so the check below also catches a wrong byte order:
        // 0x010203 must come out as 1, 2, 3.
        uint32_t addend = expected[kind] == 0 ? 0 : expected[kind] == 2 ? 0x0102 : 0x010203;
        RelocationFlow flow = make_relocation_flow(std::vector{at(0, kind, 3, addend)});
        Bytes bytes = encode(flow);
        // Two bytes come before the addend: the code with the kind, and the index 3, which fits
        // one byte. This must be an ASSERT because the next line reads up to the expected length.
        ASSERT_EQ(bytes.size(), size_t(2 + expected[kind])) << int(kind);
        for (int i = 0; i < expected[kind]; ++i) EXPECT_EQ(bytes[2 + i], i + 1) << int(kind);
        RelocationFlow back;
        std::string error;
        ASSERT_TRUE(decode_relocation_flow(bytes, {8, 3}, back, error)) << int(kind) << error;
        EXPECT_EQ(back, flow) << int(kind);
    }
    // The flow bytes 0x85 0x03 0x01 0x02: kind 5, index 3, addend 0x0102.
    RelocationFlow flow;
    std::string error;
    ASSERT_TRUE(decode_relocation_flow(Bytes{0x85, 0x03, 0x01, 0x02}, {0, 3}, flow, error)) << error;
    ASSERT_EQ(flow.codes.size(), 1u);
    EXPECT_EQ(flow.codes[0].relocation.addend_high, 0x0102u);
}

// After the code and the index comes the sub-code, then a four-byte offset, high byte first;
// sub-code 0 has no offset and ends after three bytes. Bit 0x10 of the code byte marks the
// relocation as pc-relative, which is why 0x9F differs from 0x8F.
TEST(RelocationFlow, ExtendedSubCodes) {
    struct Case {
        Bytes bytes;
        uint8_t sub;
        uint32_t offset;
        bool pc;
    } cases[] = {
        {{0x8F, 0x00, 0x00}, 0, 0, false},
        {{0x8F, 0x05, 0x01, 0x00, 0x00, 0x12, 0x34}, 1, 0x1234, false},
        {{0x9F, 0x05, 0x10, 0xFF, 0xFF, 0xFF, 0xF0}, 16, 0xFFFFFFF0, true},
        {{0x8F, 0x05, 0x11, 0x00, 0x00, 0x00, 0x02}, 17, 2, false},
    };
    for (const auto& c : cases) {
        RelocationFlow flow;
        std::string error;
        ASSERT_TRUE(decode_relocation_flow(c.bytes, {2, 5}, flow, error)) << error;
        ASSERT_EQ(flow.codes.size(), 1u);
        const auto& r = flow.codes[0].relocation;
        EXPECT_EQ(r.kind, 15);
        EXPECT_EQ(r.extended_code, c.sub);
        EXPECT_EQ(r.extended_offset, c.offset);
        EXPECT_EQ(r.pc_relative, c.pc);
        // Encoding the decoded flow must give the same bytes, so a field the decoder dropped would
        // show here even if the checks above missed it.
        EXPECT_EQ(encode(flow), c.bytes);
    }
}

TEST(RelocationFlow, DecoderRefusesFlowsOutsideTheirBounds) {
    struct Case {
        const char* what;
        Bytes bytes;
        FlowLimits limits;
    } cases[] = {
        {"two-byte skip cut off", {0x40}, {100, 5}},
        {"index cut off", {0x81}, {100, 5}},
        {"two-byte index cut off", {0xA1, 0x00}, {100, 5}},
        {"addend cut off", {0x84, 0x01, 0x00, 0x00}, {100, 5}},
        {"extended offset cut off", {0x8F, 0x01, 0x01, 0x00, 0x00, 0x00}, {100, 5}},
        {"sub-code cut off", {0x8F, 0x01}, {100, 5}},
        {"index above the tables", {0x81, 0x06}, {100, 5}},
        {"skip past the data", {0x0B}, {10, 5}},
        {"16-bit field over the end of the data", {0x09, 0x81, 0x01}, {10, 5}},
        {"9-bit field over the end of the data", {0x09, 0x8F, 0x01, 0x11, 0, 0, 0, 1}, {10, 5}},
    };
    // The first six flows end in the middle of a code; the others are complete but break a limit.
    // With 10 bytes of data, a skip of 11 is refused, and so is a two-byte field at 9, which would
    // end at 11. A refusal must also leave a message.
    for (const auto& c : cases) {
        RelocationFlow flow;
        std::string error;
        EXPECT_FALSE(decode_relocation_flow(c.bytes, c.limits, flow, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    // The last byte of the data takes a one-byte field; a check needs none.
    RelocationFlow flow;
    std::string error;
    // With 10 bytes of data, the skip of 9 puts the one-byte field of kind 0 on the last byte. The
    // skip of 1 then reaches 10, the very end, where only a code that takes no data, such as
    // sub-code 0, is accepted.
    EXPECT_TRUE(decode_relocation_flow(Bytes{0x09, 0x80, 0x01, 0x01, 0x8F, 0x00, 0x00}, {10, 5},
                                       flow, error))
        << error;
}

// The codes are built by hand because make_relocation_flow picks the skip and index forms by
// itself. Each case is just past a width: 63 for a short skip, 16383 for a long one, 255 for a
// one-byte index, 15 for the kind and 0xFFFF for a two-byte addend.
TEST(RelocationFlow, EncoderRefusesWhatTheFormatCannotHold) {
    struct Case {
        const char* what;
        FlowCode code;
    } cases[] = {
        {"short skip of 64", [] { FlowCode c; c.is_skip = true; c.distance = 64; return c; }()},
        {"long skip of 16384",
         [] { FlowCode c; c.is_skip = true; c.long_skip = true; c.distance = 16384; return c; }()},
        {"index 256 in one byte", [] { FlowCode c; c.relocation.index = 256; return c; }()},
        {"kind 16", [] { FlowCode c; c.relocation.kind = 16; return c; }()},
        {"addend of kind 7 wider than two bytes",
         [] { FlowCode c; c.relocation.kind = 7; c.relocation.addend_high = 0x10000; return c; }()},
    };
    for (const auto& c : cases) {
        RelocationFlow flow;
        flow.codes.push_back(c.code);
        Bytes out;
        std::string error;
        EXPECT_FALSE(encode_relocation_flow(flow, out, error)) << c.what;
    }
}

}  // namespace
