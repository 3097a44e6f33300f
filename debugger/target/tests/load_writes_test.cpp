// Load-time writes: blocks classed as RAM, EEPROM or flash, erases once per
// load, the family operations and the execution mode a flash block brings,
// the read-back; and the "Verify FLASH" comparison of S-record files.
#include "debugger/target/chip_models.h"
#include "debugger/target/flash_dispatch.h"
#include "debugger/target/load_writes.h"
#include "debugger/target/memory_access.h"
#include "debugger/target/tests/target_fixture.h"
#include "sim/sim_models.h"
#include "tests/support/standby_fifo.h"

namespace {

// A family that records what it is asked to do.
class RecordingFamily : public FlashFamily {
public:
    // Both erases and both program calls add to one list, so a test can check their order as well
    // as their number. The breakpoint overrides below stay out of it.
    std::vector<std::string> calls;
    // What both erase calls answer: 1 for success, while 0 makes the load ask whether to go on.
    int eraseResult = 1;
    int EraseEeprom() override
    {
        calls.push_back("erase eeprom");
        return eraseResult;
    }
    int EraseFlash() override
    {
        calls.push_back("erase flash");
        return eraseResult;
    }
    int ProgramEeprom(std::span<const uint8_t> data, uint32_t address, int load) override
    {
        return note("eeprom", data, address, load);
    }
    int ProgramFlash(std::span<const uint8_t> data, uint32_t address, int load) override
    {
        return note("flash", data, address, load);
    }
    int HardwareBreakHit(uint32_t) override { return 0; }
    void SetHardwareBreakpoint(uint32_t, int) override {}
    void ClearHardwareBreakpoints() override {}

private:
    // An entry reads "eeprom 400 2 load 1": address in hexadecimal, byte count in decimal, then
    // the load flag, which is 1 for the first write of a block and 0 when the block goes on. The
    // result 1 claims success though no byte reaches the chip; the read-back test relies on that.
    int note(const char* what, std::span<const uint8_t> data, uint32_t address, int load)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%s %x %zu load %d", what, address, data.size(), load);
        calls.push_back(text);
        return 1;
    }
};

// Connects to a simulated DB128 and puts the recorder in place of the flash families. RAM blocks
// still land in the simulated chip and can be read there, while EEPROM and flash blocks show up
// just as recorded calls.
class LoadTest : public TargetLayerTest {
protected:
    void SetUp() override
    {
        TargetLayerTest::SetUp();
        host.set("TARGET", "CHIP", "DB128");
        host.set("OPTIONS", "RESETONLOAD", "NO");
        // A DB128 chip: a load checks the chip's part family against the model.
        unit = &rack->add_usb_pod(pod_test::usb_personality(), *find_chip_model("DB128"));
        reenumerate_all_port_types();
        EXPECT_EQ(ConnectTarget(), 1) << frame.output;
        // The same recorder serves under all three ids, so a test that changes the chip model
        // still finds its calls in one list.
        for (FlashFamilyId id : {FlashFamilyId::DB128, FlashFamilyId::A4, FlashFamilyId::DP256})
            SetFlashFamily(id, &family);
    }
    void TearDown() override
    {
        // The registered pointer leads to a member of this fixture, so it is taken out before the
        // fixture is destroyed.
        for (FlashFamilyId id : {FlashFamilyId::DB128, FlashFamilyId::A4, FlashFamilyId::DP256})
            SetFlashFamily(id, nullptr);
        TargetLayerTest::TearDown();
    }
    int write_block(uint32_t address, std::vector<uint8_t> bytes, bool new_block = true)
    {
        // The flag makes the next write class its address anew. Without it the write goes on with
        // the class of the block before it, as the one at 0x0802 does in the first test.
        if (new_block)
            SetNewBlockFlag();
        return WriteLoadMemory(bytes, address);
    }
    RecordingFamily family;
    SimPodRack::Unit* unit = nullptr;
};

