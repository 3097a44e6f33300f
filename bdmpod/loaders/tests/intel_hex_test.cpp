// The Intel hex loader: its records, errors and file names, and images made
// by an independent tool.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "bdmpod/loaders/loader_common.h"
#include "bdmpod/loaders/loader_file.h"
#include "bdmpod/loaders/tests/loader_fixture.h"

namespace loader_test {
namespace {

using IntelHexTest = LoaderTest;

// Each text is loaded from disk and the whole list of records is compared, so a wrong address, a
// missing or extra record or a changed order fails the case. The test never sets the checksum
// option itself: it runs with checking off, which the record ending in AA needs, as its correct
// checksum would be EE.
TEST_F(IntelHexTest, RecordsAndTheirAddresses)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<Record> records;
    };
    // An extended linear address record gives the upper 16 bits for the data records after it:
    // 0x0800 with offset 0x0010 makes 0x08000010. In the last case 0xFFFF with offset 0xFFFF would
    // make 0xFFFFFFFF, and the record is expected at 0 instead. In the count 0 case the record
    // with 22 is never delivered, because reading has already ended.
    const Case cases[] = {
        {"data, then end of file; reading goes on after it",
         ":0300300002337A1E\n:00000001FF\n:02004000AABB00\n",
         {{0x30, {0x02, 0x33, 0x7A}}, {0x40, {0xAA, 0xBB}}}},
        {"extended linear address", ":020000040800F2\n:0100100055FF\n", {{0x08000010, {0x55}}}},
        {"blanks between fields, CR LF, lower case", ":03 0030 00 02337a 1E\r\n\r\n  \r\n", {{0x30, {0x02, 0x33, 0x7A}}}},
        {"start records are passed over", ":04000003000080007D\n:0400000500008000F7\n:0100000011FF\n", {{0, {0x11}}}},
        {"a data record with count 0 ends the data", ":0100000011FF\n:00000000\n:0100010022FF\n", {{0, {0x11}}}},
        {"wrong checksums pass while checking is off", ":0100000011AA\n", {{0, {0x11}}}},
        {"the address 0xFFFFFFFF becomes 0", ":02000004FFFFFC\n:01FFFF0033FF\n", {{0, {0x33}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("a.hex", c.text);
        Load load = LoadFile(kIntelHexSlot, dir.file("a.hex"));
        EXPECT_EQ(load.error, 0) << load.error_text;
        EXPECT_EQ(load.records, c.records);
    }
}

// A failing load still hands over the records read before the bad line, so each case checks their
// number along with the code and the text.
TEST_F(IntelHexTest, ErrorsAndTheirTexts)
{
    struct Case {
        const char* name;
        std::string text;
        bool check;
        uint8_t error;
        const char* error_text;
        // Records delivered before the error; 1 where a good data record precedes the bad line.
        size_t records_before;
    };
    std::string file = dir.file("e.hex");
    // The cases hold pointers into this string through c_str(), so it must stay alive and
    // unchanged until the loop below is done.
    std::string unexpected = "ERROR - Unexpected text in file " + file;
    // For the first case, 01 + 00 + 00 + 00 + 11 is 0x12, whose negative is 0xEE: the first line
    // passes and the second, with AA, fails.
    const Case cases[] = {
        {"checksum with checking on", ":0100000011EE\n:0100000011AA\n", true, 3, "ERROR - Invalid checksum in file", 1},
        {"end-of-file checksum", ":00000001FE\n", true, 3, "ERROR - Invalid checksum in file", 0},
        {"not a colon", ":0100000011FF\nS1030000FC\n", false, 2, unexpected.c_str(), 1},
        {"segment address", ":020000023000CC\n", false, 4, "ERROR - Extended Segment Address Record not supported", 0},
        {"unknown type", ":00000006FA\n", false, 5, "ERROR - Unknown record type", 0},
        // Fields the count demands must lie in the line.
        {"data cut short", ":0400000011\n", false, 2, unexpected.c_str(), 0},
        {"header cut short", ":0400\n", false, 2, unexpected.c_str(), 0},
        {"extended address cut short", ":0200000408\n", false, 2, unexpected.c_str(), 0},
        {"checksum missing with checking on", ":0100000011\n", true, 2, unexpected.c_str(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The setter takes "skip", the reverse of the case's flag. Setting it on every pass keeps
        // one case's choice from reaching the next.
        SetSkipIntelHexChecksum(c.check ? 0 : 1);
        dir.write("e.hex", c.text);
        Load load = LoadFile(kIntelHexSlot, file);
        EXPECT_EQ(load.error, c.error);
        EXPECT_EQ(load.error_text, c.error_text);
        EXPECT_EQ(load.records.size(), c.records_before);
        // The file was closed: a further read delivers nothing.
        GetLoaderSlot(kIntelHexSlot)->read();
        // Both values must be 0 even though the load before ended in an error, so the extra read
        // neither repeats that error nor delivers a stale record.
        EXPECT_EQ(GetRecordLength(), 0);
        EXPECT_EQ(GetLoadError(), 0);
    }
}

// A data record of `data` at `offset`, with its checksum.
std::string hex_record(uint16_t offset, const std::vector<uint8_t>& data)
{
    // Count, offset high byte, offset low byte, then type 0 for data. The count is a single byte,
    // so data must not exceed 255 bytes.
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(data.size()), static_cast<uint8_t>(offset >> 8),
                                  static_cast<uint8_t>(offset), 0};
    bytes.insert(bytes.end(), data.begin(), data.end());
    uint8_t sum = 0;
    for (uint8_t b : bytes)
        sum = static_cast<uint8_t>(sum + b);
    // The negated sum makes all bytes of the record add up to 0 modulo 256. For offset 0x0010 and
    // data {1} the sum is 0x12, so the line becomes :0100100001EE.
    bytes.push_back(static_cast<uint8_t>(-sum));
    std::string line = ":";
    char hex[3];
    for (uint8_t b : bytes) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        line += hex;
    }
    return line;
}

// A record holds up to 255 data bytes (521 characters): read whole, with
// its checksum checked; a longer line is an error that says so.
TEST_F(IntelHexTest, LongRecordsAreReadWholeAndALongerLineSaysSo)
{
    SetSkipIntelHexChecksum(0);
    // 124 data bytes give a line of 1 + 2 * (4 + 124 + 1) = 259 characters, just past 255; 255
    // data bytes give the longest line possible.
    std::vector<uint8_t> full(255), some(124);
    for (size_t i = 0; i < full.size(); ++i)
        full[i] = static_cast<uint8_t>(i * 3);
    for (size_t i = 0; i < some.size(); ++i)
        some[i] = static_cast<uint8_t>(i + 7);
    const std::string longest = hex_record(0x0100, full);
    ASSERT_EQ(longest.size(), 521u);
    dir.write("long.hex", hex_record(0x0010, some) + "\n" + longest + "\n:00000001FF\n");
    Load load = LoadFile(kIntelHexSlot, dir.file("long.hex"));
    EXPECT_EQ(load.error, 0) << load.error_text;
    EXPECT_EQ(load.records, (std::vector<Record>{{0x0010, some}, {0x0100, full}}));

    dir.write("longer.hex", hex_record(0x0010, {1}) + "\n" + longest + "00\n" + hex_record(0x0020, {2}) + "\n");
    Load longer = LoadFile(kIntelHexSlot, dir.file("longer.hex"));
    EXPECT_EQ(longer.error, 6);
    EXPECT_EQ(longer.error_text, "ERROR - Line longer than 521 characters in file " + dir.file("longer.hex"));
    EXPECT_EQ(longer.records, (std::vector<Record>{{0x0010, {1}}}));
}

TEST_F(IntelHexTest, FileNamesFallBackToTheHexExtension)
{
    dir.write("prog.hex", ":0100000011FF\n");
    // Only prog.hex exists, so a missing extension, a foreign one and upper case must all lead to
    // it.
    for (const char* name : {"prog.hex", "prog", "prog.s19", "PROG.HEX"}) {
        Load load = LoadFile(kIntelHexSlot, dir.file(name));
        EXPECT_EQ(load.error, 0) << name;
        EXPECT_EQ(load.records.size(), 1u) << name;
    }
    // The message names the file as it was asked for, not the .hex name tried in its place.
    Load missing = LoadFile(kIntelHexSlot, dir.file("other.x"));
    EXPECT_EQ(missing.error, 1);
    EXPECT_EQ(missing.error_text, "ERROR - File " + dir.file("other.x") + " does not exist");
    // The question mark is no wildcard here, although as one it would match prog.
    EXPECT_EQ(LoadFile(kIntelHexSlot, dir.file("pro?")).error, 1);
    // A file that exists and cannot be read is an error of the load.
    FailFileReadsForTest(1);
    Load unreadable = LoadFile(kIntelHexSlot, dir.file("prog.hex"));
    EXPECT_EQ(unreadable.error, kLoadReadFailure);
    EXPECT_EQ(unreadable.error_text, "ERROR - Unable to read file " + dir.file("prog.hex"));
    // Reading without an open delivers nothing.
    GetLoaderSlot(kIntelHexSlot)->read();
    EXPECT_EQ(GetRecordLength(), 0);
    EXPECT_EQ(GetLoadError(), 0);
}

// Images of an independent tool at addresses below 64 KB and from 1 MB on
// (its records between them are segment records, which are refused).
TEST_F(IntelHexTest, ImagesOfAnIndependentToolLoadToTheSameBytes)
{
    const char* objcopy = "/usr/bin/m68hc11-objcopy";
    if (!std::filesystem::exists(objcopy))
        GTEST_SKIP() << "m68hc11-objcopy is not installed";
    // The fixed seed gives the same image on every run, so a failure can be repeated.
    std::mt19937 random(9);
    std::string image(1500, '\0');
    for (char& c : image)
        c = static_cast<char>(random());
    dir.write("image.bin", image);
    struct Case {
        uint32_t address;
        uint8_t error;
    };
    // The image is 1500 (0x5DC) bytes long, so from 0xF000 it ends below 0xF5DC and stays under 64
    // KB. 0x100000 is exactly 1 MB, while 0x12000 lies in between and must give error 4.
    for (Case c : {Case{0x1101, 0}, Case{0xF000, 0}, Case{0x7F8123, 0}, Case{0x100000, 0}, Case{0x12000, 4}}) {
        SCOPED_TRACE(c.address);
        std::string out = dir.file("tool.hex");
        std::string command = std::string(objcopy) + " -I binary -O ihex --change-addresses " +
                              std::to_string(c.address) + " " + dir.file("image.bin") + " " + out;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        // With checking on, the tool's own checksums are verified as well.
        SetSkipIntelHexChecksum(0);
        Load load = LoadFile(kIntelHexSlot, out);
        EXPECT_EQ(load.error, c.error) << load.error_text;
        if (c.error != 0)
            continue;
        std::string loaded;
        uint32_t next = c.address;
        for (const Record& r : load.records) {
            // Each record must start where the one before ended; comparing only the joined bytes
            // would miss a gap or a shifted address.
            EXPECT_EQ(r.address, next);
            loaded.append(r.bytes.begin(), r.bytes.end());
            next = r.address + static_cast<uint32_t>(r.bytes.size());
        }
        EXPECT_EQ(loaded, image);
    }
}

}  // namespace
}  // namespace loader_test
