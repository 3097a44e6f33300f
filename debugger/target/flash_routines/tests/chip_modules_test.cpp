// The simulated chips' models and the modules the debugger drives besides
// the routines: the model table, the position registers, the PLL, the
// breakpoint module in its layouts and the security byte.
#include <gtest/gtest.h>

#include <set>

#include "sim/sim_chip.h"
#include "sim/sim_run.h"

namespace {

TEST(ChipModels, TheDebuggersEighteenModels)
{
    // number: name, PPAGE offset, flash family, blocks, breakpoint layout, EEPROM
    struct Row {
        int number;
        const char* name;
        uint16_t ppage;
        FlashKind flash;
        int blocks;
        BreakpointKind breakpoints;
        EepromKind eeprom;
    };
    using F = FlashKind;
    using B = BreakpointKind;
    using E = EepromKind;
    const Row rows[] = {
        {1, "TK144", 0xFF, F::Hc12Pulse, 4, B::Hc12, E::Hc12},
        {2, "TK144A", 0xFF, F::Hc12Row, 4, B::Hc12, E::Hc12},
        {3, "KD128", 0x30, F::Hc12RowBlocks, 4, B::Hcs12, E::Hcs12},
        {4, "A4", 0x35, F::External, 1, B::None, E::Hc12},
        {5, "K128", 0x30, F::Hc12RowBlocks, 4, B::Hcs12, E::Hcs12},
        {6, "DT128", 0xFF, F::Hc12Row, 4, B::Hc12, E::Hc12},
        {7, "DP256", 0x30, F::Hcs12, 4, B::Hcs12, E::Hcs12},
        {8, "DB128", 0x30, F::Hcs12, 2, B::Hcs12, E::Hcs12},
        {9, "DJ64", 0x30, F::Hcs12, 1, B::Hcs12, E::Hcs12},
        {10, "DJ128", 0x30, F::Hcs12, 2, B::Hcs12, E::Hcs12},
        {11, "A128", 0x30, F::Hcs12, 2, B::Hcs12, E::Hcs12},
        {12, "A256", 0x30, F::Hcs12, 4, B::Hcs12, E::Hcs12},
        {13, "9S12XX64", 0x30, F::Hcs12, 1, B::Hcs12, E::Hcs12},
        {14, "9S12XX128", 0x30, F::Hcs12, 2, B::Hcs12, E::Hcs12},
        {15, "9S12WQ384", 0x30, F::Hcs12, 4, B::Hcs12, E::Hcs12},
        {16, "9S12XX512", 0x30, F::Hcs12, 4, B::Hcs12, E::Hcs12},
        {17, "9S12C32", 0x30, F::Hcs12, 1, B::Hcs12, E::None},
        {18, "9S12E256", 0x30, F::Hcs12, 2, B::Hcs12, E::None},
    };
    std::set<int> numbers;
    for (const SimChipModel& m : sim_chip_models())
        if (m.number)
            numbers.insert(m.number);
    EXPECT_EQ(numbers.size(), 18u);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const SimChipModel* m = find_chip_model(r.name);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->number, r.number);
        EXPECT_EQ(m->ppage_offset, r.ppage);
        EXPECT_EQ(m->flash, r.flash);
        EXPECT_EQ(m->flash_blocks, r.blocks);
        EXPECT_EQ(m->breakpoints, r.breakpoints);
        EXPECT_EQ(m->eeprom, r.eeprom);
        // The flash of a HCS12 model ends with pages 0x3E and 0x3F, fixed
        // at 0x4000 and 0xC000; the 128 KB HC12 models have pages 0-7.
        int last = r.flash == F::Hcs12 ? 0x3F : r.flash == F::External ? 0x1F : 7;
        EXPECT_EQ(m->flash_first_page + m->flash_pages - 1, last);
        SimChip chip(*m);
        chip.write8(r.ppage, static_cast<uint8_t>(m->flash_first_page + 1));
        EXPECT_EQ(chip.ppage(), m->flash_first_page + 1);
    }
    EXPECT_EQ(find_chip_model("dj128"), find_chip_model("DJ128"));
    EXPECT_EQ(find_chip_model("DJ256"), nullptr);
}

