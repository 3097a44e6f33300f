#include <gtest/gtest.h>

#include "debugger/target/flash_routines/routine_file.h"

namespace {

TEST(RoutineFile, RecordsOfEachAddressWidthAndTheEnd)
{
    // S1, S2 and S3 data records by their own widths; S0 and S5 skipped;
    // the end record ends the file even with lines after it. CRLF lines.
    std::string text =
        "S00600004844521B\r\n"
        "S1060180AABBCC47\r\n"
        "S2070001020304FFEF\r\n"
        "S30800000010010203E1\r\n"
        "S5030003F9\r\n"
        "S9030000FC\r\n"
        "not read at all\n";
    RoutineFileRead read = read_routine_file(text);
    ASSERT_FALSE(read.error) << *read.error;
    ASSERT_EQ(read.records.size(), 3u);
    EXPECT_EQ(read.records[0].offset, 0x0180u);
    EXPECT_EQ(read.records[0].data, (std::vector<uint8_t>{0xAA, 0xBB, 0xCC}));
    EXPECT_EQ(read.records[1].offset, 0x000102u);
    EXPECT_EQ(read.records[1].data, (std::vector<uint8_t>{0x03, 0x04, 0xFF}));
    EXPECT_EQ(read.records[2].offset, 0x00000010u);
    EXPECT_EQ(read.records[2].data, (std::vector<uint8_t>{0x01, 0x02, 0x03}));
}

TEST(RoutineFile, RefusedLines)
{
    struct Case {
        const char* line;
        const char* reason;
    } cases[] = {
        {"X1030000FC", "not an S-record"},
        {"S4030000FC", "unknown record type"},
        {"S1020000FD", "byte count below the address and checksum"},       // S1 needs 3
        {"S503000AF2", ""},                                                  // an S5 is fine
        {"S203000AF2", "byte count below the address and checksum"},       // S2 needs 4
        {"S30400000AF1", "byte count below the address and checksum"},     // S3 needs 5
        {"S1FF00000000FF", "byte count differs from the line"},            // beyond the line
        {"S1040000FF", "byte count differs from the line"},                // short of the line
        {"S1050000AABB00", "bad checksum"},
        {"S10500G0AA50", "not a hexadecimal digit"},
        {"S1050000AA5", "odd number of digits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        RoutineFileRead read = read_routine_file(std::string("S0030000FC\n") + c.line + "\nS9030000FC\n");
        if (*c.reason == 0) {
            EXPECT_FALSE(read.error);
            continue;
        }
        ASSERT_TRUE(read.error);
        EXPECT_EQ(*read.error, std::string("line 2: ") + c.reason);
        EXPECT_TRUE(read.records.empty());
    }
}

TEST(RoutineFile, WrittenFilesReadBack)
{
    std::vector<RoutineRecord> records = {{0x0000, std::vector<uint8_t>(40, 0x11)}, {0x0180, {0x00, 'U'}}};
    std::string text = write_routine_file(records, "pflash.sr");
    EXPECT_EQ(text.substr(0, 2), "S0");
    EXPECT_EQ(text.substr(text.size() - 11), "S9030000FC\n");
    RoutineFileRead read = read_routine_file(text);
    ASSERT_FALSE(read.error) << *read.error;
    std::vector<uint8_t> image = routine_image(read.records);
    ASSERT_EQ(image.size(), 0x182u);
    EXPECT_EQ(image[39], 0x11);
    EXPECT_EQ(image[40], 0xFF);  // a gap
    EXPECT_EQ(image[0x181], 'U');
    // Offsets past 16 bits are written as S2 and read back as such; an
    // image beyond the routine RAM limit is not laid out.
    std::vector<RoutineRecord> high = {{0xFFF8, std::vector<uint8_t>(16, 0x22)}};
    text = write_routine_file(high, "");
    EXPECT_NE(text.find("\nS2"), std::string::npos);
    read = read_routine_file(text);
    ASSERT_FALSE(read.error) << *read.error;
    ASSERT_EQ(read.records.size(), 1u);
    EXPECT_EQ(read.records[0].offset, 0xFFF8u);
    EXPECT_TRUE(routine_image(read.records).empty());
}

}  // namespace