TEST_F(LoadTest, BlocksAreClassedAtTheirStartAndRoutedToTheirFamily)
{
    // The addresses below depend on this end: 0x0400 lies inside the EEPROM range and 0x0800 is
    // the first address past it.
    ASSERT_EQ(Options().eepromEnd, 0x7FFu);
    BeginObjectLoad();
    EXPECT_EQ(write_block(0x0400, {1, 2}), 1);      // in the EEPROM range
    EXPECT_EQ(write_block(0x0800, {3, 4}), 1);      // probed: the chip's EEPROM takes no plain write
    EXPECT_EQ(write_block(0x0802, {5, 6}, false), 1);  // the same block goes on
    EXPECT_EQ(write_block(0x2000, {7, 8}), 1);      // RAM
    EXPECT_EQ(write_block(0x3C8000, {9}), 1);       // paged flash
    // The RAM block at 0x2000 is missing from the list: it goes to the chip without the family,
    // and its bytes are checked below.
    EXPECT_EQ(family.calls, (std::vector<std::string>{"eeprom 400 2 load 1", "flash 800 2 load 1",
                                                      "flash 802 2 load 0", "flash 3c8000 1 load 1"}));
    EXPECT_EQ(chip_byte(*unit, 0x2000), 7);
    EXPECT_EQ(chip_byte(*unit, 0x2001), 8);
    EXPECT_TRUE(LoadBlockIsFlash());
}

TEST_F(LoadTest, AFlashBlockMovesBackgroundOpcodesToTheBreakpointModule)
{
    Options().execMode = EXEC_BGNDSTEP;
    BeginProgramLoad();
    write_block(0x2000, {1});
    EXPECT_EQ(Options().execMode, EXEC_BGNDSTEP);
    write_block(0x4000, {1});
    EXPECT_EQ(Options().execMode, EXEC_HDBKSTEP);
    // An A4 runs by instruction steps, told once per load.
    Options().chipModel = 4;
    Options().eepromStart = 0x1000;
    Options().eepromEnd = 0x1FFF;
    BeginProgramLoad();
    write_block(0x4000, {1});
    write_block(0x4100, {1});
    EXPECT_EQ(Options().execMode, EXEC_ISTEP);
    // Exactly one box for two flash blocks, and none from the DB128 load before them, as the list
    // is not cleared in between.
    EXPECT_EQ(host.infoBoxes, std::vector<std::string>{"Flash Detected on A4.\nExecution will use Single Stepping "});
}

TEST_F(LoadTest, ErasesRunOncePerLoadWhateverTheBlocks)
{
    Options().eraseEepromOnLoad = true;
    Options().eraseFlashOnLoad = true;
    BeginProgramLoad();
    write_block(0x2000, {1});
    write_block(0x2100, {1});
    // Both blocks are RAM, yet both erases run at the first write, EEPROM before flash.
    EXPECT_EQ(family.calls, (std::vector<std::string>{"erase eeprom", "erase flash"}));
    BeginProgramLoad();
    write_block(0x2000, {1});
    // Two calls more than before: BeginProgramLoad makes the erases due again.
    EXPECT_EQ(family.calls.size(), 4u);
    // A failed erase asks; No stops the load, Yes goes on.
    family.eraseResult = 0;
    host.answers = {false};
    BeginProgramLoad();
    EXPECT_EQ(write_block(0x2000, {1}), 0);
    // The No to the EEPROM question ends the load, so the question about the flash is not reached.
    EXPECT_EQ(host.questions, std::vector<std::string>{" Error Erasing EEPROM  Continue Load ??? "});
    host.answers = {true, true};
    BeginProgramLoad();
    EXPECT_EQ(write_block(0x2000, {1}), 1);
    EXPECT_EQ(host.questions.back(), " Error Erasing Flash  Continue Load ??? ");
}

