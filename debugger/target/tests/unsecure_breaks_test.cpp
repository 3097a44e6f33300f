// Unsecuring a secured chip by register writes through the simulated pod,
// and the breakpoint module: the debugger's settings in both layouts, the
// user's settings and their hit test, and a run stopped by the module at
// the programmed address.
#include <algorithm>

#include "debugger/kernel/registers.h"
#include "debugger/target/breakpoint_table.h"
#include "debugger/target/flash_dispatch.h"
#include "debugger/target/hardware_breaks.h"
#include "debugger/target/memory_access.h"
#include "debugger/target/run_control.h"
#include "debugger/target/target_options.h"
#include "debugger/target/tests/target_fixture.h"
#include "debugger/target/unsecure.h"
#include "sim/sim_models.h"

namespace {

class ChipTest : public TargetLayerTest {
protected:
    SimPodRack::Unit& chip_pod(const char* chip)
    {
        host.set("TARGET", "CHIP", chip);
        SimPodRack::Unit& unit = rack->add_usb_pod(pod_test::usb_personality(), *find_chip_model(chip));
        reenumerate_all_port_types();
        return unit;
    }
    // An HCS12X behind the pod, the settings' model a 9S12XX512, connected.
    SimChip& hcs12x_chip()
    {
        host.set("TARGET", "CHIP", "9S12XX512");
        SimPodRack::Unit& unit = rack->add_usb_pod(pod_test::usb_personality(), *find_chip_model("HCS12X"));
        reenumerate_all_port_types();
        EXPECT_EQ(ConnectTarget(), 1);
        return unit.target.chip();
    }
    // Comparator n of the HCS12X's module as the chip holds it: control,
    // address, data and masks; DBGC1 keeps its other bits while the
    // comparator is chosen.
    static std::vector<uint8_t> s12x_comparator(SimChip& chip, int n)
    {
        const uint8_t c1 = chip.read8(0x20);
        chip.write8(0x20, static_cast<uint8_t>((c1 & 0xFC) | n));
        std::vector<uint8_t> bytes;
        for (uint16_t r = 0x28; r < 0x30; ++r)
            bytes.push_back(chip.read8(r));
        chip.write8(0x20, c1);
        return bytes;
    }
    std::vector<uint8_t> chip_bytes(SimPodRack::Unit& unit, uint16_t address, size_t n)
    {
        std::vector<uint8_t> bytes;
        for (size_t i = 0; i < n; ++i)
            bytes.push_back(unit.target.bus().read8(static_cast<uint16_t>(address + i)));
        return bytes;
    }
};

TEST(Unsecure, ClockDividers)
{
    EXPECT_EQ(UnsecureClockDivider(16000), 0x4A);
    EXPECT_EQ(UnsecureClockDivider(8000), 0x28);
    EXPECT_EQ(UnsecureClockDivider(12801), 0x48);
    EXPECT_EQ(UnsecureClockDivider(12800), 0x48);  // 64 would not fit the divider's six bits
}

TEST_F(ChipTest, ASecuredChipIsUnsecuredAndThenConnects)
{
    SimPodRack::Unit& unit = chip_pod("DP256");
    // A program in flash and EEPROM, the security byte left erased: secured
    // from the next reset on.
    for (uint16_t a = 0xC000; a < 0xC010; ++a)
        unit.target.chip().load_logical(a, static_cast<uint8_t>(a));
    unit.target.chip().load_logical(0x0400, 0x5A);
    unit.target.reset(true);
    ASSERT_TRUE(unit.target.is_secured());

    host.answers = {true};  // go on with the secured chip
    ASSERT_EQ(ConnectTarget(), 1);
    EXPECT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(UnsecureChip(16000), 1);
    EXPECT_TRUE(frame.errorBoxes.empty()) << frame.errorBoxes.front();

    // The memories are erased but the security byte, and the chip connects
    // without the question.
    unit.target.reset(true);
    EXPECT_FALSE(unit.target.is_secured());
    EXPECT_EQ(unit.target.chip().read_paged(0xFF0F), 0xFE);
    EXPECT_EQ(unit.target.chip().read_paged(0xC000), 0xFF);
    EXPECT_EQ(unit.target.chip().read_paged(0x0400), 0xFF);
    ShutdownTarget();
    ResetConnectionState();
    host.questions.clear();
    ASSERT_EQ(ConnectTarget(), 1);
    EXPECT_TRUE(host.questions.empty());
}

// The user's way to it: the Target menu's "Unsecure Chip" connects at the
// specified speed, then unsecures the chip.
TEST_F(ChipTest, TheTargetMenuUnsecuresTheChipAtTheSpecifiedSpeed)
{
    SimPodRack::Unit& unit = chip_pod("DP256");
    unit.target.chip().load_logical(0xC000, 0x12);
    unit.target.reset(true);
    ASSERT_TRUE(unit.target.is_secured());
    host.answers = {true};  // go on with the secured chip
    ASSERT_EQ(ConnectTarget(), 1);

    host.speedAnswer = "13333";
    EXPECT_EQ(TargetMenuCommand(20042), 1);
    EXPECT_TRUE(frame.errorBoxes.empty()) << frame.errorBoxes.front();
    EXPECT_EQ(host.infoBoxes, std::vector<std::string>{"Done. Try to reconnect"});
    EXPECT_NE(std::find(frame.right.begin(), frame.right.end(), "Unsecuring Chip. Please Wait ..."), frame.right.end());
    unit.target.reset(true);
    EXPECT_FALSE(unit.target.is_secured());
    EXPECT_EQ(unit.target.chip().read_paged(0xC000), 0xFF);
}

TEST_F(ChipTest, AnEraseCommandThatNeverCompletesEndsTheSequence)
{
    SimPodRack::Unit& unit = chip_pod("DP256");
    ASSERT_EQ(ConnectTarget(), 1);
    unit.target.chip().faults.command_polls = -1;
    EXPECT_EQ(UnsecureChip(16000), 0);
    EXPECT_EQ(frame.errorBoxes, std::vector<std::string>{"Unsecuring Chip: Command Not Complete. Aborting ... "});
}

struct LayoutCase {
    const char* chip;
    uint16_t base;
    uint32_t first, second;
    std::vector<uint8_t> afterFirst, afterSecond;
};
std::ostream& operator<<(std::ostream& os, const LayoutCase& c) { return os << c.chip; }

class LayoutTest : public ChipTest, public ::testing::WithParamInterface<LayoutCase> {};

// The first breakpoint fills both comparators, a second replaces
// comparator 1; an address without a page of its own gets the page of the
// fixed flash (6 and 7 on the KD128 models, else 0x3E and 0x3F).
TEST_P(LayoutTest, TheDebuggersBreakpointsGoToTheModulesRegisters)
{
    const LayoutCase& c = GetParam();
    host.set("TARGET", "KD128", "YES");
    SimPodRack::Unit& unit = chip_pod(c.chip);
    ASSERT_EQ(ConnectTarget(), 1);
    SetHardwareBreakpoint(c.first, 1);
    EXPECT_EQ(chip_bytes(unit, c.base, c.afterFirst.size()), c.afterFirst);
    SetHardwareBreakpoint(c.second, 0);
    EXPECT_EQ(chip_bytes(unit, c.base, c.afterSecond.size()), c.afterSecond);
    ClearHardwareBreakpoints();
    EXPECT_EQ(unit.target.bus().read8(c.base), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, LayoutTest,
    ::testing::Values(LayoutCase{"DP256", 0x28, 0xC123, 0x3A8100, {0xB0, 0x00, 0x3F, 0xC1, 0x23, 0x3F, 0xC1, 0x23},
                                 {0xB0, 0x00, 0x3F, 0xC1, 0x23, 0x3A, 0x81, 0x00}},
                      LayoutCase{"KD128", 0x28, 0x4010, 0x028100, {0xB0, 0x00, 0x06, 0x40, 0x10, 0x06, 0x40, 0x10},
                                 {0xB0, 0x00, 0x06, 0x40, 0x10, 0x02, 0x81, 0x00}},
                      LayoutCase{"TK144", 0x20, 0xC123, 0x8100, {0xEC, 0x00, 0xC1, 0x23, 0x00, 0x00},
                                 {0xEC, 0x40, 0xC1, 0x23, 0x81, 0x00}}),
    [](const auto& info) { return std::string(info.param.chip); });

TEST_F(ChipTest, HitsCountOnlyWhileTheUserOwnsTheModule)
{
    HardBreakSettings tk;
    tk.control0 = 0xC0;
    tk.control1 = 0x40;
    tk.address0 = 0xC000;
    tk.value1 = 0xC100;
    HardBreakSettings kd;
    kd.address0 = 0x8000;
    kd.value1 = 0x8100;
    SetHardwareBreaksAllocatedToUser(false);
    EXPECT_EQ(LayoutHardwareBreakHit(HardBreakLayout::TK144, tk, 0xC000), 0);
    SetHardwareBreaksAllocatedToUser(true);
    EXPECT_EQ(LayoutHardwareBreakHit(HardBreakLayout::TK144, tk, 0xC000), 1);
    EXPECT_EQ(LayoutHardwareBreakHit(HardBreakLayout::TK144, tk, 0xC100), 2);
    EXPECT_EQ(LayoutHardwareBreakHit(HardBreakLayout::TK144, tk, 0xC200), 0);
    tk.control0 = 0x80;  // full mode: comparator 1 is data, any stop is its
    EXPECT_EQ(LayoutHardwareBreakHit(HardBreakLayout::TK144, tk, 0xC200), 2);
    EXPECT_EQ(LayoutHardwareBreakHit(HardBreakLayout::KD128, kd, 0x8100), 2);
    kd.control0 = 0x40;  // full mode
    EXPECT_EQ(LayoutHardwareBreakHit(HardBreakLayout::KD128, kd, 0x8100), 0);
    // The A4 has no module.
    Options().chipModel = 4;
    EXPECT_EQ(HardwareBreakHit(0xC000), 0);
    SetHardwareBreaksAllocatedToUser(false);
}

TEST_F(ChipTest, SettingsRoundTripThroughTheSettingsFile)
{
    HardBreakSettings s;
    s.control0 = 0xB0;
    s.control1 = 0x40;
    s.page0 = 0x3A;
    s.address0 = 0x8123;
    s.page1 = 0;
    s.value1 = 0xC000;
    SaveHardBreakSettings(s, HardBreakLayout::KD128);
    EXPECT_EQ(host.get("HDBKPT", "BrkAval"), "8123");
    EXPECT_EQ(host.get("HDBKPT", "BrkCt1"), "40");
    HardBreakSettings back;
    ReadHardBreakSettings(back);
    EXPECT_EQ(back.control0, 0xB0);
    EXPECT_EQ(back.control1, 0x40);
    EXPECT_EQ(back.page0, 0x3A);
    EXPECT_EQ(back.address0, 0x8123);
    EXPECT_EQ(back.value1, 0xC000);
    host.set("HDBKPT", "BrkAval", "");
    ReadHardBreakSettings(back);
    EXPECT_EQ(back.address0, 0);
}

// The debugger's breakpoint in the hardware mode: the module stops the
// running chip at the programmed address, and run control reports the stop
// there.
TEST_F(ChipTest, TheModuleStopsTheChipAtTheProgrammedAddress)
{
    host.set("TARGET", "EXECMODE", "HDBKSTEP");
    SimPodRack::Unit& unit = chip_pod("DP256");
    ASSERT_EQ(ConnectTarget(), 1);
    // RAM: a loop counting in X, with a call-free path through 0x2010.
    const uint8_t program[] = {
        0xCE, 0x00, 0x00,        // 2000 ldx #0
        0x08,                    // 2003 inx
        0x08,                    // 2004 inx
        0x20, 0x0A,              // 2005 bra 2011
        0xA7, 0xA7, 0xA7, 0xA7, 0xA7, 0xA7, 0xA7, 0xA7, 0xA7, 0xA7,  // 2007 nop ...
        0x08,                    // 2011 inx
        0x20, 0xEF,              // 2012 bra 2003
    };
    ASSERT_EQ(WriteTargetMemory(program, 0x2000), 1);
    SetRegisterChecked(REG_S, 0x3F00);
    SetPagedPC(0x2000);
    AddTargetBreakpoint(0x2011, true, 'a', false);
    EXPECT_TRUE(unit.target.chip().breakpoints_armed());
    const uint32_t pc = SelectExecMode(1);
    EXPECT_EQ(pc, 0x2011u);
    EXPECT_EQ(unit.target.cpu().r.pc, 0x2011);
    EXPECT_EQ(unit.target.cpu().r.x, 2);  // stopped before the inx at 0x2011
    // The code was never changed: no background opcode planted.
    EXPECT_EQ(unit.target.chip().read_paged(0x2011), 0x08);
}

// An HCS12X behind a 9S12XX512 model: its part identification gives run
// control the chip's own module, four comparators on the global addresses
// the CPU reaches the code and data at (the fixed flash page 0xFD, a page
// behind the program window, the fixed RAM page 0xFE, the RAM window's
// page in RPAGE), armed for background mode; a fifth address finds none.
TEST_F(ChipTest, AnHcs12xModuleTakesFourAddressesAsGlobalOnes)
{
    SimChip& chip = hcs12x_chip();
    // Comparator n's control and address.
    const auto comparator = [&](int n) {
        const std::vector<uint8_t> b = s12x_comparator(chip, n);
        return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
               static_cast<uint32_t>(b[2]) << 8 | b[3];
    };
    EXPECT_EQ(HardwareComparatorCount(), 4);
    SetHardwareBreakpoint(0x4010, 1);
    SetHardwareBreakpoint(0xE08123, 0);
    SetHardwareBreakpoint(0x2100, 0);
    SetHardwareBreakpoint(0x1000, 0);
    SetHardwareBreakpoint(0xC000, 0);  // no comparator left: nothing changes
    EXPECT_TRUE(chip.breakpoints_armed());
    EXPECT_EQ(chip.read8(0x20), 0x9B);  // armed, background mode, CPU breakpoints
    // Tagged, breaking at once, enabled.
    EXPECT_EQ(comparator(0), 0x317F4010u);
    EXPECT_EQ(comparator(1), 0x31780123u);
    EXPECT_EQ(comparator(2), 0x310FE100u);
    EXPECT_EQ(comparator(3), 0x310FD000u);
    ClearHardwareBreakpoints();
    EXPECT_FALSE(chip.breakpoints_armed());
    // Data: forced, with the access kind (write; read; any); the comparators
    // left from before are switched off.
    const DataComparator data[] = {{0x2100, 2}, {0x2101, 1}, {0x2102, 3}};
    ASSERT_TRUE(SetDataBreakpoints(data));
    EXPECT_EQ(chip.read8(0x20), 0x9A);
    EXPECT_EQ(comparator(0), 0x150FE100u);
    EXPECT_EQ(comparator(1), 0x1D0FE101u);
    EXPECT_EQ(comparator(2), 0x110FE102u);
    EXPECT_EQ(comparator(3) >> 24, 0u);
    // The chip disarms the module at its break; run control arms it again.
    chip.write8(0x20, 0x1A);
    ArmHardwareBreakpoints();
    EXPECT_EQ(chip.read8(0x20), 0x9A);
}

// The "Hardware breaks" dialog's settings on an HCS12X, as its module takes
// them: breakpoint 0 in comparator A and breakpoint 1 in C, each range the
// span from its comparator to the next one (inside, DBGC2), forced with the
// access kinds or tagged, breaking at once; in full mode A compares the
// data of breakpoint 1's value with the masks of "High"; armed while
// "Enabled", for background mode or SWI.
TEST_F(ChipTest, TheDialogsSettingsGoToAnHcs12xsComparatorsAsItTakesThem)
{
    SimChip& chip = hcs12x_chip();
    const auto comparator = [&](int n) { return s12x_comparator(chip, n); };
    using Bytes = std::vector<uint8_t>;
    Kd128BreakDialog d = OpenKd128BreakDialog();
    d.user = d.enabled = d.enterBdm = true;
    d.range0 = 0x40;   // "256 byte Range"
    d.access0 = 0x0C;  // read
    d.address0 = "0x2150";
    d.range1 = 0x30;   // "16k byte Range"
    d.access1 = 0x02;  // write
    d.value1 = "0x8123";
    d.page1 = "0xE0";
    ASSERT_TRUE(Kd128BreakDialogOk(d));
    EXPECT_EQ(chip.read8(0x20), 0x98);  // armed, background mode, CPU breakpoints
    EXPECT_EQ(chip.read8(0x23), 0x05);  // A-B and C-D inside their ranges
    EXPECT_EQ(comparator(0), (Bytes{0x1D, 0x0F, 0xE1, 0x00, 0, 0, 0, 0}));
    EXPECT_EQ(comparator(1), (Bytes{0x00, 0x0F, 0xE1, 0xFF, 0, 0, 0, 0}));
    EXPECT_EQ(comparator(2), (Bytes{0x15, 0x78, 0x00, 0x00, 0, 0, 0, 0}));
    EXPECT_EQ(comparator(3), (Bytes{0x00, 0x78, 0x3F, 0xFF, 0, 0, 0, 0}));

    d.enterBdm = false;  // "Execute SWI"
    d.tagged = true;
    d.fullMode = true;
    d.compare = 0x10;  // "High"
    d.range0 = 0;
    d.address0 = "0x4010";
    d.value1 = "0x1234";
    ASSERT_TRUE(Kd128BreakDialogOk(d));
    EXPECT_EQ(chip.read8(0x20), 0x88);
    EXPECT_EQ(chip.read8(0x23), 0x00);
    EXPECT_EQ(comparator(0), (Bytes{0x31, 0x7F, 0x40, 0x10, 0x12, 0x34, 0xFF, 0x00}));
    for (int n = 1; n < 4; ++n)
        EXPECT_EQ(comparator(n)[0], 0) << n;

    d.enabled = false;
    ASSERT_TRUE(Kd128BreakDialogOk(d));
    EXPECT_FALSE(chip.breakpoints_armed());
}

TEST_F(ChipTest, TheTk144DialogStoresItsChoicesAndWritesTheUsersModule)
{
    SimPodRack::Unit& unit = chip_pod("TK144");
    ASSERT_EQ(ConnectTarget(), 1);
    Tk144BreakDialog d = OpenTk144BreakDialog();
    EXPECT_EQ(d.value0, "0x");
    d.value0.clear();
    EXPECT_FALSE(Tk144BreakDialogOk(d));
    d.value0 = "0xC000";
    d.enable1 = true;
    d.value1.clear();
    EXPECT_FALSE(Tk144BreakDialogOk(d));
    EXPECT_EQ(frame.errorBoxes, (std::vector<std::string>{" Missing Value for BreakPoint 0", " Missing Value for BreakPoint 1"}));
    EXPECT_FALSE(host.get("HDBKPT", "BrkCt0"));  // nothing written

    d.user = true;
    d.mode = 0x80;  // full mode: breakpoint 1 compares data
    d.full0 = true;
    d.bytes = 0x10;  // "High Byte Only"
    d.access0 = 0x02;
    d.value1 = "0x55";
    ASSERT_TRUE(Tk144BreakDialogOk(d));
    EXPECT_EQ(host.get("HDBKPT", "BrkCt0"), "84");
    EXPECT_EQ(host.get("HDBKPT", "BrkCt1"), "52");
    EXPECT_EQ(chip_bytes(unit, 0x20, 6), (std::vector<uint8_t>{0x84, 0x52, 0xC0, 0x00, 0x00, 0x55}));
    const Tk144BreakDialog again = OpenTk144BreakDialog();
    EXPECT_EQ(again.bytes, 0x10);
    EXPECT_EQ(again.mode, 0x80);
    EXPECT_EQ(again.value0, "0xc000");
    EXPECT_TRUE(again.user);

    d.user = false;
    ASSERT_TRUE(Tk144BreakDialogOk(d));
    EXPECT_TRUE(TakeHardwareBreaksReleased());
    EXPECT_FALSE(HardwareBreaksAllocatedToUser());
}

// The user's module on a DP256: "256 byte Range" kept, a page of 0 given
// the page of its address; a run in the background mode stops at the
// user's address and says which comparator matched.
TEST_F(ChipTest, TheUsersKd128ModuleStopsARunAndIsReported)
{
    SimPodRack::Unit& unit = chip_pod("DP256");
    ASSERT_EQ(ConnectTarget(), 1);
    const uint8_t program[] = {0xCE, 0x00, 0x00, 0x08, 0x08, 0x20, 0x0A, 0xA7, 0xA7, 0xA7, 0xA7,
                               0xA7, 0xA7, 0xA7, 0xA7, 0xA7, 0xA7, 0x08, 0x20, 0xEF};
    ASSERT_EQ(WriteTargetMemory(program, 0x2000), 1);
    SetRegisterChecked(REG_S, 0x3F00);
    SetPagedPC(0x2000);

    Kd128BreakDialog d = OpenKd128BreakDialog();
    d.user = true;
    d.enabled = d.enterBdm = d.tagged = true;
    d.range0 = 0x40;
    d.address0 = "0x2011";
    d.page0 = "0";
    d.value1 = "0xC123";
    ASSERT_TRUE(Kd128BreakDialogOk(d));
    EXPECT_EQ(OpenKd128BreakDialog().range0, 0x40);
    EXPECT_EQ(chip_bytes(unit, 0x28, 8), (std::vector<uint8_t>{0xB0, 0x40, 0x00, 0x20, 0x11, 0x3F, 0xC1, 0x23}));
    d.range0 = 0;  // the whole address compared
    ASSERT_TRUE(Kd128BreakDialogOk(d));

    Options().execMode = EXEC_BGNDSTEP;
    EXPECT_EQ(SelectExecMode(1), 0x2011u);
    EXPECT_EQ(unit.target.cpu().r.x, 2);
    EXPECT_EQ(frame.errorBoxes, std::vector<std::string>{"Hardware Breakpoint 0 "});
}

// The user's module forced (not tagged) on a data address: the simulated
// chip compares data accesses too and stops after the instruction that
// made one of the chosen kind (a write here: the reads pass).
TEST_F(ChipTest, AForcedModuleStopsTheChipAfterADataAccess)
{
    SimPodRack::Unit& unit = chip_pod("DP256");
    ASSERT_EQ(ConnectTarget(), 1);
    const uint8_t program[] = {
        0xCE, 0x00, 0x00,  // 2000 ldx #0
        0xFC, 0x11, 0x00,  // 2003 ldd 1100 (a read)
        0x08,              // 2006 inx
        0x8E, 0x00, 0x05,  // 2007 cpx #5
        0x26, 0xF7,        // 200A bne 2003
        0x7E, 0x11, 0x00,  // 200C stx 1100 (the write)
        0x08, 0x08,        // 200F inx / 2010 inx
        0x00,              // 2011 bgnd
    };
    ASSERT_EQ(WriteTargetMemory(program, 0x2000), 1);
    SetRegisterChecked(REG_S, 0x3F00);
    SetPagedPC(0x2000);

    Kd128BreakDialog d = OpenKd128BreakDialog();
    d.user = true;
    d.enabled = d.enterBdm = true;
    d.tagged = false;
    d.access0 = 0x08;  // write
    d.address0 = "0x1100";
    d.page0 = "0";
    ASSERT_TRUE(Kd128BreakDialogOk(d));

    Options().execMode = EXEC_BGNDSTEP;
    SelectExecMode(1);
    EXPECT_EQ(unit.target.cpu().r.x, 5);  // after the store, before the inx behind it
    EXPECT_EQ(unit.target.chip().read_paged(0x1101), 0x05);
}

}  // namespace
