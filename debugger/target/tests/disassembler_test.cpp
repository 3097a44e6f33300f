#include <gtest/gtest.h>

#include <vector>

#include "debugger/target/disassembler.h"
#include "fake_target.h"

namespace {

struct Case {
    uint32_t address;
    std::vector<uint8_t> bytes;
    const char* text;
    int length;
};

void check(FakeTarget& target, const Case& c)
{
    uint32_t a = c.address;
    for (uint8_t b : c.bytes)
        target.memory[a++] = b;
    std::string text;
    int length = DisassembleInstruction(c.address, DISASM_TEXT, text);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(length, c.length) << c.text;
}

}  // namespace

TEST(Disassembler, OperandForms)
{
    FakeTarget target;
    const Case cases[] = {
        // immediate source written first although the destination postbyte comes first
        {0x1000, {0x18, 0x00, 0x05, 0x12, 0x34}, "movw  #0x1234,5,x", 5},
        {0x1000, {0x18, 0x09, 0x05, 0x12, 0x34}, "movb  0x1234,5,x", 5},
        {0x1000, {0x18, 0x0D, 0x05, 0x12, 0x34}, "movb  5,x,0x1234", 5},
        {0x1000, {0x18, 0x04, 0x12, 0x34, 0x56, 0x78}, "movw  0x1234,0x5678", 6},
        {0x1000, {0x18, 0x0A, 0x30, 0x71}, "movb  1,x+,2,y+", 4},
        // loop primitives: sign from the postbyte, low byte from the next byte
        {0x1000, {0x04, 0x35, 0xFC}, "dbne  x,0x00fff", 3},
        {0x1000, {0x04, 0x65, 0x02}, "tbne  x,0x01005", 3},
        {0x1000, {0x04, 0x75, 0x02}, "tbne  x,0x00f05", 3},
        {0x1000, {0x04, 0x84, 0x10}, "ibeq  d,0x01013", 3},
        {0x1000, {0x04, 0xC0, 0x01}, "???   (0x04)", -1},
        // transfers
        {0x1000, {0xB7, 0x05}, "sex   a,x", 2},
        {0x1000, {0xB7, 0x45}, "tfr   d,x", 2},
        {0x1000, {0xB7, 0x85}, "exg   a,x", 2},
        {0x1000, {0xB7, 0x56}, "tfr   x,y", 2},
        {0x1000, {0xB7, 0x20}, "tfr   ccr,a", 2},
        // a page-2 opcode with no instruction: the trap of an unimplemented opcode
        {0x1000, {0x18, 0x30}, "trap  #0x30", 2},
        // indexed forms
        {0x1000, {0xA6, 0x1D}, "ldaa  -3,x", 2},
        {0x1000, {0xA6, 0x4F}, "ldaa  15,y", 2},
        {0x1000, {0xA6, 0xC0}, "ldaa  0,pc", 2},
        {0x1000, {0xA6, 0xE0, 0x10}, "ldaa  16,x", 3},
        {0x1000, {0xA6, 0xE9, 0xF0}, "ldaa  -16,y", 3},
        {0x1000, {0xA6, 0xF2, 0x12, 0x34}, "ldaa  4660,s", 4},
        {0x1000, {0xA6, 0xFA, 0xFF, 0xFF}, "ldaa  65535,pc", 4},
        {0x1000, {0xA6, 0xFB, 0x00, 0x10}, "ldaa  [16,pc]", 4},
        {0x1000, {0xA6, 0xE7}, "ldaa  [d,x]", 2},
        {0x1000, {0xA6, 0xE4}, "ldaa  a,x", 2},
        {0x1000, {0xA6, 0xF5}, "ldaa  b,s", 2},
        {0x1000, {0xA6, 0xEE}, "ldaa  d,y", 2},
        {0x1000, {0xA6, 0x30}, "ldaa  1,x+", 2},
        {0x1000, {0xA6, 0x38}, "ldaa  8,x-", 2},
        {0x1000, {0xA6, 0x20}, "ldaa  1,+x", 2},
        {0x1000, {0xA6, 0x6F}, "ldaa  1,-y", 2},
        {0x1000, {0x6A, 0xAF}, "staa  1,-s", 2},
        // direct, immediate, bit operations, call, inherent
        {0x1000, {0x96, 0x12}, "ldaa  <0x12", 2},
        {0x1000, {0x86, 0x12}, "ldaa  #0x12", 2},
        {0x1000, {0xCE, 0x12, 0x34}, "ldx   #0x1234", 3},
        {0x1000, {0x10, 0xEF}, "andcc #0xef", 2},
        {0x1000, {0x4C, 0x12, 0x01}, "bset  <0x12,0x01", 3},
        {0x1000, {0x0D, 0x40, 0x80}, "bclr  0,y,0x80", 3},
        {0x1000, {0x4E, 0x12, 0x80, 0xFC}, "brset <0x12,0x80,0x01000", 4},
        {0x1000, {0x1F, 0x12, 0x34, 0x01, 0x00}, "brclr 0x1234,0x01,0x01005", 5},
        {0x1000, {0x4A, 0x12, 0x34, 0x05}, "call  0x1234,5", 4},
        {0x1000, {0x4B, 0x00, 0x3E}, "call  0,x,62", 3},
        {0x1000, {0x4B, 0xE7}, "call  [d,x]", 2},
        {0x1000, {0x4B, 0xE3, 0x12, 0x34}, "call  [4660,x]", 4},
        {0x1000, {0x3C}, "[wav] ", 1},
        {0x1000, {0x18, 0x12, 0x12, 0x34}, "emacs 0x1234", 4},
        {0x1000, {0x18, 0x3D, 0xE4}, "tbl   a,x", 3},
        {0x1000, {0x48}, "lsla  ", 1},
        {0x1000, {0x18, 0x24, 0x00, 0x10}, "lbcc  0x01014", 4},
        {0x1000, {0x20, 0xFE}, "bra   0x01000", 2},
    };
    for (const Case& c : cases)
        check(target, c);
}

