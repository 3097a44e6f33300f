#include <gtest/gtest.h>

#include <string>

#include "debugger/target/disassembler.h"
#include "programs.h"
#include "sim/sim_chip.h"
#include "sim/sim_run.h"
#include "sim/sim_target.h"

namespace {

void load(SimChip& chip, uint16_t address, const std::vector<uint8_t>& bytes)
{
    for (uint8_t b : bytes)
        ASSERT_TRUE(chip.load_logical(address++, b));
}

// Programs one EEPROM word through the command sequence.
void eeprom_command(SimChip& chip, uint16_t address, uint16_t value, uint8_t command)
{
    chip.write16(address, value);
    chip.write8(chipreg::ECMD, command);
    chip.write8(chipreg::ESTAT, ESTAT_CBEIF);
}

}  // namespace

TEST(SimChip, Hcs12MemoryMap)
{
    SimChip chip;
    // RAM reads back, flash ignores writes.
    chip.write16(0x2000, 0xBEEF);
    EXPECT_EQ(chip.read16(0x2000), 0xBEEF);
    ASSERT_TRUE(chip.load_logical(0xC000, 0x11));
    chip.write8(0xC000, 0x22);
    EXPECT_EQ(chip.read8(0xC000), 0x11);
    // Fixed pages 0x3e at 0x4000 and 0x3f at 0xc000 are the physical pages.
    ASSERT_TRUE(chip.load_physical(0x3E * 0x4000 + 5, 0x3E));
    ASSERT_TRUE(chip.load_physical(0x3F * 0x4000 + 5, 0x3F));
    ASSERT_TRUE(chip.load_physical(0x31 * 0x4000 + 5, 0x31));
    EXPECT_EQ(chip.read8(0x4005), 0x3E);
    EXPECT_EQ(chip.read8(0xC005), 0x3F);
    // The window follows PPAGE, written as a register or by call.
    chip.write8(chipreg::PPAGE, 0x31);
    EXPECT_EQ(chip.read8(0x8005), 0x31);
    chip.set_ppage(0x3F);
    EXPECT_EQ(chip.read8(0x8005), 0x3F);
    EXPECT_EQ(chip.read_paged(0x318005), 0x31);
    // A page the chip lacks reads erased; loading into it fails.
    chip.write8(chipreg::PPAGE, 0x05);
    EXPECT_EQ(chip.read8(0x8005), 0xFF);
    EXPECT_FALSE(chip.load_physical(0x05 * 0x4000, 1));
    EXPECT_FALSE(chip.load_physical(0x40 * 0x4000, 1));
    // SCI0 transmit register goes to the sink; its status says "empty".
    std::string out;
    chip.sci_output = [&](uint8_t b) { out += static_cast<char>(b); };
    chip.write8(chipreg::SCI0DRL, 'o');
    chip.write8(chipreg::SCI0DRL, 'k');
    EXPECT_EQ(out, "ok");
    EXPECT_EQ(chip.read8(chipreg::SCI0SR1) & 0x80, 0x80);
}