TEST(ChipModels, PositionRegistersMoveRegistersRamAndEeprom)
{
    SimChip chip(*find_chip_model("DP256"));
    chip.write8(0x2000, 0x5A);
    ASSERT_TRUE(chip.load_logical(0x0500, 0x77));  // EEPROM
    chip.write8(chipreg::INITRG, 0x08);             // registers to 0x0800
    EXPECT_EQ(chip.register_base(), 0x0800);
    chip.write8(0x0830, 0x31);                      // PPAGE at its new place
    EXPECT_EQ(chip.ppage(), 0x31);
    EXPECT_EQ(chip.read8(0x0030), 0xFF);            // EEPROM shows below
    chip.write8(0x0810, 0x40);                      // INITRM: RAM from 0x4000, over the flash
    EXPECT_EQ(chip.read8(0x5000), 0x5A);            // its byte 0x1000, at 0x2000 before
    EXPECT_EQ(chip.read8(0x2000), 0xFF);            // nothing there now
    chip.write8(0x0812, 0x00);                      // EEPROM off
    EXPECT_EQ(chip.read8(0x0500), 0xFF);
    chip.write8(0x0812, 0x01);
    EXPECT_EQ(chip.read8(0x0500), 0x77);
    chip.reset();
    EXPECT_EQ(chip.register_base(), 0);
    EXPECT_EQ(chip.read8(0x2000), 0x5A);
}

TEST(ChipModules, HcsPllLocksAfterPollsAndFeedsTheBusClock)
{
    SimChip chip(*find_chip_model("DP256"));
    chip.faults.pll_lock_polls = 3;
    chip.reset();  // the PLL is on at reset
    chip.write8(0x34, 2);  // SYNR: restarts the lock
    chip.write8(0x35, 1);  // REFDV
    chip.write8(0x39, 0x80);
    EXPECT_EQ(chip.read8(0x39), 0x00);  // not locked: the PLL clock is not taken
    int reads = 1;
    while (!(chip.read8(0x37) & 0x08))
        ASSERT_LT(++reads, 10);
    EXPECT_EQ(reads, 3);
    chip.write8(0x39, 0x80);
    EXPECT_EQ(chip.read8(0x39), 0x80);
    EXPECT_EQ(chip.bus_clock_hz(), chip.oscillator_hz * 3 / 2);
    chip.faults.pll_lock_polls = -1;
    chip.write8(0x34, 5);  // never locks again: back to the oscillator
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(chip.read8(0x37) & 0x08);
    EXPECT_EQ(chip.bus_clock_hz(), chip.oscillator_hz / 2);
}

// ldaa #1, ldaa #2, ldaa #3, ldaa #4, bgnd at `at`.
void load_steps(SimChip& chip, uint16_t at)
{
    const uint8_t code[] = {0x86, 1, 0x86, 2, 0x86, 3, 0x86, 4, 0x00};
    for (uint8_t b : code)
        ASSERT_TRUE(chip.load_logical(at++, b));
}

RunResult run_at(SimChip& chip, SimContext& c, uint16_t pc)
{
    c.bus = &chip;
    c.r.pc = pc;
    return run_chip(chip, c, RunOptions{});
}