TEST(Disassembler, ProgramWindowBranches)
{
    FakeTarget target;
    target.registers[REG_WINDEF] = WINDEF_PROGRAM_WINDOW;
    target.registers[REG_PPAGE] = 0x30;
    // next address 0x9000 of page 0x30, offsets 0x10 and -0x1010
    check(target, {0x308FFE, {0x20, 0x10}, "bra   0x309010", 2});
    check(target, {0x308FFC, {0x18, 0x20, 0xEF, 0xF0}, "lbra  0x07ff0", 4});
    target.registers[REG_WINDEF] = 0;
    check(target, {0x308FFE, {0x20, 0x10}, "bra   0x09010", 2});
    // The pages of the HCS12X run up to 0xFF: the target keeps all eight bits.
    target.registers[REG_WINDEF] = WINDEF_PROGRAM_WINDOW;
    check(target, {0xE0800B, {0x2E, 0x02}, "bgt   0xe0800f", 2});
    check(target, {0xE180BD, {0x20, 0x15}, "bra   0xe180d4", 2});
    check(target, {0xFFA000, {0x18, 0x20, 0x0F, 0xFC}, "lbra  0xffb000", 4});
    check(target, {0xC08000, {0x04, 0x25, 0x10}, "dbne  x,0xc08013", 3});
    // Every relative form, forwards and backwards, in pages 0xE0 and 0xE1.
    const Case paged[] = {
        {0xE08010, {0x26, 0xF0}, "bne   0xe08002", 2},
        {0xE18100, {0x07, 0x10}, "bsr   0xe18112", 2},
        {0xE08000, {0x18, 0x26, 0x01, 0x00}, "lbne  0xe08104", 4},
        {0xE1A000, {0x18, 0x27, 0xF0, 0x00}, "lbeq  0xe19004", 4},
        {0xE08020, {0x04, 0x94, 0xF0}, "ibeq  d,0xe08013", 3},
        {0xE18040, {0x04, 0x66, 0x20}, "tbne  y,0xe18063", 3},
        {0xE08050, {0x4E, 0x20, 0x01, 0xFB}, "brset <0x20,0x01,0xe0804f", 4},
        {0xE18070, {0x1F, 0x12, 0x34, 0x80, 0x10}, "brclr 0x1234,0x80,0xe18085", 5},
        {0xE08090, {0x0F, 0x40, 0x02, 0x08}, "brclr 0,y,0x02,0xe0809c", 4},
        {0xE180A0, {0x0E, 0xEA, 0x01, 0x00, 0x04, 0xF8}, "brset 256,y,0x04,0xe1809e", 6},
    };
    for (const Case& c : paged)
        check(target, c);
    EXPECT_EQ(branch_target(0x309000, -0x1000 - 0x100, true), 0x7F00u);
    EXPECT_EQ(branch_target(0x30BFF0, 0x20, true), 0xC010u);
    EXPECT_EQ(branch_target(0x9000, 0x10, true), 0x9010u);
}

