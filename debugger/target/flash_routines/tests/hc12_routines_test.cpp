// The HC12 routine files ("flash.sr", "tflash.sr", "jflash.sr",
// "eflash.sr", "e2prom.sr", "amd29f.sr") run on the simulated chips'
// programming registers.
#include <gtest/gtest.h>

#include "routine_runner.h"

namespace {

// Runs the HC12 flash and EEPROM routines on simulated chips and compares the memory cells with an
// expected image. A run follows the debugger's order: load the file, check its marker, set the
// chip registers and the parameter block, start at the erase or program entry, then read the
// result from the same RAM. Erasing comes before programming, because the expected images start as
// 0xFF and receive only the bytes programmed. The comparisons cover the whole flash, so a stray
// write fails as well as a missing one.
bool all_erased(std::span<const uint8_t> bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0xFF; });
}

// ---------------------------------------------------------------- flash.sr

class PulseFlash : public ::testing::Test {
protected:
    PulseFlash() : chip(*find_chip_model("TK144")), run(chip, 0x2000) {}
    void SetUp() override
    {
        // Old random contents make the erase prove itself; on a blank chip a routine that did
        // nothing would pass.
        std::vector<uint8_t> old = random_bytes(chip.flash_cells().size(), 21);
        std::copy(old.begin(), old.end(), chip.flash_cells().begin());
        ASSERT_TRUE(run.load("flash.sr"));
        ASSERT_TRUE(run.has_marker(0x180, '3'));
    }
    // Fills the block at 0x180 that both entries read. Its first word is where SetUp found the
    // marker, so the marker is gone after the first call. The unit of `count` depends on the
    // entry: words for an erase, bytes for programming.
    void parameters(uint16_t address, uint16_t count)
    {
        run.set_word(0x180, 0);
        run.set_word(0x182, address);
        run.set_word(0x184, count);
        run.set_word(0x186, 0x00F7);
    }
    // EraseFlashBlock: the block's first page, lock and protection
    // written, 0x8000 and the size in words.
    uint8_t erase(uint8_t block, bool protect)
    {
        // A block is two 16 KB pages, so block 3 is reached through page 6.
        chip.write8(0xFF, static_cast<uint8_t>(block * 2));
        chip.write8(0xF4, 0);
        chip.write8(0xF5, protect);
        // 0x4000 words are the full 32 KB of the block; 0x3000 words are 24 KB and stop short of
        // the 8 KB boot block.
        parameters(0x8000, protect ? 0x3000 : 0x4000);
        EXPECT_EQ(run.run(0xC0, 0xC1).end, RunEnd::Background);
        return run.byte(0x188);
    }
    // ProgramFlash: the page of the address, lock and protection cleared.
    uint16_t program(uint32_t paged, std::span<const uint8_t> data, bool protect = false)
    {
        // A paged address holds the page above bit 16 and the CPU address below: 0x01A000 is page
        // 1 at 0xA000.
        chip.write8(0xFF, static_cast<uint8_t>(paged >> 16));
        chip.write8(0xF4, 0);
        chip.write8(0xF5, protect);
        parameters(static_cast<uint16_t>(paged), static_cast<uint16_t>(data.size()));
        run.set_bytes(0x188, data);
        EXPECT_EQ(run.run(0x000, 0x001).end, RunEnd::Background);
        // The count word doubles as the result: 0 when everything was programmed, still the full
        // count when the first write failed.
        return run.word(0x184);
    }
    // Members are built in this order, and `run` is constructed from `chip`, so `chip` has to stay
    // first.
    SimChip chip;
    RoutineRunner run;
};