TEST(ChipModules, HcBreakpointLayoutStopsBeforeTheInstruction)
{
    SimChip chip(*find_chip_model("TK144"));
    load_steps(chip, 0x2000);
    SimContext c;
    // The debugger's first breakpoint: BDM dual mode, program addresses
    // only, both comparators 16 bits.
    chip.write8(0x20, 0xEC);
    chip.write8(0x22, 0x20);
    chip.write8(0x23, 0x02);
    RunResult r = run_at(chip, c, 0x2000);
    EXPECT_EQ(r.end, RunEnd::Breakpoint);
    EXPECT_EQ(c.r.pc, 0x2002);
    EXPECT_EQ(c.r.a, 1);
    // A second one on comparator 1; a step leaves the first.
    chip.write8(0x21, 0x40);
    chip.write8(0x24, 0x20);
    chip.write8(0x25, 0x06);
    sim_step(c);
    EXPECT_EQ(run_chip(chip, c, RunOptions{}).end, RunEnd::Breakpoint);
    EXPECT_EQ(c.r.pc, 0x2006);
    EXPECT_EQ(c.r.a, 3);
    // Upper 8 bits only: any instruction of 0x20xx.
    chip.write8(0x20, 0xE8);
    EXPECT_EQ(run_at(chip, c, 0x2000).end, RunEnd::Breakpoint);
    EXPECT_EQ(c.r.pc, 0x2000);
    // Cleared: the run reaches bgnd.
    chip.write8(0x20, 0);
    chip.write8(0x21, 0);
    EXPECT_EQ(run_at(chip, c, 0x2000).end, RunEnd::Background);
    EXPECT_EQ(c.r.a, 4);
    // SWI dual mode: the SWI vector is taken at the address.
    ASSERT_TRUE(chip.load_logical(0xFFF6, 0x21));
    ASSERT_TRUE(chip.load_logical(0xFFF7, 0x00));
    ASSERT_TRUE(chip.load_logical(0x2100, 0x00));  // bgnd
    c.r.sp = 0x3F00;
    chip.write8(0x20, 0x6C);
    RunResult swi = run_at(chip, c, 0x2000);
    EXPECT_EQ(swi.end, RunEnd::Background);
    EXPECT_EQ(c.r.pc, 0x2101);
    EXPECT_EQ(chip.read16(0x3F00 - 2), 0x2002);  // the return address stacked
}

TEST(ChipModules, HcsBreakpointLayoutComparesPageAndRange)
{
    SimChip chip(*find_chip_model("DP256"));
    load_steps(chip, 0xC120);
    SimContext c;
    // SetHardwareBreakpoint (0xC123 + 1, first): 0xB0, 0, 0x3F, 0xC1, 0x24
    // at +0x28 and the page and address again at +0x2D.
    const uint8_t first[] = {0xB0, 0x00, 0x3F, 0xC1, 0x24, 0x3F, 0xC1, 0x24};
    for (int i = 0; i < 8; ++i)
        chip.write8(static_cast<uint16_t>(0x28 + i), first[i]);
    EXPECT_EQ(run_at(chip, c, 0xC120).end, RunEnd::Breakpoint);
    EXPECT_EQ(c.r.pc, 0xC124);
    // In the window the page must match as well.
    for (uint8_t page : {0x31, 0x32}) {
        for (uint16_t i = 0; i < 9; ++i) {
            ASSERT_TRUE(chip.load_physical(page * 0x4000u + 0x100 + i, chip.read8(static_cast<uint16_t>(0xC120 + i))));
        }
    }
    chip.write8(0x2A, 0x31);
    chip.write8(0x2B, 0x81);
    chip.write8(0x2C, 0x02);
    chip.write8(0x2D, 0x31);
    chip.write8(0x2E, 0x81);
    chip.write8(0x2F, 0x02);
    chip.set_ppage(0x32);
    EXPECT_EQ(run_at(chip, c, 0x8100).end, RunEnd::Background);
    chip.set_ppage(0x31);
    EXPECT_EQ(run_at(chip, c, 0x8100).end, RunEnd::Breakpoint);
    EXPECT_EQ(c.r.pc, 0x8102);
    // A 256-byte range for comparator 0 matches the first instruction.
    chip.write8(0x29, 0x40);
    EXPECT_EQ(run_at(chip, c, 0x8100).end, RunEnd::Breakpoint);
    EXPECT_EQ(c.r.pc, 0x8100);
    // Disabled: nothing stops.
    chip.write8(0x28, 0x00);
    EXPECT_EQ(run_at(chip, c, 0x8100).end, RunEnd::Background);
}

// The HCS12X's module: comparator `n` (A = 0) with its control and
// 23-bit global address, written while the module is disarmed.
void s12x_comparator(SimChip& chip, int n, uint8_t control, uint32_t global)
{
    chip.write8(0x20, static_cast<uint8_t>(n));
    const uint8_t bytes[] = {control, static_cast<uint8_t>(global >> 16), static_cast<uint8_t>(global >> 8),
                             static_cast<uint8_t>(global)};
    for (int i = 0; i < 4; ++i)
        chip.write8(static_cast<uint16_t>(0x28 + i), bytes[i]);
}