TEST(SimChip, Hcs12xPageWindows)
{
    SimChip chip(ChipVariant::HCS12X);
    EXPECT_EQ(chip.ppage(), 0xFE);
    // RAM window: RPAGE 0xfe shows the same RAM as the fixed page at 0x2000.
    chip.write8(0x2010, 0x5A);
    chip.write8(chipreg::RPAGE, 0xFE);
    EXPECT_EQ(chip.read8(0x1010), 0x5A);
    chip.write8(chipreg::RPAGE, 0xF8);
    EXPECT_EQ(chip.read8(0x1010), 0x00);
    // EEPROM window: EPAGE 0xff shows the fixed page at 0x0c00.
    ASSERT_TRUE(chip.load_logical(0x0C20, 0x77));
    chip.write8(chipreg::EPAGE, 0xFF);
    EXPECT_EQ(chip.read8(0x0820), 0x77);
    // Flash: fixed 0xfd at 0x4000, 0xff at 0xc000, window by PPAGE.
    ASSERT_TRUE(chip.load_physical(0xFD * 0x4000, 0xFD));
    ASSERT_TRUE(chip.load_physical(0xE0 * 0x4000, 0xE0));
    EXPECT_EQ(chip.read8(0x4000), 0xFD);
    chip.write8(chipreg::PPAGE, 0xE0);
    EXPECT_EQ(chip.read8(0x8000), 0xE0);
    // Global map: RAM page 0xfe at 0x0fe000, EEPROM page 0xff at 0x13fc00,
    // flash page 0xe0 at 0x780000.
    chip.write_global(0x0FE011, 0x66);
    EXPECT_EQ(chip.read8(0x2011), 0x66);
    EXPECT_EQ(chip.read_global(0x13FC20), 0x77);
    chip.write_global(0x13FC20, 0x00);  // EEPROM: only through its commands
    EXPECT_EQ(chip.read8(0x0C20), 0x77);
    EXPECT_EQ(chip.read_global(0x780000), 0xE0);
    EXPECT_EQ(chip.read_global(0x200000), 0xFF);
    // Flash linked at its global address loads into its page (0xe4 here).
    ASSERT_TRUE(chip.load_physical(0x790005, 0x5C));
    EXPECT_EQ(chip.read_global(0x790005), 0x5C);
    chip.write8(chipreg::PPAGE, 0xE4);
    EXPECT_EQ(chip.read8(0x8005), 0x5C);

    // DIRECT moves direct addressing: ldaa <0x10 reads 0x2010 with DIRECT 0x20.
    chip.write8(chipreg::DIRECT, 0x20);
    ASSERT_TRUE(chip.load_logical(0xC000, 0x96));
    ASSERT_TRUE(chip.load_logical(0xC001, 0x10));
    SimContext context;
    context.bus = &chip;
    context.r.pc = 0xC000;
    chip.write8(0x2010, 0x3C);
    sim_step(context);
    EXPECT_EQ(context.r.a, 0x3C);
    SimChip plain;  // the HCS12 has no DIRECT register
    plain.write8(chipreg::DIRECT, 0x20);
    EXPECT_EQ(plain.direct_page, 0);
}

