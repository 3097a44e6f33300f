// The HCS12 routine files ("pflash.sr", "pe2prom.sr") run on the simulated
// chips' command controllers, and the unsecure sequence.
#include <gtest/gtest.h>

#include "routine_runner.h"

namespace {

constexpr uint16_t FCLKDIV = 0x100, FTSTMOD = 0x102, FCNFG = 0x103, FPROT = 0x104, FSTAT = 0x105, FCMD = 0x106,
                   FADDR = 0x108, FDATA = 0x10A, ECLKDIV = 0x110, EPROT = 0x114, ESTAT = 0x115, ECMD = 0x116,
                   EADDR = 0x118, EDATA = 0x11A;
constexpr uint16_t kErase = 0x120, kProgram = 0x000, kBlock = 0x200;

// A chip model with its block layout as the debugger computes it.
struct Family {
    const char* model;
    uint16_t ram;
    std::vector<uint8_t> erase_pages;  // of blocks 0, 1, ...
    int shift;                         // block of a paged address: (~(address >> shift)) & mask
    int mask;
};

class Hcs12Chip {
public:
    Hcs12Chip(const Family& f) : family(f), chip(*find_chip_model(f.model)), run(chip, f.ram)
    {
        chip.faults.command_polls = 3;  // every command takes a few status reads
    }
    bool load(const char* file, uint16_t marker) { return run.load(file) && run.has_marker(marker, 'U'); }
    // The block number the debugger writes for a paged address (unpaged
    // addresses have page 0 and come out as the highest block number).
    uint8_t block_of(uint32_t paged) const
    {
        return static_cast<uint8_t>((~(paged >> family.shift)) & family.mask);
    }
    void select(uint8_t page, uint8_t block, uint8_t protection)
    {
        chip.write8(chipreg::PPAGE, page);
        if (family.erase_pages.size() > 1)
            chip.write8(FCNFG, block);
        chip.write8(FPROT, protection);
        run.set_word(kBlock, 0);  // REGBASE
    }
    uint8_t erase_block(size_t block, uint8_t protection = 0xA4)
    {
        select(family.erase_pages[block], static_cast<uint8_t>(block), protection);
        RunResult r = run.run(kErase);
        EXPECT_EQ(r.end, RunEnd::Background);
        return run.context().r.a;
    }
    uint8_t program(uint32_t paged, std::span<const uint8_t> data, uint8_t protection = 0xA4)
    {
        select(static_cast<uint8_t>(paged >> 16), block_of(paged), protection);
        run.set_word(kBlock + 2, static_cast<uint16_t>(paged));
        run.set_word(kBlock + 4, static_cast<uint16_t>(data.size() / 2));
        run.set_bytes(kBlock + 6, data);
        RunResult r = run.run(kProgram);
        EXPECT_EQ(r.end, RunEnd::Background);
        return run.context().r.a;
    }
    Family family;
    SimChip chip;
    RoutineRunner run;
};

const Family kFamilies[] = {
    {"DP256", 0x2000, {0x3C, 0x38, 0x34, 0x30}, 18, 3},
    {"DB128", 0x1000, {0x3C, 0x38}, 18, 3},
    {"DJ64", 0x800, {0x3C}, 18, 0},
    {"A256", 0x2000, {0x38, 0x30, 0x28, 0x20}, 19, 3},
    {"9S12E256", 0x2000, {0x38, 0x30}, 19, 1},
};

TEST(Hcs12FlashRoutines, EraseThenProgramRandomImages)
{
    for (const Family& f : kFamilies) {
        SCOPED_TRACE(f.model);
        Hcs12Chip c(f);
        // Old contents everywhere, the vectors included.
        std::span<uint8_t> cells = c.chip.flash_cells();
        std::vector<uint8_t> old = random_bytes(cells.size(), 7);
        std::copy(old.begin(), old.end(), cells.begin());
        ASSERT_TRUE(c.load("pflash.sr", kBlock));
        c.chip.write8(FCLKDIV, 0x49);
        for (size_t b = 0; b < f.erase_pages.size(); ++b)
            EXPECT_EQ(c.erase_block(b), 0) << "block " << b;
        EXPECT_TRUE(std::all_of(cells.begin(), cells.end(), [](uint8_t x) { return x == 0xFF; }));

        // Areas in every block's pages through the window, the fixed pages
        // and the vectors (which the debugger gives the highest block
        // number: the routine finds their block itself), in pieces of at
        // most 512 bytes.
        std::vector<uint8_t> expected(cells.size(), 0xFF);
        std::vector<std::pair<uint32_t, size_t>> areas = {{0x4000, 700}, {0xC000, 64}, {0xFF00, 256}};
        for (uint8_t page : f.erase_pages)
            areas.push_back({static_cast<uint32_t>(page + 1) << 16 | 0x8100, 1200});
        unsigned seed = 1;
        for (auto [address, size] : areas) {
            std::vector<uint8_t> data = random_bytes(size, seed++);
            for (size_t at = 0; at < size; at += 512) {
                size_t piece = std::min<size_t>(512, size - at);
                std::span<const uint8_t> bytes(data.data() + at, piece);
                ASSERT_EQ(c.program(address + static_cast<uint32_t>(at), bytes), 0)
                    << std::hex << "at 0x" << address + at;
            }
            for (size_t i = 0; i < size; ++i)
                expected[flash_index_of(c.chip, address + static_cast<uint32_t>(i))] = data[i];
        }
        EXPECT_TRUE(std::equal(cells.begin(), cells.end(), expected.begin()));
    }
}

TEST(Hcs12FlashRoutines, ProtectionClockAndWrongBlockGiveErrorsInA)
{
    Hcs12Chip c(kFamilies[0]);
    ASSERT_TRUE(c.load("pflash.sr", kBlock));
    std::vector<uint8_t> data = random_bytes(16, 3);
    // Without the clock divider: ACCERR.
    EXPECT_EQ(c.program(0xC000, data), NVM_ACCERR);
    c.chip.write8(FCLKDIV, 0x49);
    // Block 0 with its top 2 KB protected (FPHDIS clear, FPHS 0).
    const uint8_t top_2k = 0x80 | 0x00 | 0x04;
    EXPECT_EQ(c.program(0xF800, data, top_2k), NVM_PVIOL);
    EXPECT_EQ(c.chip.read8(0xF800), 0xFF);
    EXPECT_EQ(c.program(0xF000, data, top_2k), 0);
    EXPECT_EQ(c.erase_block(0, top_2k), NVM_PVIOL);
    EXPECT_EQ(c.chip.read8(0xF000), data[0]);
    // The whole block protected (FPOPEN clear), another block open.
    EXPECT_EQ(c.program(0x3D8000, data, 0x00), NVM_PVIOL);
    EXPECT_EQ(c.program(0x308000, data, 0x00 | 0xA4), 0);
    // A word that would need a bit set reads back wrong.
    std::vector<uint8_t> ones(16, 0xFF);
    EXPECT_EQ(c.program(0xF000, ones), 1);
    // A block number that is not the address's: the command finds no
    // array write in that block.
    c.chip.write8(chipreg::PPAGE, 0x35);
    c.chip.write8(FCNFG, 0);
    c.chip.write8(FPROT, 0xA4);
    c.run.set_word(kBlock + 2, 0x8000);
    c.run.set_word(kBlock + 4, 1);
    ASSERT_EQ(c.run.run(kProgram).end, RunEnd::Background);
    EXPECT_EQ(c.run.context().r.a, NVM_ACCERR);
}

TEST(Hcs12FlashRoutines, ACommandThatNeverCompletesKeepsTheRoutineWaiting)
{
    Hcs12Chip c(kFamilies[0]);
    ASSERT_TRUE(c.load("pflash.sr", kBlock));
    c.chip.write8(FCLKDIV, 0x49);
    c.chip.faults.command_polls = -1;
    c.select(0x3C, 0, 0xA4);
    RunResult r = c.run.run(kErase, 0, 2'000'000);
    EXPECT_EQ(r.end, RunEnd::CycleLimit);
    uint16_t pc = c.run.context().r.pc;
    EXPECT_GE(pc, 0x2000 + kErase);
    EXPECT_LT(pc, 0x2000 + kBlock);
}

class Hcs12Eeprom : public ::testing::Test {
protected:
    Hcs12Eeprom() : chip(*find_chip_model("DP256")), run(chip, 0x2000) { chip.faults.command_polls = 2; }
    void SetUp() override
    {
        ASSERT_TRUE(run.load("pe2prom.sr"));
        ASSERT_TRUE(run.has_marker(kBlock, 'U'));
        chip.write8(ECLKDIV, 0x49);
    }
    uint8_t program(uint16_t address, std::span<const uint8_t> data)
    {
        chip.write8(EPROT, 0x88);
        run.set_word(kBlock, 0);
        run.set_word(kBlock + 2, address);
        run.set_word(kBlock + 4, static_cast<uint16_t>(data.size() / 2));
        run.set_bytes(kBlock + 6, data);
        EXPECT_EQ(run.run(kProgram).end, RunEnd::Background);
        return run.context().r.a;
    }
    uint8_t erase(uint8_t protection = 0x88)
    {
        chip.write8(EPROT, protection);
        run.set_word(kBlock, 0);
        run.set_word(kBlock + 2, 0x400);
        EXPECT_EQ(run.run(kErase).end, RunEnd::Background);
        return run.context().r.a;
    }
    SimChip chip;
    RoutineRunner run;
};

TEST_F(Hcs12Eeprom, ProgramRewritesSectorsKeepingTheirOtherWord)
{
    std::vector<uint8_t> first = random_bytes(200, 11);
    ASSERT_EQ(program(0x0600, first), 0);
    // Overwrite a word in the middle of every sector: each needs bits set
    // somewhere, so the sector is rewritten and its other word kept.
    std::vector<uint8_t> second = random_bytes(100, 12);
    for (uint16_t at = 0; at < second.size(); at += 4) {
        ASSERT_EQ(program(static_cast<uint16_t>(0x0602 + at), std::span(second).subspan(at, 2)), 0);
        first[at + 2] = second[at];
        first[at + 3] = second[at + 1];
    }
    for (size_t i = 0; i < first.size(); ++i)
        ASSERT_EQ(chip.read8(static_cast<uint16_t>(0x0600 + i)), first[i]) << i;
    EXPECT_EQ(erase(), 0);
    const std::vector<uint8_t>& cells = chip.eeprom_cells();
    EXPECT_TRUE(std::all_of(cells.begin(), cells.end(), [](uint8_t b) { return b == 0xFF; }));
}

TEST_F(Hcs12Eeprom, ProtectedEepromGivesTheViolation)
{
    std::vector<uint8_t> data = random_bytes(8, 5);
    chip.write8(EPROT, 0x08);  // EPOPEN clear: all protected
    run.set_word(kBlock, 0);
    run.set_word(kBlock + 2, 0x0800);
    run.set_word(kBlock + 4, 4);
    run.set_bytes(kBlock + 6, data);
    ASSERT_EQ(run.run(kProgram).end, RunEnd::Background);
    EXPECT_EQ(run.context().r.a, NVM_PVIOL);
    EXPECT_EQ(chip.read8(0x0800), 0xFF);
    EXPECT_EQ(erase(0x80), NVM_PVIOL);  // the top 64 bytes protected
}

// The unsecure sequence, all through register writes as the debugger's
// background writes go: mass erase of flash and EEPROM, reset, the
// security word programmed, reset.
TEST(Hcs12Security, SecuredChipIsUnsecuredByMassEraseAndTheSecurityWord)
{
    SimChip chip(*find_chip_model("DP256"));
    chip.faults.command_polls = 2;
    ASSERT_TRUE(chip.load_physical(0x3F * 0x4000 + 0x3F0F, 0xFF));  // security byte erased: secured
    ASSERT_TRUE(chip.load_physical(0x30 * 0x4000, 0x12));           // a program in block 3
    chip.eeprom_cells()[0x100] = 0x34;
    ASSERT_TRUE(chip.load_physical(0x3F * 0x4000 + 0x3F0C, 0x00));  // block 1 fully protected at reset
    chip.reset();
    EXPECT_TRUE(chip.secured());
    EXPECT_EQ(chip.read8(0x101), 0xFF);  // FSEC

    auto write16 = [&](uint16_t address, uint16_t value) {
        chip.write8(address, static_cast<uint8_t>(value >> 8));
        chip.write8(static_cast<uint16_t>(address + 1), static_cast<uint8_t>(value));
    };
    auto wait = [&](uint16_t status) {
        int reads = 0;
        while (!(chip.read8(status) & NVM_CCIF))
            ASSERT_LT(++reads, 100);
    };
    auto launch = [&](uint16_t command_register, uint16_t status, uint8_t command) {
        chip.write8(command_register, command);
        chip.write8(status, NVM_CBEIF);
        wait(status);
    };
    // The address and data registers stand for the array write.
    auto flash_mass_erase = [&] {
        write16(FADDR, 0x8000);
        write16(FDATA, 0x8000);
        launch(FCMD, FSTAT, NVM_MASS_ERASE);
    };
    const uint8_t divider = 0x40 | (16000 / 8 / 200);  // 16 000 kHz
    EXPECT_EQ(divider, 0x4A);
    chip.write8(FCLKDIV, divider);
    chip.write8(FCNFG, 0);
    chip.write8(FTSTMOD, 0x10);
    chip.write8(FPROT, 0xFF);
    flash_mass_erase();
    chip.write8(ECLKDIV, divider);
    chip.write8(EPROT, 0xFF);
    write16(EADDR, 0x0400);
    write16(EDATA, 0x0000);
    launch(ECMD, ESTAT, NVM_MASS_ERASE);
    EXPECT_TRUE(std::all_of(chip.flash_cells().begin(), chip.flash_cells().end(), [](uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(chip.eeprom_cells()[0x100], 0xFF);

    chip.reset();  // set_speed resets the chip
    EXPECT_FALSE(chip.secured());  // blank: the background module may program it
    chip.write8(FCLKDIV, divider);
    chip.write8(FSTAT, 0x34);
    chip.write8(FCNFG, 0);
    chip.write8(FPROT, 0xFF);
    chip.write8(0xFF0E, 0xFF);
    chip.write8(0xFF0F, 0xFE);
    launch(FCMD, FSTAT, NVM_PROGRAM);
    chip.reset();
    EXPECT_EQ(chip.security_byte(), 0xFE);
    EXPECT_EQ(chip.read8(0x101), 0xFE);
    EXPECT_FALSE(chip.secured());

    // Without the test mode's write-all the mass erase reaches the
    // selected block only.
    ASSERT_TRUE(chip.load_physical(0x30 * 0x4000, 0x12));
    ASSERT_TRUE(chip.load_physical(0x3F * 0x4000 + 0x3F0F, 0xFF));
    chip.reset();
    EXPECT_TRUE(chip.secured());
    chip.write8(FCLKDIV, divider);
    chip.write8(FCNFG, 0);
    flash_mass_erase();
    chip.reset();
    EXPECT_TRUE(chip.secured());  // block 3 still holds the program
    EXPECT_EQ(chip.read_paged(0x308000), 0x12);
}

}  // namespace