// 4000 ldaa #1 / 4002 ldaa #2 / 4004 ldaa #3 / 4006 ldaa #4 / 4008 staa 2100 /
// 400B ldab 2100 / 400E incb / 400F bgnd, in the fixed flash page 0xFD
// (global 0x7F4000), and the same at 0x8000 in pages 0xE0 and 0xE1
// (global 0x780000, 0x784000); 2100 is RAM page 0xFE (global 0x0FE100).
// The SWI vector leads to a bgnd at 0xC000.
void load_s12x_program(SimChip& chip)
{
    const uint8_t code[] = {0x86, 1, 0x86, 2, 0x86, 3, 0x86, 4, 0x7A, 0x21, 0x00, 0xF6, 0x21, 0x00, 0x52, 0x00};
    for (uint16_t i = 0; i < sizeof code; ++i) {
        ASSERT_TRUE(chip.load_logical(static_cast<uint16_t>(0x4000 + i), code[i]));
        ASSERT_TRUE(chip.load_physical(0xE0 * 0x4000 + i, code[i]));
        ASSERT_TRUE(chip.load_physical(0xE1 * 0x4000 + i, code[i]));
    }
    ASSERT_TRUE(chip.load_logical(0xFFF6, 0xC0));
    ASSERT_TRUE(chip.load_logical(0xFFF7, 0x00));
    ASSERT_TRUE(chip.load_logical(0xC000, 0x00));
}

