// The instruction listing: its columns, label lines, counted listings, the
// 24-bit addresses and unknown opcodes; the listing statement; the console
// input that gives an empty line.
#include "debugger/kernel/tests/kernel_fixture.h"

#include <algorithm>

#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/listing.h"
#include "debugger/target/disassembler.h"

namespace {

using Listing = KernelTest;

std::string text_at(uint32_t address)
{
    std::string text;
    DisassembleInstruction(address, DISASM_TEXT, text);
    return text;
}

TEST_F(Listing, ColumnsOfAddressBytesAndText)
{
    target.put(0x1000, {0xCC, 0x12, 0x34, 0xA7, 0x18, 0x0B, 0x01, 0x10, 0x00});
    std::string ldd = text_at(0x1000), nop = text_at(0x1003), movb = text_at(0x1004);
    const std::string want = "    0x001000 cc1234       " + ldd + "\n" + "    0x001003 a7           " + nop + "\n" +
                             "    0x001004 180b011000   " + movb + "\n";
    RunMonitorStatement("e 0x1000, 0x1009");
    EXPECT_EQ(frame.output, want);
    frame.output.clear();
    RunMonitorStatement("  e4096 4105; e 1 2");  // nothing after the statement runs
    EXPECT_EQ(frame.output, want);
}

TEST_F(Listing, EmptyRangesLabelsAndTwentyFourBitAddresses)
{
    target.put(0x1000, {0xA7, 0xA7, 0xA7});
    auto list = [&](uint32_t start, uint32_t end) {
        size_t before = frame.output.size();
        ListInstructionRange(start, end);
        return frame.output.substr(before);
    };
    EXPECT_EQ(list(0x1000, 0x1000), "");
    EXPECT_EQ(list(0x1002, 0x1000), "");
    DefineSymbol("main", 0x1000);
    DefineSymbol(".text", 0x1001);
    std::string out = list(0xFF001000, 0x1002);
    EXPECT_EQ(out, "    0x001000        main:\n    0x001000 a7           " + text_at(0x1000) +
                       "\n    0x001001 a7           " + text_at(0x1001) + "\n");
    // An end above the 24-bit space stops at its top instead of wrapping round.
    target.put(0xFFFFFE, {0xA7, 0xA7});
    out = list(0xFFFFFE, 0x1000005);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2);
}

TEST_F(Listing, ACountedListingTakesTwentyTwoLinesWithItsLabels)
{
    for (uint32_t a = 0x2000; a < 0x2040; ++a)
        target.memory[a] = 0xA7;
    auto lines = [&](uint32_t start) {
        size_t before = frame.output.size();
        ListInstructionRange(start, 0);
        std::string out = frame.output.substr(before);
        return static_cast<int>(std::count(out.begin(), out.end(), '\n'));
    };
    EXPECT_EQ(lines(0x2000), LISTING_COUNT);
    DefineSymbol("a", 0x2000);
    DefineSymbol("b", 0x2005);
    EXPECT_EQ(lines(0x2000), LISTING_COUNT);
    // A label line that uses up the count is still followed by its instruction.
    DefineSymbol("c", 0x2013);
    EXPECT_EQ(lines(0x2000), LISTING_COUNT + 1);
}

TEST_F(Listing, AnUnknownOpcodeTakesOneByte)
{
    // The first loop postbyte the decoder does not know (every page-2
    // opcode is an instruction or a trap).
    int unknown = -1;
    for (int second = 0; second < 256 && unknown < 0; ++second) {
        target.put(0x3000, {0x04, static_cast<uint8_t>(second), 0, 0, 0, 0});
        std::string text;
        if (DisassembleInstruction(0x3000, DISASM_TEXT, text) < 0)
            unknown = second;
    }
    ASSERT_GE(unknown, 0);
    target.put(0x3000, {0x04, static_cast<uint8_t>(unknown), 0xA7});
    size_t before = frame.output.size();
    ListInstructionRange(0x3000, 0x3002);
    std::string out = frame.output.substr(before);
    EXPECT_EQ(out.substr(0, 27), "    0x003000 04" + std::string(11, ' ') + "?");
    EXPECT_NE(out.find("    0x003001 "), std::string::npos);
}

TEST_F(Listing, TheConsoleInputIsAnEmptyLine)
{
    char buffer[8] = "xxxxxxx";
    EXPECT_EQ(ReadInputLine(buffer), 1u);
    EXPECT_EQ(std::string(buffer), "\n");
    EXPECT_EQ(frame.output, "\n");
}

}  // namespace