// Before anything is erased the load asks the chip what it is: a part
// family other than the model's, or a secured chip, is told and asked
// about; No stops the load there.
TEST_F(LoadTest, TheChipIsCheckedBeforeAnythingIsErased)
{
    Options().eraseEepromOnLoad = true;
    Options().eraseFlashOnLoad = true;
    Options().chipModel = CHIP_DP256;
    BeginProgramLoad();
    // No answer is queued, which counts as No, and the load ends with 0 before the recorder hears
    // of an erase.
    EXPECT_EQ(write_block(0x2000, {1}), 0);
    EXPECT_EQ(host.questions, std::vector<std::string>{" Chip Model DP256 Does Not Match The Chip (Part ID 0x0100: "
                                                       "DB128, DJ128, A128, 9S12XX128)  Continue Load ??? "});
    EXPECT_TRUE(family.calls.empty());
    host.answers = {true};
    BeginProgramLoad();
    EXPECT_EQ(write_block(0x2000, {1}), 1);
    EXPECT_EQ(family.calls, (std::vector<std::string>{"erase eeprom", "erase flash"}));

    // Programmed flash with its security byte erased: the reset secures the
    // chip. No stops the load; Yes unsecures (mass erase) and it goes on.
    Options().chipModel = CHIP_DB128;
    family.calls.clear();
    host.questions.clear();
    // Physical 0xFC000 is page 0x3F, offset 0 (0xFC000 / 0x4000 = 0x3F), the byte read further
    // down as paged 0x3F8000. The 0xFF found there shows that the mass erase took the 0x12 away.
    unit->target.chip().load_physical(0xFC000, 0x12);
    unit->target.reset(true);
    ASSERT_TRUE(unit->target.is_secured());
    const std::string secured = " The Chip Is Secured. Unsecure It (Erases All Flash and EEPROM) ??? ";
    BeginProgramLoad();
    EXPECT_EQ(write_block(0x2000, {1}), 0);
    EXPECT_EQ(host.questions, std::vector<std::string>{secured});
    EXPECT_TRUE(family.calls.empty());
    host.answers = {true};
    BeginProgramLoad();
    EXPECT_EQ(write_block(0x2000, {5}), 1) << frame.output;
    EXPECT_FALSE(unit->target.is_secured());
    EXPECT_EQ(unit->target.chip().read_paged(0x3F8000), 0xFF);
    EXPECT_EQ(chip_byte(*unit, 0x2000), 5);
}

TEST_F(LoadTest, TheFirstWriteOfALoadResetsTheTargetWhenAsked)
{
    Options().resetOnLoad = true;
    module.logCalls = true;
    FreePodLibrary();
    ASSERT_EQ(BindPodLibrary(), 1);
    BeginProgramLoad();
    write_block(0x2000, {1});
    write_block(0x2010, {1});
    // The set_speed call serves as the sign of a reset: two writes in one load give a single call.
    EXPECT_EQ(PodCalls("set_speed").size(), 1u);
}

TEST_F(LoadTest, TheReadBackReportsTheFirstDifference)
{
    Options().verifyOnLoad = true;
    BeginProgramLoad();
    EXPECT_EQ(write_block(0x2000, {1, 2, 3}), 1);
    // The family says it programmed flash, but the flash holds erased bytes.
    EXPECT_EQ(write_block(0x4000, {0x12, 0x34}), 0);
    // Just the first byte is named; 0x34 at 0x4001 differs from the erased flash too, but the
    // comparison has ended by then.
    EXPECT_EQ(frame.errorBoxes.back(), " Error writing memory at 0x4000 File: 0x12 Mem: 0xff ");
}

TEST_F(LoadTest, WithoutItsFamilyAFlashLoadReportsAndStops)
{
    SetFlashFamily(FlashFamilyId::DB128, nullptr);
    BeginProgramLoad();
    EXPECT_EQ(write_block(0xC000, {1}), 0);
    EXPECT_EQ(frame.errorBoxes, std::vector<std::string>{"Can't Load Flash Programming Code "});
}