TEST_F(PulseFlash, EraseThenProgramRandomImages)
{
    std::span<uint8_t> cells = chip.flash_cells();
    // A copy, since `cells` is a live view of the chip and would change with the erase.
    std::vector<uint8_t> boot(cells.end() - 0x2000, cells.end());  // block 3's boot block
    for (uint8_t block = 0; block < 4; ++block)
        EXPECT_EQ(erase(block, block == 3), 0) << int(block);
    EXPECT_TRUE(all_erased(cells.subspan(0, cells.size() - 0x2000)));
    EXPECT_TRUE(std::equal(boot.begin(), boot.end(), cells.end() - 0x2000));  // kept by its protection
    EXPECT_EQ(erase(3, false), 0);
    EXPECT_TRUE(all_erased(cells));

    std::vector<uint8_t> expected(cells.size(), 0xFF);
    unsigned seed = 1;
    // The values with a page part go through the window at 0x8000-0xBFFF; 0x4000 and 0xFF00 lie
    // outside it. 0x028123 starts at an odd address, and the second piece of 0x03BE00 ends exactly
    // at the end of the window.
    for (uint32_t address : {0x008000u, 0x01A000u, 0x028123u, 0x03BE00u, 0x048000u, 0x05A000u, 0x4000u, 0xFF00u})
        for (uint32_t piece = 0; piece < 2; ++piece) {
            uint32_t at = address + piece * 256;
            // The second piece after 0xFF00 would start at 0x10000, beyond the CPU's 16-bit
            // addresses, so it is made empty and skipped.
            std::vector<uint8_t> data = random_bytes(at == 0xFF00 + 256 ? 0 : 256, seed++);
            if (data.empty())
                continue;
            ASSERT_EQ(program(at, data), 0) << std::hex << at;
            for (size_t i = 0; i < data.size(); ++i)
                expected[flash_index_of(chip, at + static_cast<uint32_t>(i))] = data[i];
        }
    EXPECT_TRUE(std::equal(cells.begin(), cells.end(), expected.begin()));
}

TEST_F(PulseFlash, ProtectionAndMissingVoltageLeaveTheCountStanding)
{
    EXPECT_EQ(erase(3, false), 0);
    std::vector<uint8_t> data = random_bytes(32, 4);
    // The boot block of pages 6 and 7 (the top 8 KB) is protected.
    EXPECT_EQ(program(0x07A000, data, true), 32);
    EXPECT_EQ(chip.read_paged(0x07A000), 0xFF);
    // Same page and protection still on, but 0x9000 lies below the boot block's start at 0xA000,
    // so this one succeeds.
    EXPECT_EQ(program(0x079000, data, true), 0);
    chip.faults.programming_voltage = false;
    EXPECT_EQ(program(0x068000, data), 32);
    EXPECT_EQ(erase(1, false), 1);
}

// ---------------------------------------------------------------- tflash.sr

class RowFlash : public ::testing::Test {
protected:
    RowFlash() : chip(*find_chip_model("DT128")), run(chip, 0x2000) {}
    void SetUp() override
    {
        std::vector<uint8_t> old = random_bytes(chip.flash_cells().size(), 22);
        std::copy(old.begin(), old.end(), chip.flash_cells().begin());
        ASSERT_TRUE(run.load("tflash.sr"));
        ASSERT_TRUE(run.has_marker(0x180, 'U'));
    }
    // Erases the block that `page` belongs to. The routine's result is not read here; callers look
    // at the cells instead.
    void erase(uint8_t page, bool protect)
    {
        chip.write8(0xFF, page);
        chip.write8(0xF5, protect);
        run.set_word(0x180, 0);
        EXPECT_EQ(run.run(0xC0, 0xC1).end, RunEnd::Background);
    }
    // ProgramFlashArea: the first piece up to the next multiple of 64, then
    // rows; false at the first failed piece.
    bool program(uint32_t paged, std::span<const uint8_t> data, bool protect = false)
    {
        chip.write8(0xFF, static_cast<uint8_t>(paged >> 16));
        chip.write8(0xF5, protect);
        size_t at = 0;
        while (at < data.size()) {
            uint16_t cpu = static_cast<uint16_t>(paged + at);
            // Keeps a piece inside one 64-byte row. With 300 bytes at 0x8010 the first piece is 64
            // - 16 = 48 bytes, then come three full rows and a rest of 60.
            size_t piece = std::min<size_t>(64 - (cpu & 63), data.size() - at);
            run.set_word(0x180, 0);
            run.set_word(0x182, cpu);
            // The count is in words, so the data and its start address must be even or a last byte
            // would be lost.
            run.set_word(0x184, static_cast<uint16_t>(piece / 2));
            run.set_bytes(0x186, data.subspan(at, piece));
            EXPECT_EQ(run.run(0x000, 0x001).end, RunEnd::Background);
            // Equal bytes mean success. The count just stored leaves them as 0 and the number of
            // words, which differ, so a routine that never updates them is taken as failed.
            if (run.byte(0x184) != run.byte(0x185))
                return false;
            at += piece;
        }
        return true;
    }
    SimChip chip;
    RoutineRunner run;
};

