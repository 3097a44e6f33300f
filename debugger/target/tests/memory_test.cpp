// Target memory and registers through the program page window: PPAGE
// switched around window transfers, reads refused while running, planted
// background opcodes hidden, verified writes, the paged PC, and failed pod
// calls reported as failures.
#include "debugger/target/breakpoint_table.h"
#include "debugger/target/memory_access.h"
#include "debugger/target/tests/target_fixture.h"

namespace {

class MemoryTest : public TargetLayerTest {
protected:
    void SetUp() override
    {
        TargetLayerTest::SetUp();
        unit = &connected_pod();
        // Page 0x3C of the flash holds its page number at every even address.
        for (uint32_t i = 0; i < 0x4000; ++i)
            unit->target.chip().load_physical(0x3C * 0x4000 + i, i % 2 == 0 ? 0x3C : static_cast<uint8_t>(i));
        unit->target.chip().set_ppage(0x31);
        module.logCalls = true;
        FreePodLibrary();
        ASSERT_EQ(BindPodLibrary(), 1);
        PodCallLog().clear();
    }
    SimPodRack::Unit* unit = nullptr;
};

TEST_F(MemoryTest, AWindowReadSwitchesPpageAroundTheTransfer)
{
    uint8_t buffer[4] = {};
    ASSERT_EQ(ReadTargetMemory(buffer, 0x3C8000), 1);
    EXPECT_EQ(buffer[0], 0x3C);
    EXPECT_EQ(buffer[1], 0x01);
    EXPECT_EQ(PodCallLog(), (std::vector<std::string>{"read_data_byte(48)", "write_data_byte(48,60)",
                                                      "get_data_byte_block(32768,4,*)", "check_cable_error()",
                                                      "write_data_byte(48,49)"}));
    EXPECT_EQ(unit->target.chip().ppage(), 0x31);
    // No page bits: page 0 for the transfer.
    PodCallLog().clear();
    ReadTargetMemory(buffer, 0x8000);
    EXPECT_EQ(PodCalls("write_data_byte").front(), "write_data_byte(48,0)");
    // Outside the window nothing is switched.
    PodCallLog().clear();
    ReadTargetMemory(buffer, 0x3CC000);
    EXPECT_TRUE(PodCalls("write_data_byte").empty());
}

TEST_F(MemoryTest, ReadsWhileRunningFollowTheRealTimeRule)
{
    struct Case {
        uint32_t address;
        bool kd128;
        int readable;
    };
    const Case cases[] = {
        {0x3C8000, false, 0}, {0x8000, false, 0},  {0xC000, false, 1}, {0x078123, false, 1}, {0x07C000, false, 1},
        {0x068000, false, 0}, {0x068000, true, 1}, {0x4000, false, 0}, {0x4000, true, 1},    {0x3FFF, false, 1},
    };
    for (const Case& c : cases) {
        Options().kd128Available = c.kd128;
        EXPECT_EQ(IsRealTimeReadable(c.address), c.readable) << std::hex << c.address;
    }
    Options().kd128Available = false;
    SetTargetRunning(true);
    uint8_t buffer[2] = {0xAA, 0xAA};
    EXPECT_EQ(ReadTargetMemory(buffer, 0x3C8000), 0);
    EXPECT_EQ(buffer[0], 0xAA);  // untouched
    EXPECT_EQ(ReadTargetMemory(buffer, 0xC000), 1);
    EXPECT_TRUE(PodCalls("write_data_byte").empty());  // PPAGE is never switched under a running program
    SetTargetRunning(false);
}

TEST_F(MemoryTest, PlantedOpcodesReadAsTheirCodeBytes)
{
    const uint8_t code[16] = {0xCE, 0x12, 0x34, 0x08, 0xA7, 0xA7, 0xA7, 0xA7, 0x42, 0xA7, 0xA7, 0xA7, 0xA7, 0xA7, 0xA7, 0x3D};
    ASSERT_EQ(WriteTargetMemory(code, 0x2000), 1);
    AddTargetBreakpoint(0x2008, true, 'a', false);
    EXPECT_EQ(chip_byte(*unit, 0x2008), 0x00);
    uint8_t buffer[16] = {};
    ASSERT_EQ(ReadTargetMemory(buffer, 0x2000), 1);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 16), std::vector<uint8_t>(code, code + 16));
    // A write over the planted byte keeps the opcode and gives the entry the new byte.
    const uint8_t patch[2] = {0x43, 0x44};
    ASSERT_EQ(WriteTargetMemory(patch, 0x2007), 1);
    EXPECT_EQ(chip_byte(*unit, 0x2008), 0x00);
    EXPECT_EQ(chip_byte(*unit, 0x2007), 0x43);
    ReadTargetMemory(buffer, 0x2008);
    EXPECT_EQ(buffer[0], 0x44);
    RemoveTargetBreakpoints();
    EXPECT_EQ(chip_byte(*unit, 0x2008), 0x44);
}

