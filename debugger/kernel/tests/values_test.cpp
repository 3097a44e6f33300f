// Typed target values (big-endian integers, bit-fields, single bits,
// floats, register classes, pointers) and their display (format letters,
// default patterns by type and radix, cuts, strings, enumerations, slices,
// the floating printer).
#include "debugger/kernel/tests/kernel_fixture.h"

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/type_table.h"
#include "debugger/kernel/typed_values.h"
#include "debugger/kernel/value_block.h"
#include "debugger/kernel/value_display.h"

namespace {

// Fixture for tests that put bytes or register contents into the simulated target and check what
// typed reads and writes make of them.
class TypedValues : public KernelTest {
protected:
    // Uses a fresh slot for each call, so nothing from an earlier read can carry into the next
    // result. The defaults describe a plain object in memory without descriptor words.
    ValueSlot read(uint32_t address, uint8_t type, uint8_t storageClass = SC_FIX, TypeDescriptor d = {},
                   uint32_t pointerWord = 0)
    {
        ValueSlot slot;
        ReadTypedValue(slot, address, d, storageClass, type, pointerWord);
        return slot;
    }
};

TEST_F(TypedValues, IntegersAreBigEndianAndExtendedByTheirType)
{
    // One run of bytes serves every type: a char takes FF, a short or int FFFE, a long FFFE8001.
    // As a signed 32-bit number the last is -0x17FFF, and TYPE_ULONG expects the same because the
    // slot's integer is compared as int32_t.
    target.put(0x1000, {0xFF, 0xFE, 0x80, 0x01});
    struct Case {
        uint8_t type;
        int32_t value;
    } cases[] = {
        {TYPE_CHAR, -1},      {TYPE_SCHAR, -1},      {TYPE_UCHAR, 255},      {TYPE_CHAR_ENUM, -1},
        {TYPE_SHORT, -2},     {TYPE_USHORT, 0xFFFE}, {TYPE_INT, -2},         {TYPE_UINT, 0xFFFE},
        {TYPE_INT_ENUM, -2},  {TYPE_SHORT_ENUM, -2}, {TYPE_LONG, -0x17FFF},  {TYPE_ULONG, -0x17FFF},
        {TYPE_LONG_ENUM, -0x17FFF}, {TYPE_VOID, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read(0x1000, c.type).integer, c.value) << int(c.type);
    // An enumeration member holds its value in place of an address.
    target.log.clear();
    EXPECT_EQ(read(7, TYPE_CHAR, SC_ENUMMEM).integer, 7);
    EXPECT_EQ(read(0x1234, TYPE_INT, SC_ENUMMEM).integer, 0x1234);
    // The log was cleared after the loop, so an empty log shows that neither member read went to
    // the target.
    EXPECT_TRUE(target.log.empty());
}

TEST_F(TypedValues, BitFieldsAndBits)
{
    // A short bit-field of width 3 at offset 4: the word 0x00F0 reads 7.
    target.put(0x1000, {0x00, 0xF0});
    // The high byte of the word is the offset from the lowest bit, the low byte the width: 0x0403
    // is offset 4, width 3, and (0xF0 >> 4) & 7 is 7.
    TypeDescriptor field{{0x0403}, nullptr};
    EXPECT_EQ(read(0x1000, TYPE_SHORT_BITFIELD, SC_FIX, field).integer, 7);
    ValueSlot two;
    two.integer = 2;
    WriteTypedValue(two, 0x1000, TYPE_SHORT_BITFIELD, SC_FIX, field);
    EXPECT_EQ(target.byte(0x1000), 0x00);
    // Only bits 4 to 6 are replaced: 0xF0 without 0x70 leaves 0x80, and 2 << 4 adds 0x20. Bit 7
    // lies outside the field and must survive.
    EXPECT_EQ(target.byte(0x1001), 0xA0);
    // The same in a byte, an int and a long unit.
    target.put(0x1010, {0xB6});
    // 0xB6 is 10110110; shifted right by 2 and masked to three bits it leaves 101, which is 5.
    EXPECT_EQ(read(0x1010, TYPE_CHAR_BITFIELD, SC_FIX, TypeDescriptor{{0x0203}, nullptr}).integer, 5);
    target.put(0x1020, {0x12, 0x34, 0x56, 0x78});
    // Offset 16 counts from the low end of the whole big-endian long, so the field is the second
    // byte in memory.
    EXPECT_EQ(read(0x1020, TYPE_LONG_BITFIELD, SC_FIX, TypeDescriptor{{0x1008}, nullptr}).integer, 0x34);
    ValueSlot v;
    v.integer = 0xFFF;  // cut to the field's width
    WriteTypedValue(v, 0x1020, TYPE_LONG_BITFIELD, SC_FIX, TypeDescriptor{{0x1008}, nullptr});
    // The bytes on both sides of the field must keep their old contents, which shows that the
    // write merges into the long.
    EXPECT_EQ(target.byte(0x1020), 0x12);
    EXPECT_EQ(target.byte(0x1021), 0xFF);
    EXPECT_EQ(target.byte(0x1022), 0x56);
    // A _Bool at bit 5 of 0x20 reads 1; writing 0 clears that bit only.
    target.put(0x1030, {0x21});
    // For a _Bool the word is the bit number alone, without a width.
    TypeDescriptor bit{{5}, nullptr};
    EXPECT_EQ(read(0x1030, TYPE_BOOL, SC_FIX, bit).integer, 1);
    ValueSlot zero;
    WriteTypedValue(zero, 0x1030, TYPE_BOOL, SC_FIX, bit);
    EXPECT_EQ(target.byte(0x1030), 0x01);
    ValueSlot three;
    three.integer = 3;  // odd: sets
    WriteTypedValue(three, 0x1030, TYPE_BOOL, SC_FIX, bit);
    EXPECT_EQ(target.byte(0x1030), 0x21);
}

TEST_F(TypedValues, FloatsAndTheFractTypes)
{
    ValueSlot v;
    v.real = 1.5;
    WriteTypedValue(v, 0x1000, TYPE_FLOAT, SC_FIX, {});
    // 1.5 as a single is 3FC00000, stored with the high byte first.
    EXPECT_EQ(target.byte(0x1000), 0x3F);
    EXPECT_EQ(target.byte(0x1001), 0xC0);
    EXPECT_EQ(target.byte(0x1002), 0x00);
    EXPECT_EQ(read(0x1000, TYPE_FLOAT).real, 1.5);
    v.real = 0.1;  // a float reads as the single it holds
    WriteTypedValue(v, 0x1000, TYPE_FLOAT, SC_FIX, {});
    // The nearest single to 0.1 differs from the double 0.1, so the expected value has to be
    // narrowed and widened again.
    EXPECT_EQ(read(0x1000, TYPE_FLOAT).real, static_cast<double>(0.1f));
    v.real = -2.5;
    WriteTypedValue(v, 0x1010, TYPE_DOUBLE, SC_FIX, {});
    EXPECT_EQ(target.byte(0x1010), 0xC0);
    // The second byte tells the sizes apart: -2.5 starts C0 04 as an eight-byte double but C0 20
    // as a single. Reading it back as TYPE_LONG_DOUBLE shows that both types share this layout.
    EXPECT_EQ(target.byte(0x1011), 0x04);
    EXPECT_EQ(read(0x1010, TYPE_LONG_DOUBLE).real, -2.5);
    // _Fract objects are read but never written.
    target.log.clear();
    v.integer = 5;
    WriteTypedValue(v, 0x1020, 44, SC_FIX, {});
    WriteTypedValue(v, 0x1020, 45, SC_FIX, {});
    EXPECT_TRUE(target.writes().empty());
}

TEST_F(TypedValues, RegisterClassesReadAndWriteTheRegisters)
{
    target.registers.a = 0x12;
    target.registers.b = 0xF4;
    target.registers.x = 0xABCD;
    // The test changes the target's registers directly, so they are refreshed before the first
    // typed read.
    RefreshRegisters();
    // An int takes A as its high byte and B as its low byte.
    EXPECT_EQ(read(0, TYPE_INT, SC_FIRSTREG).integer, 0x12F4);
    EXPECT_EQ(read(0, TYPE_CHAR, SC_REG).integer, -12);  // B, sign-extended
    // A long has X as its high word and A:B as its low word.
    EXPECT_EQ(read(0, TYPE_ULONG, SC_FIRSTARG).integer, static_cast<int32_t>(0xABCD12F4));
    // A _Bool in a register is not reduced to one bit: it gives the whole of B, sign-extended like
    // the char above.
    EXPECT_EQ(read(0, TYPE_BOOL, SC_REGARG).integer, -12);
    ValueSlot v;
    v.integer = 0x11223344;
    WriteTypedValue(v, 0, TYPE_LONG, SC_FIRSTARG, {});
    EXPECT_EQ(target.registers.x, 0x1122);
    EXPECT_EQ(target.registers.a, 0x33);
    EXPECT_EQ(target.registers.b, 0x44);
    v.integer = 0x77;
    WriteTypedValue(v, 0, TYPE_UCHAR, SC_REG, {});
    EXPECT_EQ(target.registers.b, 0x77);
    // A one-byte write goes to B alone, so A still holds the 0x33 left by the long write.
    EXPECT_EQ(target.registers.a, 0x33);
    // Pointers: near and far, in memory.
    target.put(0x1000, {0x80, 0x10, 0x3C, 0x00});
    EXPECT_EQ(read(0x1000, TYPE_POINTER, SC_FIX, {}, 0).integer, 0x8010);
    // The far flag adds the third byte above the two-byte offset: 80 10 3C in memory becomes
    // 0x3C8010. The near read ignores that byte.
    EXPECT_EQ(read(0x1000, TYPE_POINTER, SC_FIX, {}, POINTER_FAR_FLAG).integer, 0x3C8010);
}

// ---------------------------------------------------------------- display

class Display : public KernelTest {
protected:
    void SetUp() override
    {
        KernelTest::SetUp();
        // Has the tests act as a command-window command; the structure test switches this off to
        // check the other route for aggregates.
        frame.windows.commandWindowCommand = true;
    }
    // Sets only type and value. Tests that need an address, a count or a descriptor fill it in
    // afterwards.
    static ValueBlock integer(uint32_t type, int32_t value)
    {
        ValueBlock v;
        v.type = type;
        v.value.integer = value;
        return v;
    }
    static ValueBlock real(uint32_t type, double value)
    {
        ValueBlock v;
        v.type = type;
        v.value.real = value;
        return v;
    }
};

TEST_F(Display, PatternsByRadixAndType)
{
    // The rows for 200 show the commands: 460 decimal, 461 octal, 462 hexadecimal, 463 binary.
    // Hexadecimal is cut to the type's size, so the char -56 gives 0xc8. _Bool and bit-field
    // values stay decimal under 462, while a pointer is hexadecimal even under 460 and prints NULL
    // for zero.
    struct Case {
        int menu;  // the Radix menu command
        uint32_t type;
        int32_t value;
        const char* text;
    } cases[] = {
        {460, TYPE_UCHAR, 200, "200"},         {461, TYPE_UCHAR, 200, "0310"},
        {462, TYPE_UCHAR, 200, "0xc8"},        {463, TYPE_UCHAR, 200, "0b11001000"},
        {462, TYPE_CHAR, -56, "0xc8"},         {460, TYPE_CHAR, -56, "-56"},
        {460, TYPE_SHORT, -2, "-2"},           {462, TYPE_SHORT, -2, "0xfffe"},
        {460, TYPE_UINT, 0xFFFF, "65535"},     {461, TYPE_INT, 8, "010"},
        {460, TYPE_LONG, -70000, "-70000"},    {462, TYPE_ULONG, -1, "0xffffffff"},
        {462, TYPE_BOOL, 1, "1"},              {462, TYPE_BITFIELD, 5, "5"},
        {460, 0x40000018, 0x1234, "0x1234"},   {460, 0x40000018, 0, "NULL"},
        {462, TYPE_INT_ENUM, 3, "3 (unknown enum value)"},
    };
    for (const Case& c : cases) {
        SetDefaultRadix(c.menu);
        ValueBlock v = integer(c.type, c.value);
        EXPECT_EQ(ValueText(v, 0), c.text) << c.menu << " " << c.type;
    }
    SetDefaultRadix(999);  // no radix command: unchanged
    // The last table row chose 462, which reads back as 2. A row with another radix added at the
    // end would change this number.
    EXPECT_EQ(DefaultRadix(), 2);
    // A double prints the same in every radix.
    for (int menu : {460, 461, 462, 463}) {
        SetDefaultRadix(menu);
        ValueBlock d = real(TYPE_DOUBLE, 2.5);
        EXPECT_EQ(ValueText(d, 0), "2.5");
    }
    // The radix stays in force after a call, so the test ends by going back to decimal.
    SetDefaultRadix(460);
}

TEST_F(Display, FormatLetters)
{
    // A letter sets the form whatever the default radix is. 'h' pads a long to eight digits
    // without a prefix, and 'C' quotes the character and writes unprintable ones as octal escapes:
    // 127 is 1*64 + 7*8 + 7, hence \177.
    struct Case {
        uint32_t type;
        int32_t value;
        char letter;
        const char* text;
    } cases[] = {
        {TYPE_INT, -1, 'x', "0xffffffff"},  // an int is never cut
        {TYPE_CHAR, -1, 'x', "0xff"},
        {TYPE_SHORT, -1, 'x', "0xffff"},
        {TYPE_LONG, 0x1F, 'h', "0000001f"},
        {TYPE_UCHAR, 5, 'b', "0b00000101"},
        {TYPE_INT, -1, 'd', "-1"},
        {TYPE_INT, -1, 'u', "4294967295"},
        {TYPE_INT, 8, 'o', "010"},
        {TYPE_INT, 'A', 'C', "'A'"},
        {TYPE_INT, '\n', 'C', "'\\n'"},
        {TYPE_INT, 1, 'C', "'\\1'"},
        {TYPE_INT, 127, 'C', "'\\177'"},
        {TYPE_INT, 'z', 'c', "z"},
        {TYPE_INT, 0, 'S', "0"},  // not a string type: the letter counts as none
    };
    for (const Case& c : cases) {
        ValueBlock v = integer(c.type, c.value);
        EXPECT_EQ(ValueText(v, c.letter), c.text) << c.letter << " " << c.value;
    }
}

TEST_F(Display, TargetStrings)
{
    ValueBlock p = integer(0x40000009, 0);
    EXPECT_EQ(ValueText(p, 'S'), "NULL");
    target.put(0x1000, {'a', 'b', '\n', 0});
    p.value.integer = 0x1000;
    // 'S' adds quotes and escapes the newline, whereas 's' gives the characters as they are.
    EXPECT_EQ(ValueText(p, 'S'), "\"ab\\n\"");
    EXPECT_EQ(ValueText(p, 's'), "ab\n");
    // A string that does not end within 1280 characters ends in "...".
    for (uint32_t a = 0x2000; a < 0x2000 + 1400; ++a)
        target.put(a, {'x'});
    p.value.integer = 0x2000;
    std::string text = ValueText(p, 's');
    // The limit includes the dots: 1277 characters of the string, then three dots.
    EXPECT_EQ(text.size(), 1280u);
    EXPECT_EQ(text.substr(1277), "...");
    EXPECT_TRUE(IsStringType(0xC000000A));
    // Under the same top byte 0xC0, the low byte decides: 0x0A counts as a string, 0x18 does not.
    EXPECT_FALSE(IsStringType(0xC0000018));
    EXPECT_FALSE(IsStringType(0x50000009));  // two levels
}

TEST_F(Display, SlicesEnumerationsAndStructures)
{
    target.put(0x1000, {0, 1, 0, 2, 0, 3});
    ValueBlock v = integer(TYPE_INT, 1);
    v.address = 0x1000;
    v.storageClass = SC_FIX;
    // A count of 3 makes the block a slice; the address moves on by the two bytes of an int for
    // each element.
    v.count = 3;
    EXPECT_EQ(ValueText(v, 0), "{1, 2, 3}");
    EXPECT_EQ(v.address, 0x1004u);  // left at the last element
    // Printing changes the caller's block, value as well as address, so a block must be set up
    // again before its slice is printed a second time.
    EXPECT_EQ(v.value.integer, 3);

    StructTypeRecord color;
    color.memberCount = 2;
    color.members.resize(3);
    color.members[0].name = "red";
    color.members[1].name = "green";
    // Names are found by value and not by position: 5 matches the second member, and 7 matches
    // none.
    color.members[1].value = 5;
    ValueBlock e = integer(TYPE_INT_ENUM, 5);
    e.descriptor.tag = &color;
    EXPECT_EQ(ValueText(e, 0), "green");
    e.value.integer = 7;
    EXPECT_EQ(ValueText(e, 0), "7 (unknown enum value)");

    StructTypeRecord point;
    point.memberCount = 2;
    point.members.resize(3);
    point.members[0].name = "x";
    point.members[0].type = TYPE_INT;
    point.members[1].name = "y";
    point.members[1].type = TYPE_CHAR;
    // In a structure the member's value is its byte offset, so y is read at 0x3002, where FF gives
    // -1 as a char.
    point.members[1].value = 2;
    target.put(0x3000, {0x00, 0x07, 0xFF});
    ValueBlock s;
    s.type = TYPE_STRUCT;
    s.address = 0x3000;
    s.descriptor.tag = &point;
    EXPECT_EQ(ValueText(s, 0), "{x=7, y=-1}");
    // The letter is handed on to each member, and each keeps its own size rule: eight digits for
    // the int, two for the char.
    EXPECT_EQ(ValueText(s, 'x'), "{x=0x00000007, y=0xff}");
    // Outside the command window the aggregate goes to its window.
    frame.windows.commandWindowCommand = false;
    EXPECT_EQ(ValueText(s, 0), "{x=7, y=-1}");  // value texts are made inline
    PrintNamedValue(s, 0);
    // With the flag off, printing the structure adds nothing to the command output; the earlier
    // ValueText calls only returned their text.
    EXPECT_EQ(frame.output, "");
}

TEST_F(Display, TheFloatingPrinter)
{
    // Trailing zeros are dropped, but one decimal always stays. The rows pin the change to
    // exponent form between 0.0001 and 0.00001 at the low end, and between 1000000 and 12345678 at
    // the high end.
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {1.5, "1.5"},           {150, "150.0"},          {0.015, "0.015"},       {12345678, "1.2345678e+07"},
        {0.0001, "0.0001"},     {0.00001, "1.0e-05"},    {-2.25, "-2.25"},      {0, "0.0"},
        {1000000, "1000000.0"}, {1.0 / 3, "0.3333333333"}, {-0.5, "-0.5"},       {1e100, "1.0e+100"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatingText(c.value), c.text) << c.value;
    ValueBlock f;
    f.type = 44;  // short _Fract: value / 32768
    // The raw integer is scaled, not the slot's real: 16384 / 32768 is 0.5, shown with five
    // decimals.
    f.value.integer = 16384;
    EXPECT_EQ(ValueText(f, 0), "0.50000");
}

TEST_F(Display, TheDefaultPatternTableHasARowPerSizedType)
{
    EXPECT_EQ(SizedTypeOrder().size(), 28u);
    for (int i = 0; i < 28; ++i)
        EXPECT_NE(GetDefaultFormat(i, nullptr), nullptr);
    // A structure has an empty pattern, not a null one, so the check in the loop holds for it too.
    EXPECT_STREQ(GetDefaultFormat(SizedTypePosition(TYPE_STRUCT), nullptr), "");
    EXPECT_STREQ(GetDefaultFormat(SizedTypePosition(45), nullptr), "%1.9f");
    VariableRecord far;
    far.type = 0x40000018;
    far.pointerInfo = 0x8000;
    far.descriptor.words = {0x8040};
    // Row 13 depends on the variable passed in: this far pointer gets the long form, and the
    // changed record below gets another.
    EXPECT_STREQ(GetDefaultFormat(13, &far), "0x%hl");
    far.pointerInfo = 0;
    far.descriptor.words = {0x1000};
    EXPECT_STREQ(GetDefaultFormat(13, &far), "0x%hc");
    // Flags and a width between "%" and "p" do not stop a pattern from counting as a string
    // format.
    EXPECT_TRUE(IsStringFormat("%+05p"));
    EXPECT_FALSE(IsStringFormat("0x%hl"));
}

}  // namespace