TEST(ChipModules, S12xModuleComparesGlobalAddressesThroughItsSequencer)
{
    constexpr uint8_t TAG = 0x20, BRK = 0x10, RW = 0x08, RWE = 0x04, ON = 0x01;
    constexpr uint8_t ARMED = 0x98;  // ARM, BDM, CPU breakpoint
    struct Comparator {
        int n;
        uint8_t control;
        uint32_t global;
    };
    struct Case {
        const char* what;
        std::vector<Comparator> comparators;
        std::vector<std::pair<uint16_t, uint8_t>> registers;  // DBGC2, DBGSCRx (COMRV first) ...
        uint8_t dbgc1;
        uint16_t start;
        RunEnd end;
        uint16_t pc;
        uint8_t ppage = 0xFE;
    };
    const Case cases[] = {
        {"tagged, before the instruction", {{0, TAG | BRK | ON, 0x7F4004}}, {}, ARMED, 0x4000, RunEnd::Breakpoint,
         0x4004},
        {"a CPU address is no global one", {{0, TAG | BRK | ON, 0x004004}}, {}, ARMED, 0x4000, RunEnd::Background,
         0x4010},
        {"disabled", {{1, TAG | BRK, 0x7F4004}}, {}, ARMED, 0x4000, RunEnd::Background, 0x4010},
        {"forced write, after the instruction", {{2, RWE | BRK | ON, 0x0FE100}}, {}, ARMED, 0x4000,
         RunEnd::Breakpoint, 0x400B},
        {"forced read", {{3, RWE | RW | BRK | ON, 0x0FE100}}, {}, ARMED, 0x4000, RunEnd::Breakpoint, 0x400E},
        {"forced, any access", {{1, BRK | ON, 0x0FE100}}, {}, ARMED, 0x4000, RunEnd::Breakpoint, 0x400B},
        // State 1: any match to state 2; state 2: match 3 to the final state.
        {"A then D", {{0, TAG | ON, 0x7F4002}, {3, TAG | ON, 0x7F4006}}, {{0x20, 0}, {0x27, 0}, {0x20, 1}, {0x27, 5}},
         ARMED, 0x4000, RunEnd::Breakpoint, 0x4006},
        {"D alone only reaches state 2", {{0, TAG | ON, 0x7F4002}, {3, TAG | ON, 0x7F4006}},
         {{0x20, 0}, {0x27, 0}, {0x20, 1}, {0x27, 5}}, ARMED, 0x4004, RunEnd::Background, 0x4010},
        {"inside A-B", {{0, TAG | BRK | ON, 0x7F4005}, {1, 0, 0x7F4007}}, {{0x23, 0x01}}, ARMED, 0x4000,
         RunEnd::Breakpoint, 0x4006},
        {"outside C-D", {{2, TAG | BRK | ON, 0x7F4000}, {3, 0, 0x7F4007}}, {{0x23, 0x08}}, ARMED, 0x4000,
         RunEnd::Breakpoint, 0x4008},
        {"triggered at once", {}, {}, ARMED | 0x40, 0x4002, RunEnd::Breakpoint, 0x4002},
        {"no CPU breakpoint", {{0, TAG | BRK | ON, 0x7F4004}}, {}, 0x90, 0x4000, RunEnd::Background, 0x4010},
        {"SWI", {{0, TAG | BRK | ON, 0x7F4004}}, {}, 0x88, 0x4000, RunEnd::Background, 0xC001},
        {"the window's page", {{0, TAG | BRK | ON, 0x780004}}, {}, ARMED, 0x8000, RunEnd::Breakpoint, 0x8004, 0xE0},
        {"another page", {{0, TAG | BRK | ON, 0x780004}}, {}, ARMED, 0x8000, RunEnd::Background, 0x8010, 0xE1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SimChip chip(ChipVariant::HCS12X);
        load_s12x_program(chip);
        for (const Comparator& c : k.comparators)
            s12x_comparator(chip, c.n, c.control, c.global);
        for (const auto& [offset, value] : k.registers)
            chip.write8(offset, value);
        chip.write8(0x20, k.dbgc1);
        chip.set_ppage(k.ppage);
        SimContext c;
        c.r.sp = 0x3F00;
        EXPECT_EQ(run_at(chip, c, k.start).end, k.end);
        EXPECT_EQ(c.r.pc, k.pc);
    }
}

TEST(ChipModules, S12xModuleDisarmsAtItsBreakAndKeepsItsRegistersWhileArmed)
{
    SimChip chip(ChipVariant::HCS12X);
    load_s12x_program(chip);
    s12x_comparator(chip, 1, 0x31, 0x7F4004);
    chip.write8(0x20, 0x99);  // armed, comparator B seen
    EXPECT_EQ(chip.read8(0x21), 1);  // state 1
    // Armed: the comparators and controls take no writes.
    chip.write8(0x2B, 0x06);
    chip.write8(0x23, 0x01);
    EXPECT_EQ(chip.read8(0x2B), 0x04);
    EXPECT_EQ(chip.read8(0x23), 0x00);
    SimContext c;
    EXPECT_EQ(run_at(chip, c, 0x4000).end, RunEnd::Breakpoint);
    EXPECT_EQ(c.r.pc, 0x4004);
    // The break ends the session: disarmed, the final state, B's match flag.
    EXPECT_EQ(chip.read8(0x20), 0x19);
    EXPECT_EQ(chip.read8(0x21), 4);
    chip.write8(0x20, 0x1B);  // the match flags seen at 0x27
    EXPECT_EQ(chip.read8(0x27), 0x02);
    // B has no data registers; a run goes on past the address until armed again.
    chip.write8(0x20, 0x19);
    chip.write8(0x2C, 0x55);
    EXPECT_EQ(chip.read8(0x2C), 0x00);
    EXPECT_EQ(run_chip(chip, c, RunOptions{}).end, RunEnd::Background);
    chip.write8(0x20, 0x99);
    EXPECT_EQ(run_at(chip, c, 0x4000).end, RunEnd::Breakpoint);
    // A reset clears the module.
    chip.reset();
    EXPECT_FALSE(chip.breakpoints_armed());
    EXPECT_EQ(chip.read8(0x2B), 0x00);
}

TEST(ChipModules, SecurityByteAtReset)
{
    struct Case {
        const char* model;
        int byte;  // at 0xFF0F, -1: left erased
        bool program;
        bool secured;
    } cases[] = {
        {"DP256", -1, false, false},  // blank: open to the background module
        {"DP256", -1, true, true},    // erased security byte: secured
        {"DP256", 0xFE, true, false}, // SEC bits 10
        {"DP256", 0xFC, true, true},
        {"DB128", 0xFF, true, true},
        {"TK144", 0xFF, true, false}, // the HC12 chips have no security
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.model) + " " + std::to_string(k.byte));
        SimChip chip(*find_chip_model(k.model));
        if (k.program) {
            ASSERT_TRUE(chip.load_logical(0xC000, 0x20));
        }
        if (k.byte >= 0) {
            ASSERT_TRUE(chip.load_logical(0xFF0F, static_cast<uint8_t>(k.byte)));
        }
        chip.reset();
        EXPECT_EQ(chip.secured(), k.secured);
    }
}

}  // namespace