TEST_F(RowFlash, EraseThenProgramRowsAndTheTimingWords)
{
    // The five timing words the debugger may rescale.
    const uint16_t timing[] = {40, 80, 240, 800, 2000};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(run.word(static_cast<uint16_t>(0x170 + 2 * i)), timing[i]);
    std::span<uint8_t> cells = chip.flash_cells();
    for (uint8_t page : {6, 4, 2, 0})
        erase(page, false);
    EXPECT_TRUE(all_erased(cells));

    std::vector<uint8_t> expected(cells.size(), 0xFF);
    unsigned seed = 5;
    // 300 bytes from 0x05BF00 run past the window: the first 256 reach 0xBFFF, and the last 44 are
    // written at CPU addresses from 0xC000 while PPAGE stays 5.
    for (uint32_t address : {0x008010u, 0x02A000u, 0x05BF00u, 0x4000u, 0xFFC0u}) {
        std::vector<uint8_t> data = random_bytes(address == 0xFFC0u ? 64 : 300, seed++);
        ASSERT_TRUE(program(address, data)) << std::hex << address;
        for (size_t i = 0; i < data.size(); ++i)
            expected[flash_index_of(chip, address + static_cast<uint32_t>(i))] = data[i];
    }
    EXPECT_TRUE(std::equal(cells.begin(), cells.end(), expected.begin()));
}

TEST_F(RowFlash, ProtectedBootBlockFailsAndSurvivesTheErase)
{
    erase(6, false);
    std::vector<uint8_t> data = random_bytes(64, 9);
    EXPECT_TRUE(program(0x07A000, data));
    // The neighbouring row was erased as well and differs only in the protection, so the failure
    // can come from nothing else.
    EXPECT_FALSE(program(0x07A040, data, true));
    EXPECT_EQ(chip.read_paged(0x07A040), 0xFF);
    erase(6, true);
    EXPECT_EQ(chip.read_paged(0x07A000), data[0]);  // the boot block stays
    EXPECT_EQ(chip.read_paged(0x068000), 0xFF);
}

// ---------------------------------------------------------------- jflash.sr, eflash.sr

struct BlockFlashLayout {
    const char* model;
    const char* file;
    uint16_t block;   // marker and parameters
    uint16_t erase;   // erase entry
    uint16_t data;    // data of a program run
    bool words;       // the result compares words at +6 and +8
    uint8_t erase_timing;
};

// A plain class rather than a fixture, because one test builds it anew for each layout. The caller
// has to load the file and check the marker before calling erase or program.
class BlockFlash {
public:
    explicit BlockFlash(const BlockFlashLayout& l) : layout(l), chip(*find_chip_model(l.model)), run(chip, 0x2000) {}

    // The one-bit mask for register 0xFB that selects the block of an address: 0x01A000 (page 1)
    // gives 8, 0x038000 gives 4, 0x05B000 gives 2. Addresses outside the window are tested first,
    // since their page part is 0 and would otherwise select 8; they share mask 1 with pages 6 and
    // 7.
    static uint8_t block_mask(uint32_t paged)
    {
        uint16_t cpu = static_cast<uint16_t>(paged);
        uint32_t page = paged >> 16;
        if (cpu < 0x8000 || cpu >= 0xC000 || page >= 6)
            return 1;
        return page < 2 ? 8 : page < 4 ? 4 : 2;
    }
    // Here a difference means success, the opposite of the check in RowFlash.
    bool succeeded()
    {
        if (layout.words)
            return run.word(layout.block + 6) != run.word(layout.block + 8);
        return run.byte(layout.block + 6) != run.byte(layout.block + 7);
    }
    bool erase(uint8_t page, bool protect)
    {
        chip.write8(chipreg::PPAGE, page);
        run.set_word(layout.block, 0);
        // This place is used both ways: the protection flag goes in, and after the run succeeded()
        // reads the result from it. It must therefore be set again before every run.
        run.set_byte(layout.block + 6, protect);
        chip.write8(0xF8, layout.erase_timing);
        chip.write8(0xF9, 9);
        chip.write8(0xFB, block_mask(static_cast<uint32_t>(page) << 16 | 0x8000));
        EXPECT_EQ(run.run(layout.erase, 0xC1).end, RunEnd::Background);
        return succeeded();
    }
    bool program(uint32_t paged, std::span<const uint8_t> data, bool protect = false, uint8_t timing = 31)
    {
        chip.write8(chipreg::PPAGE, static_cast<uint8_t>(paged >> 16));
        size_t at = 0;
        while (at < data.size()) {
            uint16_t cpu = static_cast<uint16_t>(paged + at);
            size_t piece = std::min<size_t>(64 - (cpu & 63), data.size() - at);
            run.set_word(layout.block, 0);
            run.set_word(layout.block + 2, cpu);
            // The count is a single byte in words; a piece of at most 64 bytes keeps it at 32 or
            // below.
            run.set_byte(layout.block + 4, static_cast<uint8_t>(piece / 2));
            run.set_byte(layout.block + 6, protect);
            run.set_bytes(layout.data, data.subspan(at, piece));
            chip.write8(0xF8, timing);
            chip.write8(0xF9, 9);
            // Worked out for each piece, because data that runs past 0xBFFF changes blocks:
            // 0x05BFC0 needs mask 2, the following 0x05C000 needs 1.
            chip.write8(0xFB, block_mask(paged + static_cast<uint32_t>(at)));
            EXPECT_EQ(run.run(0x000, 0x001).end, RunEnd::Background);
            if (!succeeded())
                return false;
            at += piece;
        }
        return true;
    }
    BlockFlashLayout layout;
    SimChip chip;
    RoutineRunner run;
};

