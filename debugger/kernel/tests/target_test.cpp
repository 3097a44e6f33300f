// Target memory through the memory read window, and the register cache
// with its paged addresses.
#include "debugger/kernel/tests/kernel_fixture.h"

#include <functional>

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/global_addresses.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/target/disassembler.h"

namespace {

using TargetMemory = KernelTest;

TEST_F(TargetMemory, ReadsAreServedFromTheWindowWhenItCoversThem)
{
    for (uint32_t a = 0x1000; a < 0x1200; ++a)
        target.memory[a] = static_cast<uint8_t>(a);
    ASSERT_TRUE(FillMemoryReadWindow(0x1000, 0x100));
    target.log.clear();
    EXPECT_EQ(ReadTargetByte(0x10FF), 0xFF);
    EXPECT_EQ(ReadTargetWord(0x1010), 0x1011);
    EXPECT_EQ(ReadTargetLong(0x10FC), 0xFCFDFEFFu);
    uint8_t block[16];
    EXPECT_TRUE(ReadTargetBlock(block, 0x1020));
    EXPECT_EQ(block[15], 0x2F);
    EXPECT_TRUE(target.log.empty());
    // A word whose second byte lies just past the end goes to the target.
    EXPECT_EQ(ReadTargetWord(0x10FF), 0xFF00);
    EXPECT_EQ(target.log, std::vector<std::string>{"R 0x10ff 2"});
    // A byte written into the window is read back without a target access.
    target.log.clear();
    EXPECT_TRUE(WriteTargetByte(0x1005, 0xAB));
    EXPECT_EQ(ReadTargetByte(0x1005), 0xAB);
    EXPECT_EQ(target.log, std::vector<std::string>{"W 0x1005 1"});
}

TEST_F(TargetMemory, WritesOfEverySizeKeepTheWindowsCopyTrue)
{
    // What a variable's update or a memory window's edit writes is what the
    // next read shows (the window is not refilled between them), also for
    // a write that runs past the window's end.
    const uint8_t block[3] = {0xB1, 0xB2, 0xB3};
    const struct {
        const char* name;
        std::function<bool()> write;
        uint32_t address;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"byte", [] { return WriteTargetByte(0x1010, 0xA0); }, 0x1010, {0xA0}},
        {"word", [] { return WriteTargetWord(0x1020, 0x00A0); }, 0x1020, {0x00, 0xA0}},
        {"long", [] { return WriteTargetLong(0x1030, 0xA1A2A3A4); }, 0x1030, {0xA1, 0xA2, 0xA3, 0xA4}},
        {"block", [&] { return WriteTargetBlock(0x1040, block); }, 0x1040, {0xB1, 0xB2, 0xB3}},
        {"past the end", [] { return WriteTargetLong(0x10FE, 0xC1C2C3C4); }, 0x10FE, {0xC1, 0xC2, 0xC3, 0xC4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint32_t a = 0x1000; a < 0x1200; ++a)
            target.memory[a] = static_cast<uint8_t>(a);
        ASSERT_TRUE(FillMemoryReadWindow(0x1000, 0x100));
        ASSERT_TRUE(c.write());
        for (size_t i = 0; i < c.bytes.size(); ++i) {
            const uint32_t at = c.address + static_cast<uint32_t>(i);
            EXPECT_EQ(target.byte(at), c.bytes[i]);
            EXPECT_EQ(ReadTargetByte(at), c.bytes[i]) << std::hex << at;
        }
        EXPECT_TRUE(TheMemoryReadWindow().valid);
    }
    // A write that fails leaves the target's bytes unknown: the copy goes.
    ASSERT_TRUE(FillMemoryReadWindow(0x1000, 0x100));
    target.failWrites = true;
    EXPECT_FALSE(WriteTargetWord(0x1050, 0xFFFF));
    EXPECT_FALSE(TheMemoryReadWindow().valid);
    // One outside the window leaves it.
    target.failWrites = false;
    ASSERT_TRUE(FillMemoryReadWindow(0x1000, 0x100));
    EXPECT_TRUE(WriteTargetWord(0x1100, 0x5555));
    EXPECT_TRUE(TheMemoryReadWindow().valid);
}

TEST_F(TargetMemory, TheWindowStopsAtTheTopOfTheAddressSpace)
{
    ASSERT_TRUE(FillMemoryReadWindow(0xFFFF80, 512));
    const MemoryReadWindow& w = TheMemoryReadWindow();
    EXPECT_EQ(w.end, 0xFFFFFFu);
    EXPECT_EQ(w.length, 0x80u);
    EXPECT_EQ(target.log.back(), "R 0xffff80 128");
    EXPECT_FALSE(IsInMemoryReadWindow(true, 0xFFFFFE, 4));
    EXPECT_TRUE(IsInMemoryReadWindow(true, 0xFFFF80, 4));
    EXPECT_FALSE(IsInMemoryReadWindow(false, 0xFFFF80, 4));
    EXPECT_FALSE(IsInMemoryReadWindow(true, 0xFFFFFFFF, 2));  // address + length overflows
}

TEST_F(TargetMemory, RefusedAndFailedAccessesArePassedOn)
{
    target.put(0x2000, {1, 2, 3, 4});
    target.running = true;  // reads are refused
    bool ok = true;
    EXPECT_EQ(ReadTargetLong(0x2000, &ok), 0u);  // no host bytes shown as target data
    EXPECT_FALSE(ok);
    uint8_t block[4] = {9, 9, 9, 9};
    EXPECT_FALSE(ReadTargetBlock(block, 0x2000));
    EXPECT_EQ(block[0] | block[1] | block[2] | block[3], 0);
    EXPECT_FALSE(FillMemoryReadWindow(0x2000, 4));
    EXPECT_FALSE(TheMemoryReadWindow().valid);
    target.realTimeReadable = {0x2000, 0x2001};
    ok = true;
    EXPECT_EQ(ReadTargetWord(0x2000, &ok), 0x0102);
    EXPECT_TRUE(ok);
    target.running = false;
    target.failWrites = true;  // a verification that fails
    EXPECT_FALSE(WriteTargetByte(0x2000, 7));
    EXPECT_FALSE(WriteTargetWord(0x2000, 7));
    EXPECT_FALSE(WriteTargetLong(0x2000, 7));
    EXPECT_FALSE(WriteTargetBlock(0x2000, block));
    target.failWrites = false;
    EXPECT_TRUE(WriteTargetLong(0x2000, 0x0A0B0C0D));
    EXPECT_EQ(target.byte(0x2003), 0x0D);
}

TEST_F(TargetMemory, GlobalAddressesOfHcs12xPrograms)
{
    struct Case {
        uint32_t global, expected;
    };
    const Case cases[] = {
        {0x000016, 0x0016},                   // the register block
        {0x00C010, 0xC010},                   // a section linked where it runs
        {0x0FE010, 0x2010},                   // fixed RAM pages at 0x2000
        {0x0FFFFF, 0x3FFF},
        {0x0FDFFF, 0x0FDFFF | GLOBAL_ADDRESS},  // a RAM page behind RPAGE
        {0x0FA000, 0x0FA000 | GLOBAL_ADDRESS},  // global data reached through GPAGE
        {0x13FC00, 0x0C00},                   // the fixed EEPROM page
        {0x13F3FF, 0x13F3FF | GLOBAL_ADDRESS},  // an EEPROM page behind EPAGE
        {0x380010, 0xE08010},                 // a flash page behind the program window
        {0x783FFF, 0xE0BFFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgramGlobalAddress(c.global), c.expected) << std::hex << c.global;
}

TEST_F(TargetMemory, GlobalDataIsReachedThroughItsWindowsPageRegister)
{
    // Only for an HCS12X program.
    bool ok = true;
    ReadTargetByte(0x0FA000 | GLOBAL_ADDRESS, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(target.log.empty());
    Tables().globalAddresses = true;
    target.put(0x16, {0x3C});  // RPAGE as the program left it
    target.put(0x17, {0x21});  // EPAGE
    target.put(0x1FFE, {0xAA, 0xBB});
    target.put(0x1000, {0xCC, 0xDD});
    // A long across two RAM pages: RPAGE set for each, then put back.
    EXPECT_EQ(ReadTargetLong(0x0FAFFE | GLOBAL_ADDRESS), 0xAABBCCDDu);
    EXPECT_EQ(target.log, (std::vector<std::string>{"R 0x16 1", "W 0x16 1", "R 0x1ffe 2", "W 0x16 1", "R 0x1000 2",
                                                    "W 0x16 1"}));
    EXPECT_EQ(target.byte(0x16), 0x3C);
    // A write behind EPAGE; the window of a dump keeps the mark.
    target.log.clear();
    EXPECT_TRUE(WriteTargetWord(0x13F3FF | GLOBAL_ADDRESS, 0x1234));
    EXPECT_EQ(target.writes(), (std::vector<std::string>{"W 0x17 1", "W 0xbff 1", "W 0x17 1", "W 0x800 1", "W 0x17 1"}));
    EXPECT_EQ(target.byte(0x17), 0x21);
    ASSERT_TRUE(FillMemoryReadWindow(0x0FAFFE | GLOBAL_ADDRESS, 4));
    EXPECT_EQ(ReadTargetWord(0x0FB000 | GLOBAL_ADDRESS), 0xCCDD);
    EXPECT_FALSE(IsInMemoryReadWindow(true, 0x0FAFFE, 2));
    // Refused while the program runs (the page switch would disturb it) and
    // outside the paged areas.
    target.log.clear();
    Frame().windows.running = true;
    ok = true;
    ReadTargetByte(0x0FA000 | GLOBAL_ADDRESS, &ok);
    EXPECT_FALSE(ok);
    Frame().windows.running = false;
    EXPECT_FALSE(WriteTargetByte(0x380000 | GLOBAL_ADDRESS, 1));
    EXPECT_TRUE(target.log.empty());
    Tables().globalAddresses = false;
}

TEST_F(TargetMemory, PrintCharAndTheConnection)
{
    PrintChar(-1);
    PrintChar('Q');
    EXPECT_EQ(frame.output, "Q");
    EXPECT_EQ(OpenTargetConnection(), 1);
    EXPECT_EQ(CloseTargetConnection(), 0);
}

using RegisterCacheTest = KernelTest;

TEST_F(RegisterCacheTest, PagedAddresses)
{
    RegisterCache& r = TheRegisterCache();
    struct Case {
        uint8_t windef, ppage, dpage, epage;
        uint16_t address;
        uint32_t expected;
    };
    const Case cases[] = {
        {0x80, 0, 0xFD, 0, 0x7123, 0x3FD123}, {0x40, 0x3C, 0, 0, 0x8123, 0x3C8123}, {0, 0x3C, 0, 0, 0x8123, 0x8123},
        {0, 0x3C, 0, 0, 0xC123, 0xC123},      {0x40, 0x3C, 0, 0, 0xC010, 0x3CC010}, {0x20, 0, 0, 0xFE, 0x0123, 0x3FF923},
        {0x40, 0, 0, 0xFE, 0x0123, 0x0123},   {0x80, 0, 0xFD, 0, 0x6FFF, 0x6FFF},   {0x40, 0x3C, 0xFD, 0, 0x7123, 0x7123},
        {0xE0, 1, 2, 3, 0x0400, 0x0400},      {0xE0, 1, 2, 3, 0xBFFF, 0x01BFFF},
    };
    for (const Case& c : cases) {
        r.windef = c.windef;
        r.ppage = c.ppage;
        r.dpage = c.dpage;
        r.epage = c.epage;
        EXPECT_EQ(MapToGlobalAddress(c.address), c.expected) << std::hex << c.address << " windef " << int(c.windef);
    }
}

TEST_F(RegisterCacheTest, CodesAndThePagedPC)
{
    RegisterCache& r = TheRegisterCache();
    r.windef = 0x40;
    r.ppage = 0x3C;
    r.pc = 0x8123;
    EXPECT_EQ(GetCachedRegister(REG_PPC), 0x3C8123u);
    EXPECT_EQ(ReadPagedPC(), 0x3C8123u);
    r.pc = 0xC010;
    target.pageMask = 0x3F;
    EXPECT_EQ(GetCachedRegister(REG_PPC), 0x3FC010u);
    target.pageMask = 7;
    EXPECT_EQ(GetCachedRegister(REG_PPC), 0x07C010u);
    EXPECT_EQ(ReadPagedPC(), 0xC010u);

    EXPECT_EQ(SetRegisterByCode(REG_PPC, 0x3C8123), 1);
    EXPECT_EQ(r.ppage, 0x3C);
    EXPECT_EQ(r.pc, 0x8123);
    EXPECT_EQ(target.registers.pc, 0x8123);
    EXPECT_EQ(target.registers.ppage, 0x3C);
    SetCachedRegister(REG_D, 0x1234);
    EXPECT_EQ(r.a, 0x12);
    EXPECT_EQ(r.b, 0x34);
    EXPECT_EQ(GetCachedRegister(REG_D), 0x1234u);
    SetCachedRegister(REG_X, 0x12345);
    EXPECT_EQ(r.x, 0x2345);
    SetCachedRegister(REG_CCR, 0x1D0);
    EXPECT_EQ(r.ccr, 0xD0);
    SetCachedRegister(999, 1);  // unknown: nothing changes
    frame.boxesInline = false;
    EXPECT_EQ(GetCachedRegister(17), 0u);
    EXPECT_EQ(frame.errorBoxes.back(), "unknown register");
    target.failRegisterWrites = true;
    EXPECT_EQ(SetRegisterChecked(REG_A, 1), 0);  // a refused write is passed on
    EXPECT_EQ(r.a, 0x12);                          // and the cache keeps its value
    EXPECT_EQ(SetRegisterByCode(REG_PPC, 0x3D8000), 0);
    EXPECT_EQ(r.ppage, 0x3C);
    EXPECT_EQ(r.pc, 0x8123);

    EXPECT_EQ(LookupRegisterCode("PC"), 0);
    EXPECT_EQ(LookupRegisterCode("pc"), 128);
    EXPECT_EQ(LookupRegisterCode("windef"), 192);
    EXPECT_STREQ(GetRegisterName(208), "ppc");
    EXPECT_EQ(GetRegisterCodeSize(208), 4);
    EXPECT_EQ(GetRegisterCodeSize(5), 1);
    EXPECT_EQ(GetRegisterNameSize("d"), 2);
    std::string list = GetRegisterListText();
    EXPECT_EQ(list, std::string("a\0b\0ccr\0d\0x\0y\0s\0pc\0ppage\0dpage\0epage\0windef\0ppc\0rpage\0gpage\0\0", 61));
}

TEST_F(RegisterCacheTest, SavedBlocksResetAndRefresh)
{
    RegisterCache& r = TheRegisterCache();
    target.registers = CpuRegisterSet{0x8123, 0x3FF0, 0x1111, 0x2222, 0xC0, 0xAA, 0xBB, 0x3D};
    EXPECT_EQ(RefreshRegisters(), 0x3D8123u);  // the paged PC takes PPAGE whatever WINDEF holds
    EXPECT_EQ(r.x, 0x1111);
    r.windef = 0x40;
    SavedRegisterBlock block = SaveRegisterBlock();
    EXPECT_EQ(block[0], 0xAA);
    EXPECT_EQ(block[10], 0x81);
    EXPECT_EQ(block[12], 0x3D);
    EXPECT_EQ(GetSavedRegisterValue(block, REG_D), 0xAABBu);
    EXPECT_EQ(GetSavedRegisterValue(block, REG_S), 0x3FF0u);
    EXPECT_EQ(GetSavedRegisterValue(block, REG_PPC), 0x3D8123u);
    EXPECT_EQ(GetSavedRegisterValue(block, REG_WINDEF), 0x40u);
    EXPECT_EQ(GetSavedRegisterValue(block, 1), 0u);
    EXPECT_EQ(GetSavedPagedPC(block), 0x3D8123u);
    block[10] = 0xC0;
    EXPECT_EQ(GetSavedRegisterValue(block, REG_PPC), 0xC023u);  // unchanged from 0xC000 up
    EXPECT_EQ(GetSavedBlockSize(), 16);

    target.put(0xFFFE, {0xC0, 0x10});
    ResetRegisterCache();
    EXPECT_EQ(r.pc, 0xC010);
    EXPECT_EQ(r.ccr, 0x50);
    EXPECT_EQ(r.windef, 0x40);
    EXPECT_EQ(r.a | r.b | r.x | r.y | r.sp | r.ppage | r.dpage | r.epage, 0);
    EXPECT_EQ(target.registers.pc, 0x8123);  // the target is not written

    RestoreRegisterBlock(SaveRegisterBlock());
    EXPECT_EQ(r.pc, 0xC010);
    target.failRegisterReads = true;
    EXPECT_EQ(RefreshRegisters(), 0xC010u);  // a refused read leaves the cache
}

TEST_F(RegisterCacheTest, TheRegisterLine)
{
    RegisterCache& r = TheRegisterCache();
    r = RegisterCache{0x0A, 0xFF, 0xA5, 0x0001, 0xFFFF, 0x3F00, 0x8000, 0x3C, 0, 0, 0x40};
    EXPECT_EQ(FormatRegisterText(), "ccr:S.H..Z.C a:0a b:ff x:0001 y:ffff s:3f00 pc:3c8000");
}

// The processor layer sees the kernel's cache and memory through the bridge.
TEST_F(RegisterCacheTest, TheDisassemblerReadsThroughTheKernel)
{
    target.put(0x1000, {0xCC, 0x12, 0x34});  // ldd #$1234
    std::string text;
    EXPECT_EQ(DisassembleInstruction(0x1000, DISASM_TEXT, text), 3);
    EXPECT_NE(text.find("ldd"), std::string::npos);
    EXPECT_NE(text.find("1234"), std::string::npos);
}

}  // namespace