// Puts known bytes in two places: 0x10 to 0x1F in RAM at 0x2000, and 0xA0 to 0xAF in flash at
// physical 0xF0000, which is paged 0x3C8000. The tests write S-records that agree or disagree with
// these and judge the verify by its result and the boxes it puts up.
class VerifyTest : public LoadTest {
protected:
    void SetUp() override
    {
        LoadTest::SetUp();
        const uint8_t ram[16] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                                 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F};
        ASSERT_EQ(WriteTargetMemory(ram, 0x2000), 1);
        for (uint32_t i = 0; i < 16; ++i)
            unit->target.chip().load_physical(0xF0000 + i, static_cast<uint8_t>(0xA0 + i));
    }
    // An S-record line of the type with its count, address and data (the
    // checksum is not checked: 00).
    static std::string record(char type, int width, uint32_t address, const std::vector<uint8_t>& data,
                              int count = -1)
    {
        char text[600];
        // Unless a count is forced, it covers the data, the address at two digits a byte, and the
        // checksum: 8 data bytes at a 4-digit address give 8 + 2 + 1 = 0x0B.
        int n = std::snprintf(text, sizeof text, "S%c%02X%0*X", type,
                              count >= 0 ? count : static_cast<int>(data.size()) + width / 2 + 1, width, address);
        for (uint8_t b : data)
            n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "%02X", b);
        return std::string(text) + "00\n";
    }
    int verify(const std::string& text, VerifyRange range = {})
    {
        dir.write("v.s19", text);
        return VerifySrecordFile(dir.file("v.s19"), range);
    }
    // Builds a run of rising bytes in the fixture's pattern, where address 0x2000 + i holds 0x10 +
    // i; ram(0x18, 8) is thus what stands at 0x2008.
    std::vector<uint8_t> ram(uint8_t from, size_t n)
    {
        std::vector<uint8_t> bytes;
        for (size_t i = 0; i < n; ++i)
            bytes.push_back(static_cast<uint8_t>(from + i));
        return bytes;
    }
};

TEST_F(VerifyTest, RecordsMatchingTargetMemoryVerify)
{
    // The S9 record ends the reading: the line after it is no S-record and would be refused if it
    // were read.
    EXPECT_EQ(verify("S0030000FC\n" + record('1', 4, 0x2000, ram(0x10, 8)) + record('1', 4, 0x2008, ram(0x18, 8)) +
                     "S9030000FC\nnot read\n"),
              1);
    EXPECT_EQ(host.infoBoxes, std::vector<std::string>{"Verify Successfull"});
    EXPECT_TRUE(frame.errorBoxes.empty());
}

TEST_F(VerifyTest, TheFirstDifferenceIsReported)
{
    std::vector<uint8_t> data = ram(0x10, 8);
    data[3] = 0x99;
    EXPECT_EQ(verify(record('1', 4, 0x2000, data)), 0);
    EXPECT_EQ(frame.errorBoxes, std::vector<std::string>{"Error at: 0x2003 Target:0x13 File:0x99 "});
    EXPECT_TRUE(host.infoBoxes.empty());
}

TEST_F(VerifyTest, WidthsAndCountsByRecordType)
{
    // S2, count 0x14: 16 data bytes at a paged address.
    std::vector<uint8_t> page;
    for (int i = 0; i < 16; ++i)
        page.push_back(static_cast<uint8_t>(0xA0 + i));
    EXPECT_EQ(verify(record('2', 6, 0x3C8000, page, 0x14)), 1);
    // S5 with count 03 holds nothing, after S1 or S2 records.
    EXPECT_EQ(verify(record('1', 4, 0x2000, ram(0x10, 2)) + "S5030002FA\n"), 1);
    EXPECT_EQ(verify(record('2', 6, 0x2000, ram(0x10, 2)) + "S5030002FA\n"), 1);
    EXPECT_TRUE(frame.errorBoxes.empty());
}

TEST_F(VerifyTest, PhysicalAddressesBecomePagedOnes)
{
    // The page is the address divided by 0x4000, and the rest is placed in the window at 0x8000:
    // 0xFC123 gives page 0x3F and rest 0x123, so 0x3F8123. 0x400000 would need page 0x100, more
    // than a byte holds, and has no paged form.
    EXPECT_EQ(PhysicalToPaged(0x4000), 0x018000u);
    EXPECT_EQ(PhysicalToPaged(0x00000), 0x008000u);
    EXPECT_EQ(PhysicalToPaged(0xC0000), 0x308000u);
    EXPECT_EQ(PhysicalToPaged(0xFC123), 0x3F8123u);
    EXPECT_EQ(PhysicalToPaged(0x400000), std::nullopt);
    VerifyRange physical;
    physical.physical = true;
    EXPECT_EQ(verify(record('2', 6, 0xF0004, {0xA4, 0xA5}), physical), 1);
    EXPECT_EQ(verify(record('2', 6, 0xF0004, {0xA4, 0xA6}), physical), 0);
    // The message gives the address as the file has it, physical 0xF0005, not the paged 0x3C8005
    // it converts to.
    EXPECT_EQ(frame.errorBoxes.back(), "Error at: 0xf0005 Target:0xa5 File:0xa6 ");
}