// The data follows the result: two bytes at +6 and +7 put it at +8 for jflash.sr, two words at +6
// and +8 put it at +0xA for eflash.sr.
const BlockFlashLayout kBlockLayouts[] = {
    {"KD128", "jflash.sr", 0x180, 0xC0, 0x188, false, 61},
    {"K128", "eflash.sr", 0x200, 0x100, 0x20A, true, 11},
};

TEST(BlockFlashRoutines, EraseThenProgramRandomImages)
{
    for (const BlockFlashLayout& l : kBlockLayouts) {
        SCOPED_TRACE(l.file);
        BlockFlash f(l);
        std::span<uint8_t> cells = f.chip.flash_cells();
        std::vector<uint8_t> old = random_bytes(cells.size(), 23);
        std::copy(old.begin(), old.end(), cells.begin());
        ASSERT_TRUE(f.run.load(l.file));
        ASSERT_TRUE(f.run.has_marker(l.block, 'U'));
        for (uint8_t page : {0, 2, 4, 6})
            EXPECT_TRUE(f.erase(page, false)) << int(page);
        EXPECT_TRUE(all_erased(cells));

        std::vector<uint8_t> expected(cells.size(), 0xFF);
        unsigned seed = 30;
        // 0x00803C is 4 bytes before a row boundary, so its 200 bytes go as 4, three rows of 64,
        // and 4. The last entry fills the flash up to 0xFFFF.
        for (uint32_t address : {0x00803Cu, 0x01A000u, 0x038000u, 0x05B000u, 0x4000u, 0xFF80u}) {
            std::vector<uint8_t> data = random_bytes(address == 0xFF80u ? 128 : 200, seed++);
            ASSERT_TRUE(f.program(address, data)) << std::hex << address;
            for (size_t i = 0; i < data.size(); ++i)
                expected[flash_index_of(f.chip, address + static_cast<uint32_t>(i))] = data[i];
        }
        EXPECT_TRUE(std::equal(cells.begin(), cells.end(), expected.begin()));

        // The boot block (top 8 KB of page 7) under protection: not
        // programmed, kept by the erase, which still succeeds.
        std::vector<uint8_t> data = random_bytes(64, 40);
        EXPECT_FALSE(f.program(0xE000, data, true));
        EXPECT_TRUE(f.erase(6, true));
        EXPECT_EQ(f.chip.read8(0xFF80), expected[flash_index_of(f.chip, 0xFF80)]);
        // This address held programmed data before, so 0xFF shows that the protected erase did
        // clear the rest of the block.
        EXPECT_EQ(f.chip.read8(0x4000), 0xFF);
        // Without the timing registers the high voltage never comes on.
        EXPECT_FALSE(f.program(0x018000, data, false, 0));
        EXPECT_EQ(f.chip.read_paged(0x018000), expected[flash_index_of(f.chip, 0x018000)]);
    }
}