TEST(SimChip, EepromChangesOnlyThroughItsCommands)
{
    SimChip chip;
    ASSERT_TRUE(chip.load_logical(0x0400, 0xFF));
    // A plain store does not change the array.
    chip.write8(0x0400, 0x12);
    chip.write8(chipreg::ESTAT, ESTAT_ACCERR);  // clear the error the stray write made
    EXPECT_EQ(chip.read8(0x0400), 0xFF);
    // Without the clock divider the command fails with ACCERR.
    eeprom_command(chip, 0x0400, 0x1234, EECMD_PROGRAM);
    EXPECT_EQ(chip.read8(0x0400), 0xFF);
    EXPECT_TRUE(chip.read8(chipreg::ESTAT) & ESTAT_ACCERR);
    chip.write8(chipreg::ESTAT, ESTAT_ACCERR);
    EXPECT_FALSE(chip.read8(chipreg::ESTAT) & ESTAT_ACCERR);

    chip.write8(chipreg::ECLKDIV, 0x4A);
    EXPECT_EQ(chip.read8(chipreg::ECLKDIV), 0xCA);
    eeprom_command(chip, 0x0400, 0x1234, EECMD_PROGRAM);
    EXPECT_EQ(chip.read16(0x0400), 0x1234);
    uint8_t status = chip.read8(chipreg::ESTAT);
    EXPECT_EQ(status & (ESTAT_CBEIF | ESTAT_CCIF), ESTAT_CBEIF | ESTAT_CCIF);
    EXPECT_FALSE(status & ESTAT_ACCERR);
    // Programming only clears bits; sector erase sets the four bytes.
    eeprom_command(chip, 0x0400, 0xFF0F, EECMD_PROGRAM);
    EXPECT_EQ(chip.read16(0x0400), 0x1204);
    eeprom_command(chip, 0x0402, 0x0000, EECMD_SECTOR_ERASE);
    EXPECT_EQ(chip.read16(0x0400), 0xFFFF);
    // Sector modify: erase and program in one command.
    eeprom_command(chip, 0x0404, 0xA5A5, EECMD_PROGRAM);
    eeprom_command(chip, 0x0404, 0x5A5A, EECMD_SECTOR_MODIFY);
    EXPECT_EQ(chip.read16(0x0404), 0x5A5A);
    // A command without the array write, and an unknown command, fail.
    chip.write8(chipreg::ECMD, EECMD_PROGRAM);
    EXPECT_TRUE(chip.read8(chipreg::ESTAT) & ESTAT_ACCERR);
    chip.write8(chipreg::ESTAT, ESTAT_ACCERR);
    eeprom_command(chip, 0x0404, 0x0000, 0x77);
    EXPECT_TRUE(chip.read8(chipreg::ESTAT) & ESTAT_ACCERR);
    EXPECT_EQ(chip.read16(0x0404), 0x5A5A);
    chip.write8(chipreg::ESTAT, ESTAT_ACCERR);
    eeprom_command(chip, 0x0400, 0x0000, EECMD_MASS_ERASE);
    eeprom_command(chip, 0x0400, 0x0000, EECMD_ERASE_VERIFY);
    EXPECT_TRUE(chip.read8(chipreg::ESTAT) & ESTAT_BLANK);
    EXPECT_EQ(chip.read16(0x0404), 0xFFFF);
}

TEST(SimChip, RunsToBackgroundWithOutputAndStatus)
{
    SimChip chip;
    load(chip, 0xC000, hello_program());
    load(chip, 0xC020, hello_message());
    load(chip, 0xFFFE, {0xC0, 0x00});
    std::string out;
    chip.sci_output = [&](uint8_t b) { out += static_cast<char>(b); };
    SimContext context;
    RunResult result = run_from_reset(chip, context, RunOptions{});
    EXPECT_EQ(result.end, RunEnd::Background);
    EXPECT_EQ(result.status, 7);
    EXPECT_EQ(out, "Hi\n");
    EXPECT_GT(result.cycles, 20u);

    // A cycle limit ends an endless loop.
    load(chip, 0xC000, {0x20, 0xFE});
    RunOptions limited;
    limited.cycle_limit = 1000;
    result = run_from_reset(chip, context, limited);
    EXPECT_EQ(result.end, RunEnd::CycleLimit);
    EXPECT_GE(result.cycles, 1000u);
    EXPECT_LT(result.cycles, 1010u);

    // An illegal opcode takes the trap vector.
    load(chip, 0xC000, {0x18, 0x45});
    load(chip, 0xC100, {0xC6, 0x2A, 0x00});  // ldab #42; bgnd
    load(chip, VECTOR_TRAP, {0xC1, 0x00});
    result = run_from_reset(chip, context, RunOptions{});
    EXPECT_EQ(result.end, RunEnd::Background);
    EXPECT_EQ(result.status, 42);

    // stop with S set (as after reset) is a no-operation; with S clear it
    // stops the clocks and ends the run.
    load(chip, 0xC000, {0xCF, 0x3F, 0x00, 0x18, 0x3E, 0xC6, 0x01, 0x00});
    result = run_from_reset(chip, context, RunOptions{});
    EXPECT_EQ(result.end, RunEnd::Background);
    EXPECT_EQ(result.status, 1);
    load(chip, 0xC000, {0xCF, 0x3F, 0x00, 0x10, 0x7F, 0x18, 0x3E, 0xC6, 0x01, 0x00});
    EXPECT_EQ(run_from_reset(chip, context, RunOptions{}).end, RunEnd::Stopped);

    SimChip empty;
    EXPECT_EQ(run_from_reset(empty, context, RunOptions{}).end, RunEnd::NoReset);
}