TEST_F(VerifyTest, ASelectionComparesOnlyItsBytes)
{
    std::vector<uint8_t> data = ram(0x10, 8);
    data[0] = 0x99;  // outside the selection
    VerifyRange range;
    range.select = true;
    range.from = 0x2002;
    range.to = 0x2005;
    // Neither the 0x99 at 0x2000 nor the whole record at 0x2100 counts, so the verify succeeds.
    EXPECT_EQ(verify(record('1', 4, 0x2000, data) + record('1', 4, 0x2100, {0x77}), range), 1);
    data[4] = 0x99;
    EXPECT_EQ(verify(record('1', 4, 0x2000, data), range), 0);
    EXPECT_EQ(frame.errorBoxes.back(), "Error at: 0x2004 Target:0x14 File:0x99 ");
}

TEST_F(VerifyTest, MalformedFilesAreReportedNotReadPastTheirLines)
{
    // In the second line the count 0x0B promises 11 bytes, while 5 follow it.
    const std::string cases[] = {
        "X1032000FC\n",
        "S10B2000101112\n",  // a count beyond the line
        "S1042G0011FC\n",    // not a hexadecimal address
    };
    for (const std::string& text : cases) {
        frame.errorBoxes.clear();
        EXPECT_EQ(verify(text), 0) << text;
        EXPECT_EQ(frame.errorBoxes, std::vector<std::string>{"Record is NOT MOTOROLA  S-records"}) << text;
    }
}

TEST_F(VerifyTest, EscapeCancelsTheVerify)
{
    // The second poll asks to stop. Both records match memory, so the result 0 can come just from
    // the cancel.
    views.stopAtPoll = 2;
    EXPECT_EQ(verify(record('1', 4, 0x2000, ram(0x10, 2)) + record('1', 4, 0x2002, ram(0x12, 2))), 0);
    EXPECT_EQ(host.infoBoxes, std::vector<std::string>{"Verify Cancelled"});
}

TEST_F(VerifyTest, TheDialogChecksItsFields)
{
    // A selection without its start address is refused before the file is looked for.
    EXPECT_FALSE(VerifyDialogVerify("x.s19", true, "", "0x10"));
    EXPECT_FALSE(VerifyDialogVerify("", false, "", ""));
    EXPECT_FALSE(VerifyDialogVerify(dir.file("missing.s19"), false, "", ""));
    EXPECT_EQ(frame.errorBoxes, (std::vector<std::string>{"Missing From/to Addresses", "Missing File Name",
                                                          "Can't Locate: " + dir.file("missing.s19")}));
    dir.write("ok.s19", record('1', 4, 0x2000, ram(0x10, 4)));
    uint32_t progress = 0;
    EXPECT_TRUE(VerifyDialogVerify(dir.file("ok.s19"), true, "0x2000", "0x2001",
                                   [&](uint64_t, uint64_t, uint32_t verified) { progress = verified; }));
    // A FIFO no program writes to is refused, never waited on.
    {
        frame.errorBoxes.clear();
        test_support::StandbyFifo fifo(dir.file("pipe.s19"));
        ASSERT_TRUE(fifo.made());
        EXPECT_FALSE(VerifyDialogVerify(dir.file("pipe.s19"), false, "", ""));
        EXPECT_EQ(frame.errorBoxes, std::vector<std::string>{dir.file("pipe.s19") + ": not a regular file\n"});
    }
    // The last value passed to the callback counts all 4 data bytes of the record, though the
    // selection ends at 0x2001.
    EXPECT_EQ(progress, 4u);
    EXPECT_EQ(host.infoBoxes, std::vector<std::string>{"Verify Successfull"});
    host.set("FLASH", "FILE", "prog.s19");
    EXPECT_EQ(VerifyDialogFile(), "prog.s19");
}

}  // namespace