TEST_F(MemoryTest, VerifiedWritesReportWhatDidNotTake)
{
    Options().verifyOnLoad = true;
    const uint8_t bytes[4] = {1, 2, 3, 4};
    EXPECT_EQ(WriteTargetMemory(bytes, 0x2100), 1);
    EXPECT_EQ(WriteTargetMemory(bytes, 0x4000), 0);  // flash ignores plain writes
    Options().verifyOnLoad = false;
    EXPECT_EQ(WriteTargetMemory(bytes, 0x4000), 1);
}

TEST_F(MemoryTest, ThePcCarriesItsPageOnlyInTheWindow)
{
    CpuRegisterSet r;
    ASSERT_TRUE(ReadPodRegisters(r));
    r.pc = 0x9000;
    r.ppage = 0x3D;
    ASSERT_TRUE(WritePodRegisters(r));
    EXPECT_EQ(RefreshRegisters(), 0x3D9000u);
    r.pc = 0xC000;
    WritePodRegisters(r);
    EXPECT_EQ(RefreshRegisters(), 0xC000u);
    // Setting a PC outside the window leaves PPAGE as the program had it.
    SetProgramCounter(0x4009);
    EXPECT_EQ(unit->target.chip().ppage(), 0x3D);
    SetProgramCounter(0x3A8123);
    EXPECT_EQ(unit->target.chip().ppage(), 0x3A);
    EXPECT_EQ(RefreshRegisters(), 0x3A8123u);
    EXPECT_EQ(WriteCcrRegister(0xD1), 1);
    EXPECT_EQ(ReadCcrRegister(), 0xD1);
}

TEST_F(MemoryTest, WhileNotConnectedWritesAndSingleRegistersDoNothing)
{
    const uint8_t bytes[2] = {0x55, 0x66};
    Connection().connected = false;
    PodCallLog().clear();
    EXPECT_EQ(WriteTargetMemory(bytes, 0x2200), 1);
    EXPECT_EQ(WriteTargetBlockPaged(bytes, 0x2200), 1);
    EXPECT_EQ(ReadPpageRegister(), 0);
    WritePpageRegister(5);
    EXPECT_EQ(WriteCcrRegister(0), 0);
    EXPECT_EQ(ReadCcrRegister(), 0);
    SetProgramCounter(0x2000);
    EXPECT_TRUE(PodCallLog().empty());
    Connection().connected = true;
    EXPECT_NE(chip_byte(*unit, 0x2200), 0x55);
}

bool link_failed = false;
uint8_t scripted_cable_error() { return link_failed ? 1 : 0; }

TEST_F(MemoryTest, AFailedPodCallIsAFailureNotData)
{
    module.replaced["check_cable_error"] = reinterpret_cast<void*>(&scripted_cable_error);
    FreePodLibrary();
    ASSERT_EQ(BindPodLibrary(), 1);
    link_failed = true;
    uint8_t buffer[3] = {7, 7, 7};
    EXPECT_EQ(ReadTargetMemory(buffer, 0x2000), 0);
    EXPECT_EQ(buffer[0], 7);
    const uint8_t bytes[1] = {1};
    EXPECT_EQ(WriteTargetMemory(bytes, 0x2000), 0);
    CpuRegisterSet r;
    EXPECT_FALSE(ReadPodRegisters(r));
    EXPECT_FALSE(WritePodRegisters(r));
    // The kernel keeps its register cache and shows no bytes.
    SetCachedRegister(REG_X, 0x1234);
    RefreshRegisters();
    EXPECT_EQ(GetCachedRegister(REG_X), 0x1234u);
    link_failed = false;
}

}  // namespace