TEST(Disassembler, SymbolsAndSourceTags)
{
    FakeTarget target;
    target.symbols = {{"buf", 0x2000}, {"loop", 0x1010}, {"far", 0x318000}};
    target.nodes = {{8, 7, 0, 0x1020}, {8, 12, 3, 0x4000}, {32, 40, 0, 0x4100}};  // sorted by address
    const Case cases[] = {
        {0x1000, {0xB6, 0x20, 0x00}, "ldaa  buf", 3},
        {0x1000, {0xB6, 0x20, 0x05}, "ldaa  buf+5", 3},
        {0x1000, {0xB6, 0x20, 0x63}, "ldaa  buf+99", 3},
        {0x1000, {0xB6, 0x20, 0x78}, "ldaa  0x2078", 3},  // symbol + 120: hexadecimal
        {0x1000, {0xCE, 0x20, 0x05}, "ldx   #buf+5", 3},
        {0x1000, {0x86, 0x20}, "ldaa  #0x20", 2},          // 8-bit immediates stay numbers
        {0x1000, {0x16, 0x40, 0x00}, "jsr   0x4000 [L12(3)]", 3},
        {0x1000, {0x06, 0x41, 0x00}, "jmp   0x4100 [L40]", 3},
        {0x100E, {0x20, 0x00}, "bra   loop", 2},           // exact symbol for targets
        {0x100E, {0x20, 0x01}, "bra   0x01011", 2},
        {0x101E, {0x20, 0x00}, "bra   0x01020 [L7]", 2},
    };
    for (const Case& c : cases)
        check(target, c);
    target.registers[REG_WINDEF] = WINDEF_PROGRAM_WINDOW;
    target.registers[REG_PPAGE] = 0x31;
    check(target, {0x1000, {0x16, 0x80, 0x04}, "jsr   far+4", 3});
    // An operand in the program window is in the page its call names, else
    // in the page of the code that reaches it (which PPAGE holds while that
    // code runs), whatever PPAGE holds now.
    target.symbols.push_back({"paged", 0x308000});
    const Case paged[] = {
        {0x308100, {0x16, 0x80, 0x04}, "jsr   paged+4", 3},
        {0x308100, {0x4A, 0x80, 0x00, 0x31}, "call  far,49", 4},
        {0x318100, {0x4A, 0x80, 0x04, 0x30}, "call  paged+4,48", 4},
        {0x1000, {0x4A, 0x80, 0x00, 0x30}, "call  paged,48", 4},
    };
    for (const Case& c : paged)
        check(target, c);
}