// The debugger switches the PLL on around these runs: its lock flag shows
// after a few reads, or never.
TEST(BlockFlashRoutines, PllLocksAfterPollsOrNever)
{
    for (int polls : {3, -1}) {
        SCOPED_TRACE(polls);
        SimChip chip(*find_chip_model("KD128"));
        chip.faults.pll_lock_polls = polls;
        // The PLL is deselected and switched off before its multiplier is written, and only then
        // switched on, so the lock starts from the new setting.
        chip.write8(0x3D, 0);
        chip.write8(0x39, 0);
        chip.write8(0x38, 2);
        chip.write8(0x39, 0x20);
        int reads = 0;
        bool locked = false;
        // The limit of 5 reads lies above the 3 polls of the first case and ends the loop in the
        // case that never locks.
        while (reads < 5 && !locked)
            locked = (chip.read8(0x3A) & 1) != 0, ++reads;
        EXPECT_EQ(locked, polls > 0);
        chip.write8(0x3D, 0x80);
        // The select bit is only taken while the PLL is locked; without the lock it reads back 0
        // and the clock stays on the oscillator.
        EXPECT_EQ(chip.read8(0x3D), locked ? 0x80 : 0x00);
        // Bus clock: half the oscillator, or oscillator * (SYNR + 1) with the PLL.
        EXPECT_EQ(chip.bus_clock_hz(), locked ? chip.oscillator_hz * 3 : chip.oscillator_hz / 2);
        chip.write8(0x39, 0);  // off: back to the oscillator
        // Switching the PLL off also drops its selection, without a write to 0x3D.
        EXPECT_EQ(chip.read8(0x3D), 0);
        EXPECT_EQ(chip.bus_clock_hz(), chip.oscillator_hz / 2);
    }
}

// ---------------------------------------------------------------- e2prom.sr