// SCI0's receiver: a byte is taken from the source only while the
// receiver is on and none is waiting; the end of the source is a break.
TEST(SimChip, SerialReceiverTakesBytesFromItsSource)
{
    SimChip chip;
    std::string input = "ok";
    size_t next = 0, asked = 0;
    chip.sci_input = [&]() -> int {
        ++asked;
        return next < input.size() ? static_cast<unsigned char>(input[next++]) : -1;
    };
    EXPECT_EQ(chip.read8(chipreg::SCI0SR1), 0xC0);  // receiver off: TDRE, TC
    EXPECT_EQ(asked, 0u);
    chip.write8(chipreg::SCI0CR2, 0x0C);
    EXPECT_EQ(chip.read8(chipreg::SCI0CR2), 0x0C);
    EXPECT_EQ(chip.read8(chipreg::SCI0SR1), 0xE0);  // RDRF
    EXPECT_EQ(chip.read8(chipreg::SCI0SR1), 0xE0);
    EXPECT_EQ(asked, 1u);
    EXPECT_EQ(chip.read8(chipreg::SCI0DRL), 'o');
    chip.write8(chipreg::SCI0CR2, 0x08);  // off: the next byte waits in the source
    EXPECT_EQ(chip.read8(chipreg::SCI0SR1), 0xC0);
    chip.write8(chipreg::SCI0CR2, 0x0C);
    EXPECT_EQ(chip.read8(chipreg::SCI0SR1), 0xE0);
    EXPECT_EQ(chip.read8(chipreg::SCI0DRL), 'k');
    for (int i = 0; i < 2; ++i) {  // a break: RDRF and FE with a zero byte, every time
        EXPECT_EQ(chip.read8(chipreg::SCI0SR1), 0xE2);
        EXPECT_EQ(chip.read8(chipreg::SCI0DRL), 0);
    }
    EXPECT_EQ(asked, 4u);
    chip.reset();
    EXPECT_EQ(chip.read8(chipreg::SCI0SR1), 0xC0);

    SimChip silent;  // no source: nothing arrives
    silent.write8(chipreg::SCI0CR2, 0x04);
    EXPECT_EQ(silent.read8(chipreg::SCI0SR1), 0xC0);
}

TEST(SimChip, TraceAndTargetView)
{
    SimChip chip;
    load(chip, 0xC000, {0x86, 0x05, 0x00});
    load(chip, 0xFFFE, {0xC0, 0x00});
    ASSERT_TRUE(chip.load_physical(0x31 * 0x4000, 0x20));
    ASSERT_TRUE(chip.load_physical(0x31 * 0x4000 + 1, 0x00));
    SimContext context;
    std::FILE* trace = std::tmpfile();
    ASSERT_NE(trace, nullptr);
    RunOptions options;
    options.trace = trace;
    run_from_reset(chip, context, options);
    std::rewind(trace);
    char line[200] = {};
    ASSERT_NE(std::fgets(line, sizeof line, trace), nullptr);
    EXPECT_EQ(std::string(line).substr(0, 20), "00c000  ldaa  #0x05 ");
    std::fclose(trace);

    // Paged addresses read the page named in bits 16-23.
    ChipTarget target(chip, context);
    set_target_services(&target);
    std::string text;
    EXPECT_EQ(DisassembleInstruction(0x318000, DISASM_TEXT, text), 2);
    EXPECT_EQ(text, "bra   0x318002");
    set_target_services(nullptr);
    target.set_register(REG_PPC, 0x328123);
    EXPECT_EQ(chip.ppage(), 0x32);
    EXPECT_EQ(target.get_register(REG_PPC), 0x328123u);
}
