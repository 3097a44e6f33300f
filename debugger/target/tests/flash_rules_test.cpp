// The families' rules as tables: blocks and pages, clock dividers,
// protection bytes and list texts, block masks, timing words, pieces,
// foldings of physical addresses; and the row-flash erase boxes, which
// erase the block their label names.
#include <gtest/gtest.h>

#include "debugger/target/flash_family_hc12.h"
#include "debugger/target/flash_family_hcs12.h"
#include "debugger/target/flash_file.h"
#include "debugger/target/flash_routine_runner.h"
#include "debugger/target/target_options.h"

namespace {

// Calls the rule functions directly with literal inputs, without a pod or a simulated chip.
// Several tests loop over a local table and stream the row's key, so that a failed row can be told
// from the others, which still run. The tests share no state except in the folding test, which
// sets the global chip model and has to reset it.
TEST(FlashRules, Hcs12LayoutsBlocksAndPages)
{
    // One row per layout: DB128, DP256 (256 KB), the 512 KB layout, DJ64, E256.
    ASSERT_EQ(Hcs12FlashLayouts().size(), 5u);
    struct Row {
        int model, blocks;
        uint8_t erase0, eraseLast;
    } rows[] = {{8, 2, 0x3C, 0x38}, {7, 4, 0x3C, 0x30}, {16, 4, 0x38, 0x20}, {9, 1, 0x3C, 0x3C}, {18, 2, 0x38, 0x30},
                {0, 4, 0x38, 0x20}, {19, 4, 0x38, 0x20}, {17, 1, 0x3C, 0x3C}, {14, 2, 0x3C, 0x38}};
    for (const Row& r : rows) {
        const Hcs12FlashLayout& l = Hcs12LayoutOfModel(r.model);
        EXPECT_EQ(l.blocks, r.blocks) << r.model;
        EXPECT_EQ(l.erasePage[0], r.erase0) << r.model;
        // The last block in use is at blocks - 1. With a single block this is entry 0 again, which
        // is why those rows give 0x3C twice.
        EXPECT_EQ(l.erasePage[static_cast<size_t>(l.blocks - 1)], r.eraseLast) << r.model;
    }
    // Blocks of paged addresses; the fixed pages (no page bits) lie in block 0.
    struct Address {
        // The page is in the bits above the low 16: 0x358000 is page 0x35, which the four-block
        // layout of model 7 puts in block 2.
        int model;
        uint32_t paged;
        int block;
    } addresses[] = {{12, 0x2A8000, 2}, {7, 0x358000, 2}, {7, 0x308000, 3}, {8, 0x388000, 1}, {8, 0xC000, 0},
                     {8, 0x4000, 0}, {7, 0xFF00, 0}, {18, 0x308000, 1}, {18, 0x3F8000, 0}, {9, 0x3C8000, 0}};
    for (const Address& a : addresses)
        EXPECT_EQ(Hcs12BlockOfAddress(Hcs12LayoutOfModel(a.model), a.paged), a.block) << std::hex << a.paged;
    // FCNFG of an erase: DP256 block 3 at page 0x30, E256 block 1 at page 0x30.
    EXPECT_EQ(Hcs12BlockOfPage(Hcs12LayoutOfModel(7), 0x30), 3);
    // The same page 0x30 is block 3 for model 7 and block 1 here, so a block number means nothing
    // without its layout.
    EXPECT_EQ(Hcs12BlockOfPage(Hcs12LayoutOfModel(18), 0x30), 1);
    EXPECT_EQ(Hcs12BlockOfPage(Hcs12LayoutOfModel(16), 0x28), 2);
}

TEST(FlashRules, ClockDividers)
{
    // Bit 0x40 of the result is the prescaler and the low six bits are the divider: 0x4C is the
    // prescaler with 12, 0x3E is 62 without it.
    struct Row {
        int code;
        bool newer;
        uint8_t divider;
    } rows[] = {{15, false, 0x3E}, {9, false, 0x4C}, {17, true, 0x48}, {18, true, 0x3F}, {0, false, 0x7F}};
    // Speed code 0 gives 25 MHz after the prescaler, which would need a
    // divider of 125: it is held to the field's 63.
    for (const Row& r : rows)
        EXPECT_EQ(ComputeFlashClockDivider(r.code, r.newer), r.divider) << r.code;
}

TEST(FlashRules, ProtectionBytesAndListTexts)
{
    // Each index counts from "None" at 0, as in the lists below. 0 leaves that area's disable bit
    // set (0x20 high, 0x04 low); n clears it and puts n - 1 in the size field. So (2, 0) gives
    // 0x80 + 0x08 + 0x04 = 0x8C, and (4, 4) gives 0x80 + 0x18 + 0x03 = 0x9B.
    EXPECT_EQ(Hcs12ProtectionByte(0, 0), 0xA4);
    EXPECT_EQ(Hcs12ProtectionByte(2, 0), 0x8C);
    EXPECT_EQ(Hcs12ProtectionByte(4, 4), 0x9B);
    const Hcs12FlashLayout& dp256 = Hcs12LayoutOfModel(7);
    const Hcs12FlashLayout& xx512 = Hcs12LayoutOfModel(16);
    const Hcs12FlashLayout& e256 = Hcs12LayoutOfModel(18);
    // The last argument picks the high list, whose areas end at the top of the block, or the low
    // one, whose areas share a start. Block 0 is shown with CPU addresses, the blocks below with
    // page:address.
    EXPECT_EQ(Hcs12ProtectionList(dp256, 0, true),
              (std::vector<std::string>{"None", "2k (F800-FFFF)", "4k (F000-FFFF)", "8k (E000-FFFF)", "16k (C000-FFFF)"}));
    EXPECT_EQ(Hcs12ProtectionList(dp256, 0, false),
              (std::vector<std::string>{"None", "512b (4000-41FF)", "1k (4000-43FF)", "2k (4000-47FF)", "4k (4000-4FFF)"}));
    // The low area starts in the block's next to last page, 0x3A of 0x38-0x3B, not in its first.
    EXPECT_EQ(Hcs12ProtectionList(dp256, 1, false)[1], "512b (3A:8000-3A:81FF)");
    EXPECT_EQ(Hcs12ProtectionList(dp256, 3, true)[4], "16k (33:8000-33:BFFF)");
    EXPECT_EQ(Hcs12ProtectionList(xx512, 2, true)[1], "2k (2F:B800-2F:BFFF)");
    EXPECT_EQ(Hcs12ProtectionList(xx512, 3, false)[4], "8k (26:8000-26:9FFF)");
    // Here block 1 shows the very texts of block 0, not pages of its own.
    EXPECT_EQ(Hcs12ProtectionList(e256, 1, false), Hcs12ProtectionList(e256, 0, false));
}

TEST(FlashRules, BlockMasksTimingWordsAndDividers)
{
    // Takes a paged address, not a bare page number. The bits run against the pages: pages 0 and 1
    // give 8, and each further pair halves it, down to 1 for pages 6 and 7. An address without
    // page bits counts as block 0.
    EXPECT_EQ(BlockMaskOfPage(0x028000), 4);
    EXPECT_EQ(BlockMaskOfPage(0x018000), 8);
    EXPECT_EQ(BlockMaskOfPage(0x058000), 2);
    EXPECT_EQ(BlockMaskOfPage(0x068000), 1);
    EXPECT_EQ(BlockMaskOfPage(0x4000), 1);
    EXPECT_EQ(Tk144aTimingWords(true, 20), (std::array<uint16_t, 5>{20, 40, 120, 400, 1000}));
    EXPECT_EQ(Tk144aTimingWords(true, 30), (std::array<uint16_t, 5>{10, 20, 60, 200, 500}));
    EXPECT_EQ(Tk144aTimingWords(false, 3), (std::array<uint16_t, 5>{20, 40, 120, 400, 1000}));
    // These speeds have no timing words, so the result is empty. The EEPROM divider below still
    // has a value for two of them, fast 12 and slow 5.
    for (auto [fast, code] : {std::pair{true, 12}, {true, 51}, {false, 1}, {false, 5}})
        EXPECT_FALSE(Tk144aTimingWords(fast, code)) << code;
    EXPECT_EQ(Tk144aEepromDivider(true, 12), 560);
    EXPECT_EQ(Tk144aEepromDivider(true, 13), 280);
    EXPECT_EQ(Tk144aEepromDivider(true, 50), 140);
    EXPECT_EQ(Tk144aEepromDivider(false, 5), 140);
}

TEST(FlashRules, PiecesRowsAndFoldings)
{
    // Only the piece lengths are compared; the addresses of the pieces are not checked here.
    auto counts = [](const std::vector<FlashPiece>& pieces) {
        std::vector<size_t> n;
        for (const FlashPiece& p : pieces)
            n.push_back(p.count);
        return n;
    };
    // With true the cuts fall on multiples of the size: from 0x8010 it is 48 bytes to 0x8040, and
    // the other 52 fit in one row. With false, as in the 512-byte case, the pieces are counted
    // from the start address, whatever its alignment.
    EXPECT_EQ(counts(CutIntoPieces(0x8010, 100, 64, true)), (std::vector<size_t>{48, 52}));
    EXPECT_EQ(counts(CutIntoPieces(0x803C, 10, 64, true)), (std::vector<size_t>{4, 6}));
    EXPECT_EQ(counts(CutIntoPieces(0x8010, 1100, 512, false)), (std::vector<size_t>{512, 512, 76}));
    EXPECT_TRUE(CutIntoPieces(0x8000, 0, 256, false).empty());

    // A linear address folds to page = linear / 0x4000 with the offset kept in the 0x8000 window:
    // 0xD4000 is page 0x35, and 0xC0010 becomes 0x308010. Two other outcomes must stay apart: an
    // address returned unchanged (0xE4000 for model 9) and no value at all (0x20000 for model 2).
    struct Fold {
        int model;
        uint32_t linear;
        std::optional<uint32_t> paged;
    } folds[] = {{1, 0x1C000, 0x078000},  {7, 0xD4000, 0x358000}, {7, 0x4000, 0x4000},  {9, 0xF4000, 0x3D8000},
                 {9, 0xE4000, 0xE4000},   {4, 0x30000, 0x0C8000}, {16, 0x84000, 0x218000}, {2, 0x20000, std::nullopt},
                 {18, 0xC0010, 0x308010}, {3, 0x0, 0x008000}};
    for (const Fold& f : folds) {
        // The folding takes no model argument but reads it from the global options, so it must be
        // set before each call.
        Options().chipModel = f.model;
        EXPECT_EQ(FoldPhysicalAddress(f.linear), f.paged) << f.model << " " << std::hex << f.linear;
    }
    // Without this the last row's model would stay set for tests run later in the same process.
    ResetTargetOptions();
}

TEST(FlashRules, RowFlashEraseBoxesEraseTheBlockTheirLabelNames)
{
    // 119 "Erase Block 0 (Pages 6,7)" ... 122 "Erase Block 3 (Pages 0,1)".
    EXPECT_EQ(RowFlashPageOfBox(119), 6);
    // The result is the lower page of the pair, 6 - 2 * (box - 119), so box numbers rise while
    // pages fall.
    EXPECT_EQ(RowFlashPageOfBox(120), 4);
    EXPECT_EQ(RowFlashPageOfBox(121), 2);
    EXPECT_EQ(RowFlashPageOfBox(122), 0);
}

TEST(FlashRules, EveryFamilyWithFlashRoutinesProgramsFiles)
{
    std::vector<FlashFamilyId> ids;
    for (const FlashFileFamily& f : FlashFileFamilies())
        ids.push_back(f.id);
    // Comparing whole vectors checks order as well as content: a family added, dropped or moved in
    // the table fails here.
    EXPECT_EQ(ids, (std::vector<FlashFamilyId>{FlashFamilyId::TK144, FlashFamilyId::TK144A, FlashFamilyId::KD128,
                                               FlashFamilyId::A4, FlashFamilyId::DB128, FlashFamilyId::DJ64,
                                               FlashFamilyId::DP256, FlashFamilyId::E256}));
}

}  // namespace
