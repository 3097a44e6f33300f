// Program image loading: the byte writer's grouping, S-record fields and
// their errors, and S-records made by an independent tool.
#include <cstdlib>
#include <filesystem>
#include <random>

#include "bdmpod/core/tests/pod_fixture.h"

namespace pod_test {
namespace {

class ImageLoadTest : public PodTest {
protected:
    void SetUp() override
    {
        PodTest::SetUp();
        PodPersonality p = usb_personality();
        p.measures = false;
        unit = &connect_usb_flat(p);
        for (uint32_t a = 0x0800; a < 0x3000; ++a)
            memory().write8(static_cast<uint16_t>(a), 0xEE);
    }
    Cpu12Bus& memory() { return unit->target.bus(); }
    std::vector<std::string> load(const std::string& text, int32_t offset = 0, uint8_t expected = 1)
    {
        dir.write("image.s19", text);
        unit->core.log.clear();
        unit->core.keep_log = true;
        EXPECT_EQ(load_srec_file(dir.file("image.s19").c_str(), offset), expected);
        unit->core.keep_log = false;
        return hex(unit->core.log);
    }
    SimPodRack::Unit* unit = nullptr;
};

TEST_F(ImageLoadTest, ABinaryJoinsTheWordBeforeItsOddStart)
{
    dir.write("three.bin", std::string("\x11\x22\x33", 3));
    unit->core.keep_log = true;
    EXPECT_EQ(load_bin_file(dir.file("three.bin").c_str(), 0x1001), 1);
    // The first byte joins the high byte read from 0x1000; bytes 2 and 3
    // complete the long at 0x1000: nothing is left for the flush.
    EXPECT_EQ(hex(unit->core.log), (std::vector<std::string>{"E8 10 00", "C8 10 00 EE 11", "C8 10 02 22 33"}));
    EXPECT_EQ(memory().read8(0x1000), 0xEE);
    EXPECT_EQ(memory().read8(0x1003), 0x33);
    EXPECT_EQ(memory().read8(0x1004), 0xEE);
}

TEST_F(ImageLoadTest, RecordsAndTheirGapsAndOffsets)
{
    // The checksum is not compared; a gap flushes the group before it; the
    // offset moves every record; S0, S5 and S9 are ignored.
    auto commands = load("S0030000FC\r\nS1050800AA55FF\r\nS1040810BBFF\r\nS5030002FA\r\nS9030000FC\r\n", 0x100);
    EXPECT_EQ(commands, (std::vector<std::string>{"C8 09 00 AA 55", "E8 09 10", "C8 09 10 BB EE"}));
    EXPECT_EQ(memory().read8(0x0900), 0xAA);
    EXPECT_EQ(memory().read8(0x0901), 0x55);
    EXPECT_EQ(memory().read8(0x0910), 0xBB);
    EXPECT_EQ(memory().read8(0x0911), 0xEE);
    // S2 and S3 records, their addresses cut to the target's 16 bits.
    load("S206011000C1C2FF\nS30700002004D1D2FF\n", -0x10000);
    EXPECT_EQ(memory().read8(0x1000), 0xC1);
    EXPECT_EQ(memory().read8(0x1001), 0xC2);
    EXPECT_EQ(memory().read8(0x2004), 0xD1);
    EXPECT_EQ(memory().read8(0x2005), 0xD2);
}

TEST_F(ImageLoadTest, BadRecordsEndTheLoadAfterFlushingWhatWasGathered)
{
    // A bad line writes none of its bytes: it is checked whole first.
    struct Case {
        const char* name;
        std::string second;
    };
    const Case cases[] = {
        {"count not hex", "S1G50802AABBFF"},
        {"data not hex", "S1050802AAZZFF"},
        // The count claims more bytes than the line holds: nothing is read
        // past its end.
        {"line too short", "S1090802AABB"},
        {"line too short by its checksum", "S1050802AABB"},
        {"checksum not hex", "S1050802AABBZZ"},
        // A count below the address and checksum bytes would wrap.
        {"count too small", "S1020802"},
        {"S3 count too small", "S30400000802"},
        // A line longer than 255 characters is refused, not cut.
        {"line too long", "S1" + std::string("7F0802") + std::string(250, 'A')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        memory().write8(0x0800, 0xEE);
        memory().write8(0x0801, 0xEE);
        memory().write8(0x0802, 0xEE);
        memory().write8(0x0803, 0xEE);
        load("S1040800AAFF\n" + c.second + "\nS1040900BBFF\n", 0, 0);
        EXPECT_EQ(memory().read8(0x0800), 0xAA);  // the first record is flushed
        EXPECT_EQ(memory().read8(0x0802), 0xEE);  // the bad one writes nothing
        EXPECT_EQ(memory().read8(0x0803), 0xEE);
        EXPECT_EQ(memory().read8(0x0900), 0xEE);  // the third never loads
        EXPECT_EQ(check_cable_error(), 0);
    }
}

TEST_F(ImageLoadTest, FilesThatCannotBeReadLeaveTheLinkAlone)
{
    EXPECT_EQ(load_srec_file(dir.file("missing.s19").c_str(), 0), 0);
    EXPECT_EQ(load_bin_file(dir.file("missing.bin").c_str(), 0x1000), 0);
    EXPECT_EQ(load_bin_file(dir.path().c_str(), 0x1000), 0);  // a directory
    EXPECT_EQ(load_bin_file(nullptr, 0x1000), 0);
    EXPECT_EQ(load_srec_file(std::string(300, 'x').c_str(), 0), 0);
    EXPECT_EQ(check_cable_error(), 0);
    // A pod failure during a load fails the link.
    dir.write("two.bin", "ab");
    unit->core.inject({PodFault::Silence, 0, 1});
    EXPECT_EQ(load_bin_file(dir.file("two.bin").c_str(), 0x1000), 0);
    EXPECT_EQ(check_cable_error(), 1);
}

TEST_F(ImageLoadTest, SRecordsOfAnIndependentToolLoadToTheSameBytes)
{
    const char* objcopy = "/usr/bin/m68hc11-objcopy";
    if (!std::filesystem::exists(objcopy))
        GTEST_SKIP() << "m68hc11-objcopy is not installed";
    std::mt19937 random(7);
    std::string image(700, '\0');
    for (char& c : image)
        c = static_cast<char>(random());
    dir.write("image.bin", image);
    struct Case {
        const char* options;
        uint32_t address;  // where the tool puts the image
        int32_t offset;    // what the load adds
    };
    const Case cases[] = {
        {"", 0x1101, 0},                       // S1 records of 16 bytes
        {"--srec-len=64", 0x1800, 0},          // longer S1 records
        {"", 0x012001, -0x10000},              // S2 records
        {"--srec-forceS3 --srec-len=40", 0x2803, 0},  // S3 records
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        std::string out = dir.file("tool.s19");
        std::string command = std::string(objcopy) + " -I binary -O srec " + c.options + " --change-addresses " +
                              std::to_string(c.address) + " " + dir.file("image.bin") + " " + out;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_EQ(load_srec_file(out.c_str(), c.offset), 1);
        uint32_t at = static_cast<uint32_t>(static_cast<int64_t>(c.address) + c.offset);
        for (size_t i = 0; i < image.size(); ++i)
            ASSERT_EQ(memory().read8(static_cast<uint16_t>(at + i)), static_cast<uint8_t>(image[i])) << i;
        EXPECT_EQ(memory().read8(static_cast<uint16_t>(at - 1)), 0xEE);
        EXPECT_EQ(memory().read8(static_cast<uint16_t>(at + image.size())), 0xEE);
    }
}

}  // namespace
}  // namespace pod_test