// The CPU12X's own page-2 instructions (the HCS12X code the kit's compiler
// writes uses them): each form with its length, so the lines after them keep
// step; a global load or store names its GPAGE address as a number, never a
// symbol of the local map.
TEST(Disassembler, Cpu12xInstructions)
{
    FakeTarget target;
    target.cpu12x = true;
    target.symbols = {{"buf", 0x2000}};
    const Case cases[] = {
        {0x1000, {0x18, 0xA9, 0x80}, "adex  0,s", 3},
        {0x1000, {0x18, 0xC3, 0x20, 0x00}, "aded  #buf", 4},
        {0x1000, {0x18, 0x35, 0x12, 0x01}, "btas  <0x12,0x01", 4},
        {0x1000, {0x18, 0x36, 0x20, 0x00, 0x80}, "btas  buf,0x80", 5},
        {0x1000, {0x18, 0x37, 0x05, 0x02}, "btas  5,x,0x02", 4},
        {0x1000, {0x18, 0x87}, "clrx  ", 2},
        {0x1000, {0x18, 0xB6, 0x20, 0x00}, "gldaa 0x2000", 4},
        {0x1000, {0x18, 0x7A, 0xE0, 0x10}, "gstaa 0xe010", 4},
        {0x1000, {0x18, 0x6F, 0xE2, 0x01, 0x00}, "gsts  256,x", 5},
        {0x1000, {0x18, 0x30}, "trap  #0x30", 2},
    };
    for (const Case& c : cases)
        check(target, c);
    // On the HCS12 the CPU12X's rows are traps of two bytes, and transfers
    // whose postbyte has bit 3 set are the CPU12's (the bit is ignored).
    target.cpu12x = false;
    check(target, {0x1000, {0x18, 0x64, 0x07}, "trap  #0x64", 2});
    check(target, {0x1000, {0x18, 0x51}, "trap  #0x51", 2});
    check(target, {0x1000, {0x18, 0xA9, 0x80}, "trap  #0xa9", 2});
    check(target, {0x1000, {0xB7, 0x4D}, "tfr   d,x", 2});
    target.cpu12x = true;
    check(target, {0x1000, {0x18, 0x64, 0x07}, "lsrw  7,x", 3});
    check(target, {0x1000, {0xB7, 0x4D}, "sex   d,x", 2});
    check(target, {0x1000, {0xB7, 0x4E}, "sex   d,y", 2});
    check(target, {0x1000, {0xB7, 0x0D}, "tfr   a,xh", 2});
    check(target, {0x1000, {0xB7, 0x2D}, "tfr   ccrw,x", 2});
    check(target, {0x1000, {0xB7, 0x9E}, "exg   b,yl", 2});
    check(target, {0x1000, {0xB7, 0x45}, "tfr   d,x", 2});
    // The code walks read the same rows.
    target.memory[0x1100] = 0x18;
    target.memory[0x1101] = 0x6F;
    target.memory[0x1102] = 0xE2;
    InstructionFacts facts;
    EXPECT_EQ(DecodeInstruction(target, 0x1100, facts), 5);
    EXPECT_EQ(facts.name, "gsts");
    EXPECT_EQ(facts.indexedCount, 1);
}

TEST(Disassembler, ExactLineNodeSearch)
{
    // Sorted by address; kinds other than line (8) and start (32) do not count;
    // the walk stops at the first node above the address.
    const LineNode nodes[] = {{1, 3, 0, 0x100}, {8, 4, 0, 0x100}, {32, 5, 2, 0x100}, {8, 6, 0, 0x200},
                              {8, 1, 0, 0x150}};
    auto found = FindExactLineNode(nodes, 0x100);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->line, 4);
    EXPECT_EQ(FindExactLineNode(nodes, 0x200)->line, 6);
    EXPECT_FALSE(FindExactLineNode(nodes, 0x150).has_value());  // behind a node above it
    EXPECT_FALSE(FindExactLineNode(nodes, 0x300).has_value());
    EXPECT_FALSE(FindExactLineNode({}, 0x100).has_value());
}