TEST(Hc12EepromRoutines, EraseAndProgram)
{
    // `ram` is where the routine is loaded and `eeprom` where the chip's EEPROM starts; `divider`
    // marks the model whose EEPROM needs its clock divider set before it can change.
    struct Case {
        const char* model;
        uint16_t ram, eeprom;
        bool divider;
    } cases[] = {{"DT128", 0x2000, 0x0800, true}, {"A4", 0x0800, 0x1000, false}, {"TK144", 0x2000, 0x0800, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        SimChip chip(*find_chip_model(c.model));
        std::vector<uint8_t>& cells = chip.eeprom_cells();
        std::vector<uint8_t> old = random_bytes(cells.size(), 50);
        std::copy(old.begin(), old.end(), cells.begin());
        RoutineRunner run(chip, c.ram);
        ASSERT_TRUE(run.load("e2prom.sr"));
        ASSERT_TRUE(run.has_marker(0x180, '3'));
        chip.write8(0xF1, 0);  // EEPROT
        auto erase = [&] {
            run.set_word(0x180, 0);
            run.set_word(0x182, c.eeprom);
            EXPECT_EQ(run.run(0xC0).end, RunEnd::Background);
        };
        if (c.divider) {
            erase();  // without its divider the EEPROM does not change
            EXPECT_TRUE(std::equal(old.begin(), old.end(), cells.begin()));
            // The divider is split over two registers, high byte first: 560 is 0x230, so 0x02 and
            // 0x30.
            chip.write8(0xEE, 560 >> 8);
            chip.write8(0xEF, 560 & 0xFF);
        }
        erase();
        EXPECT_TRUE(all_erased(cells));
        // Program twice over the same bytes: the second needs bits set.
        for (unsigned seed : {51u, 52u}) {
            std::vector<uint8_t> data = random_bytes(100, seed);
            run.set_word(0x180, 0);
            // An odd start and a length of 100 leave single bytes at both ends: the data covers
            // cells 0x21 to 0x84, and the checks after the loop see that 0x20 and 0x85 stay
            // erased.
            run.set_word(0x182, static_cast<uint16_t>(c.eeprom + 0x21));
            run.set_word(0x184, 100);
            run.set_bytes(0x186, data);
            EXPECT_EQ(run.run(0x000).end, RunEnd::Background);
            for (size_t i = 0; i < data.size(); ++i)
                ASSERT_EQ(cells[0x21 + i], data[i]) << i;
        }
        EXPECT_EQ(cells[0x20], 0xFF);
        EXPECT_EQ(cells[0x21 + 100], 0xFF);
    }
}

// ---------------------------------------------------------------- amd29f.sr

class ExternalFlash : public ::testing::Test {
protected:
    // Four polls keep the simulated device busy for a while after a command, so a routine that
    // does not wait for it would be caught.
    ExternalFlash() : chip(*find_chip_model("A4")), run(chip, 0x0800) { chip.faults.command_polls = 4; }
    void SetUp() override
    {
        std::vector<uint8_t> old = random_bytes(chip.flash_cells().size(), 60);
        std::copy(old.begin(), old.end(), chip.flash_cells().begin());
        ASSERT_TRUE(run.load("amd29f.sr"));
        ASSERT_TRUE(run.has_marker(0x100, 'U'));
    }
    // Takes no address, as the entry erases the whole device. `limit` bounds the simulated run,
    // which would otherwise go on when the device never finishes.
    RunResult erase(uint64_t limit = 200'000'000) { return run.run(0x080, 0, limit); }
    RunResult program(uint32_t paged, std::span<const uint8_t> data, uint64_t limit = 200'000'000)
    {
        chip.write8(0x35, static_cast<uint8_t>(paged >> 16));  // PPAGE of the A4
        run.set_word(0x102, static_cast<uint16_t>(paged));
        run.set_word(0x104, static_cast<uint16_t>(data.size() / 2));
        run.set_bytes(0x106, data);
        // Preset to a value that is neither 0 (done) nor 1 (failed), so a routine that stops
        // without reporting can be told from both.
        run.set_byte(0x0F8, 0xAA);
        return run.run(0x000, 0, limit);
    }
    SimChip chip;
    RoutineRunner run;
};

TEST_F(ExternalFlash, EraseThenProgramRandomImages)
{
    std::span<uint8_t> cells = chip.flash_cells();
    ASSERT_EQ(erase().end, RunEnd::Background);
    EXPECT_TRUE(all_erased(cells));
    std::vector<uint8_t> expected(cells.size(), 0xFF);
    unsigned seed = 70;
    // 0x1FBF00 ends with the last byte of the window in the highest page; 0x4000 and 0xC000 are
    // reached without the window.
    for (uint32_t address : {0x008000u, 0x05A000u, 0x1FBF00u, 0x4000u, 0xC000u}) {
        std::vector<uint8_t> data = random_bytes(256, seed++);
        ASSERT_EQ(program(address, data).end, RunEnd::Background);
        ASSERT_EQ(run.byte(0x0F8), 0) << std::hex << address;
        for (size_t i = 0; i < data.size(); ++i)
            expected[flash_index_of(chip, address + static_cast<uint32_t>(i))] = data[i];
    }
    EXPECT_TRUE(std::equal(cells.begin(), cells.end(), expected.begin()));
}

TEST_F(ExternalFlash, ProtectedSectorFailedBitsAndAnEndlessAlgorithm)
{
    ASSERT_EQ(erase().end, RunEnd::Background);
    std::vector<uint8_t> data = random_bytes(32, 80);
    // One bit stands for a 64 KB sector. Page 9 starts at 9 * 0x4000 = 0x24000, inside sector 2.
    chip.faults.protected_sectors = 1u << 2;  // 0x20000-0x2FFFF: pages 8-11
    ASSERT_EQ(program(0x098000, data).end, RunEnd::Background);
    EXPECT_EQ(run.byte(0x0F8), 1);
    EXPECT_EQ(chip.read_paged(0x098000), 0xFF);
    // A bit that would have to go from 0 to 1: the device reports the
    // failure and is put back to reading.
    ASSERT_EQ(program(0x008000, data).end, RunEnd::Background);
    ASSERT_EQ(run.byte(0x0F8), 0);
    // All ones over random data asks for 0 bits to become 1, which only an erase can do.
    std::vector<uint8_t> ones(32, 0xFF);
    ASSERT_EQ(program(0x008000, ones).end, RunEnd::Background);
    EXPECT_EQ(run.byte(0x0F8), 1);
    EXPECT_EQ(chip.read_paged(0x008000), data[0]);
    // An algorithm that never ends keeps the routine polling (the debugger
    // waits without a limit for this family).
    chip.faults.command_polls = -1;
    // A small limit ends the endless polling soon; the status byte then still holds its preset
    // value, as the routine never came to report.
    EXPECT_EQ(program(0x018000, data, 5'000'000).end, RunEnd::CycleLimit);
    EXPECT_EQ(run.byte(0x0F8), 0xAA);
}

}  // namespace
