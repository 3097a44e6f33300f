// The item texts of the variable trees over a fake target: the growing
// text buffer, value texts by type category and pattern, location texts,
// whole lines and the decimal texts of doubles.
#include <gtest/gtest.h>

#include <algorithm>

#include "debugger/kernel/number_text.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/kernel/type_table.h"
#include "debugger/ui/model/item_texts.h"
#include "debugger/ui/tests/ui_fixture.h"

namespace {

// The kernel's alternative hex text is padded to nine characters.
const std::string AT_1000 = "     at 0x1000    ";

// The frame flag and the text limit are set through free functions and outlive a single test, so
// the fixture sets the flag before each test and puts both back afterwards. Tests build an item,
// place bytes in the fake target or the register cache, and compare the finished text.
class ItemTexts : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        SetItemFrameSet(true);
    }
    void TearDown() override
    {
        // A limit left at 64 would make later tests fail to get storage; the growth test alone
        // appends 160 characters.
        SetItemTextLimit(0);
        SetItemFrameSet(true);
        UiTest::TearDown();
    }
    // What the descriptor words mean depends on the type: the length for an array, the bit number
    // for a bool, and offset and width packed together for a bit-field.
    static VariableTreeItem item(const char* name, uint32_t type, uint8_t cls, std::vector<uint32_t> words = {})
    {
        VariableTreeItem i;
        i.record.name = name;
        i.record.type = type;
        i.record.storageClass = cls;
        i.record.descriptor.words = std::move(words);
        return i;
    }
    // The log is not cleared within a test, so the count is cumulative and a repeated report shows
    // as a higher number.
    int out_of_memory_reports() const
    {
        return static_cast<int>(std::count_if(ui.log.begin(), ui.log.end(), [](const std::string& l) {
            return l.find("Out of memory for Window Display") != std::string::npos;
        }));
    }
};

// length + free + 1 == capacity, and the text is what was appended.
void expect_consistent(const ItemTextBuffer& b, const std::string& text)
{
    EXPECT_EQ(b.length + b.free + 1, b.capacity);
    EXPECT_EQ(b.view(), text);
    // The terminator is not part of length, and it must be there even when free is 0.
    EXPECT_EQ(b.text()[b.length], '\0');
}

TEST_F(ItemTexts, BufferGrowsToFitEveryAppendWithRoomForTheTerminator)
{
    // Appends that fill the free room exactly, then overflow it by one.
    ItemTextBuffer b;
    std::string expected;
    for (size_t n : {5u, 12u, 1u, 0u, 17u, 18u, 36u, 1u, 70u}) {
        // The letter follows from the size, 5 giving 'f' and 12 giving 'm', so text lost or moved
        // while the buffer grows shows in the comparison. The size 0 must leave the text as it is.
        std::string piece(n, static_cast<char>('a' + n % 26));
        AppendItemText(b, {piece});
        expected += piece;
        expect_consistent(b, expected);
    }
    // An append of exactly the free room fits without growing.
    size_t capacity = b.capacity;
    // The fill takes whatever room the loop left, so the check does not depend on how much the
    // buffer grows by.
    std::string fill(b.free, 'z');
    AppendItemText(b, {fill});
    expected += fill;
    expect_consistent(b, expected);
    EXPECT_EQ(b.capacity, capacity);
    EXPECT_EQ(b.free, 0u);
}

TEST_F(ItemTexts, RewindFreesTheWholeStorageSoRepeatedLinesDoNotGrowIt)
{
    ItemTextBuffer b;
    RewindItemText(b);  // a first rewind allocates 116 + room, text empty
    expect_consistent(b, "");
    const size_t capacity = b.capacity;
    // A whole line is 100 + 3 + 1 = 104 characters, which fits the first allocation. If a rewind
    // did not give the room back, the second round would already have to grow the buffer.
    std::string line(100, 'x');
    for (int i = 0; i < 1000; ++i) {
        RewindItemText(b);
        AppendItemText(b, {line, " = ", "1"});
    }
    expect_consistent(b, line + " = 1");
    EXPECT_EQ(b.capacity, capacity);
}

TEST_F(ItemTexts, StorageThatCannotBeHadIsReportedOnceAndTheTextKept)
{
    SetItemTextLimit(64);
    ItemTextBuffer b;
    AppendItemText(b, {"abc"});
    // This needs 103 characters and a terminator, beyond the limit of 64, so nothing of the piece
    // is added.
    AppendItemText(b, {std::string(100, 'x')});
    EXPECT_TRUE(b.outOfMemory);
    AppendItemText(b, {std::string(200, 'y')});
    // A rewind normally empties the text, but once the buffer is out of memory it leaves "abc"
    // standing. The second failed append above must not report again either.
    RewindItemText(b);
    EXPECT_EQ(b.view(), "abc");
    EXPECT_EQ(out_of_memory_reports(), 1);

    // The out-of-memory state belongs to each buffer, so a new one reports for itself and the
    // total becomes 2.
    ItemTextBuffer first;  // the first allocation fails
    AppendItemText(first, {std::string(80, 'x')});
    EXPECT_TRUE(first.outOfMemory);
    EXPECT_EQ(first.view(), "");
    EXPECT_EQ(out_of_memory_reports(), 2);
}

TEST_F(ItemTexts, ValueTextsByCategoryAndPattern)
{
    struct Case {
        const char* what;
        uint32_t type;
        std::vector<uint32_t> words;
        std::vector<uint8_t> bytes;
        const char* pattern;
        const char* expected;
    };
    // The bytes are big-endian. A plain char is sign-extended to 16 bits only, so 0x80 becomes
    // 0xFF80, shown as 65408, while an int -2 shows as 65534. The bit-field word (2 << 8) | 3
    // means three bits from bit 2: 0x1C shifted right by 2 is 7. The fraction 0x4000 is 16384 /
    // 32768, one half. The array of 4 must stop before the 'e' that follows it.
    const std::vector<Case> cases = {
        {"char 0x80, decimal: 16-bit extension", TYPE_CHAR, {}, {0x80}, "%l", "65408"},
        {"unsigned char 0x80, decimal", TYPE_UCHAR, {}, {0x80}, "%l", "128"},
        {"char 'A', character", TYPE_CHAR, {}, {0x41}, "%ac", "A"},
        {"char bit-field width 3 at bit 2", TYPE_CHAR_BITFIELD, {(2u << 8) | 3u}, {0x1C}, "%l", "7"},
        {"short -1, unsigned: 16 bits", TYPE_SHORT, {}, {0xFF, 0xFF}, "%ul", "65535"},
        {"short _Fract one half", 44, {}, {0x40, 0x00}, "%1.5f", "0.50000"},
        {"int 0x1234, hexadecimal", TYPE_INT, {}, {0x12, 0x34}, "0x%hl", "0x1234"},
        {"int -2, decimal: 16 bits zero-extended", TYPE_INT, {}, {0xFF, 0xFE}, "%l", "65534"},
        {"long 0xFFFFFFFF, binary: 32 digits", TYPE_LONG, {}, {0xFF, 0xFF, 0xFF, 0xFF}, "0b%z",
         "0b11111111111111111111111111111111"},
        {"long 0x40000001, binary", TYPE_ULONG, {}, {0x40, 0x00, 0x00, 0x01}, "0b%z",
         "0b1000000000000000000000000000001"},
        {"long -5, octal", TYPE_LONG, {}, {0xFF, 0xFF, 0xFF, 0xFB}, "0%ol", "037777777773"},
        {"long as string", TYPE_LONG, {}, {0x00, 0x00, 0x20, 0x00}, "%p", "\"hi\""},
        {"float 1.5 in hexadecimal still decimal", TYPE_FLOAT, {}, {0x3F, 0xC0, 0x00, 0x00}, "0x%hl", "1.5"},
        {"double 150", TYPE_DOUBLE, {}, {0x40, 0x62, 0xC0, 0, 0, 0, 0, 0}, "", "150.0"},
        {"null pointer", TYPE_INT | POINTER_TO, {0}, {0x00, 0x00}, "", " NULL"},
        {"pointer, hexadecimal", TYPE_INT | POINTER_TO, {0}, {0x20, 0x00}, "0x%hl", "0x2000"},
        {"char pointer as string", TYPE_CHAR | POINTER_TO, {0}, {0x20, 0x00}, "%p", "\"hi\""},
        {"char array of 4, at most 4 characters", TYPE_CHAR | ARRAY_OF, {4}, {'a', 'b', 'c', 'd', 'e', 0}, "%p",
         "\"abcd\""},
        {"struct has no category", TYPE_STRUCT, {}, {}, "", "(no format)"},
        {"no category shows the pattern", TYPE_VOID, {}, {}, "%l", "%l"},
    };
    // The string cases hold 0x2000 as their value and must follow it to this text.
    target.put(0x2000, {'h', 'i', 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (size_t i = 0; i < c.bytes.size(); ++i)
            target.memory[0x1000 + static_cast<uint32_t>(i)] = c.bytes[i];
        VariableTreeItem v = item("v", c.type, SC_FIX, c.words);
        v.pattern = c.pattern;
        EXPECT_EQ(ItemValueText(v, 0x1000), c.expected);
        // Every case reuses address 0x1000, so the read window is dropped before the next case,
        // lest it show the bytes of this one.
        InvalidateMemoryReadWindow();
    }
}

TEST_F(ItemTexts, EnumerationsShowTheMemberNameElseTheNumber)
{
    StructTypeRecord tag;
    VariableRecord red, green;
    red.name = "RED";
    red.value = 0;
    green.name = "GREEN";
    green.value = 1;
    tag.members = {red, green, VariableRecord{}};
    VariableTreeItem v = item("colour", TYPE_INT_ENUM, SC_FIX);
    // The descriptor keeps a pointer to the local tag, which must therefore outlive every use of
    // the item.
    v.record.descriptor.tag = &tag;
    target.put(0x1000, {0x00, 0x01});
    EXPECT_EQ(ItemValueText(v, 0x1000), "GREEN");
    InvalidateMemoryReadWindow();
    // No member has the value 7, so the text falls back to the number in the item's pattern.
    target.put(0x1000, {0x00, 0x07});
    v.pattern = "%l";
    EXPECT_EQ(ItemValueText(v, 0x1000), "7");
    // The number read is also kept in the item, not only turned into text.
    EXPECT_EQ(v.lastValue.integer, 7);
}

TEST_F(ItemTexts, RegisterValuesAndLocations)
{
    RegisterCache& r = TheRegisterCache();
    r.a = 0x12;
    r.b = 0x34;
    r.x = 0x0001;
    VariableTreeItem in_b = item("c", TYPE_UCHAR, SC_REG);
    // A register item takes its value from the register cache, so the address 0 plays no part: b
    // holds 0x34, which is 52.
    EXPECT_EQ(ItemValueText(in_b, 0), "52");
    EXPECT_EQ(ItemLocationPart(in_b, ItemWindow::Variables), "     at reg. b ");
    VariableTreeItem in_dx = item("l", TYPE_ULONG, SC_REG);
    // x holds the high word and d, made of a and b, the low one, although the location names d
    // first: 0x0001 and 0x1234 give 65536 + 4660 = 70196.
    EXPECT_EQ(ItemValueText(in_dx, 0), "70196");  // 0x00011234
    EXPECT_EQ(ItemLocationPart(in_dx, ItemWindow::Variables), "     at reg. d,x ");

    struct Case {
        uint8_t cls;
        bool frameSet;
        ItemWindow window;
        std::string expected;
    };
    // In the variables window SC_FIRSTARG lies in memory once the frame is set and in d before
    // that, while SC_REGARG is the reverse. The aggregate window gives the address even where the
    // variables window would name d. An enumeration member has no place, so blanks stand in the
    // column.
    const Case cases[] = {
        {SC_FIX, true, ItemWindow::Variables, AT_1000},
        {SC_FIRSTARG, true, ItemWindow::Variables, AT_1000},
        {SC_FIRSTARG, false, ItemWindow::Variables, "     at reg. d "},
        {SC_RFARG, true, ItemWindow::Variables, "     at reg. d "},
        {SC_RFARG, true, ItemWindow::Aggregate, AT_1000},
        {SC_REGARG, true, ItemWindow::Variables, "     at reg. d "},
        {SC_REGARG, false, ItemWindow::Variables, AT_1000},
        {SC_FIRSTARG, false, ItemWindow::Aggregate, AT_1000},
        {SC_ENUMMEM, true, ItemWindow::Variables, "              "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.cls));
        SetItemFrameSet(c.frameSet);
        VariableTreeItem v = item("i", TYPE_INT, c.cls);
        v.effectiveAddress = 0x1000;
        EXPECT_EQ(ItemLocationPart(v, c.window), c.expected);
    }
    // The last case may have changed the flag, so it is set again for what follows.
    SetItemFrameSet(true);
    VariableTreeItem flag = item("f", TYPE_BOOL, SC_FIX, {5});
    flag.effectiveAddress = 0x1000;
    // 0x20 has only bit 5 set, the bit the descriptor word names, so the value is 1.
    target.put(0x1000, {0x20});
    EXPECT_EQ(ItemLocationPart(flag, ItemWindow::Variables), std::string("     at ") + FormatBitAddress(0x1000, 5) + " ");
    EXPECT_EQ(ItemValueText(flag, 0x1000), "1");
}

TEST_F(ItemTexts, WholeLinesOfTheVariableAndAggregateWindows)
{
    target.put(0x1000, {0x00, 0x2A});
    ItemTextBuffer b;
    VariableTreeItem i = item("count", TYPE_INT, SC_FIX);
    RewindItemText(b);
    VariableItemText(b, i, 0x1000, true, true);
    EXPECT_EQ(b.view(), "count = 42" + AT_1000);
    // Building the line also stores the address in the item, where ItemLocationPart reads it.
    EXPECT_EQ(i.effectiveAddress, 0x1000u);
    RewindItemText(b);
    // The first flag turns the location part on or off; the value shows either way.
    VariableItemText(b, i, 0x1000, false, true);
    EXPECT_EQ(b.view(), "count = 42");

    // Structures and arrays show no value, a char array only as a string.
    VariableTreeItem s = item("s", TYPE_STRUCT, SC_FIX);
    RewindItemText(b);
    VariableItemText(b, s, 0x1000, true, true);
    EXPECT_EQ(b.view(), "s" + AT_1000);
    VariableTreeItem a = item("name", TYPE_CHAR | ARRAY_OF, SC_FIX, {8});
    RewindItemText(b);
    VariableItemText(b, a, 0x1000, false, true);
    EXPECT_EQ(b.view(), "name");
    // Only the string pattern gives a char array a value; without it the line above was the bare
    // name.
    a.pattern = PATTERN_STRING;
    target.put(0x1000, {'o', 'k', 0});
    // 0x1000 was already read as 42 in this test, so the new bytes need a fresh read.
    InvalidateMemoryReadWindow();
    RewindItemText(b);
    VariableItemText(b, a, 0x1000, false, true);
    EXPECT_EQ(b.view(), "name = \"ok\"");

    // An unnamed item shows its value word; the aggregate line declares it.
    VariableTreeItem unnamed = item("", TYPE_INT, SC_FIX);
    unnamed.record.value = 0x1000;
    RewindItemText(b);
    VariableItemText(b, unnamed, 0x1000, false, false);
    EXPECT_EQ(b.view(), "0x1000    ");
    RewindItemText(b);
    // The aggregate line puts the location first and then the declaration. The count item shares
    // 0x1000 with the string, so its value is now 0x6F6B, which is 28523.
    AggregateItemText(b, i, 0x1000);
    EXPECT_EQ(b.view(), AT_1000 + "static int count = 28523");  // 'o' 'k'
}

TEST_F(ItemTexts, DoubleTexts)
{
    struct Case {
        double value;
        const char* variables;
        const char* aggregate;
    };
    // Whole numbers get ".0", and very small or large ones an exponent: 1234567 stays plain while
    // 25e6 does not. Digits are cut, not rounded, since rounding pi to nine decimals would end in
    // 654. The windows differ only in the exponent, where the aggregate one drops a leading zero:
    // e-05 becomes e-5, but e-12 and e+100 stay the same.
    const Case cases[] = {
        {150, "150.0", "150.0"},
        {0.0015, "0.0015", "0.0015"},
        {-0.5, "-0.5", "-0.5"},
        {0, "0.0", "0.0"},
        {3.14159265358979, "3.141592653", "3.141592653"},
        {1e-5, "1.0e-05", "1.0e-5"},
        {25e6, "2.5e+07", "2.5e+7"},
        {1234567, "1234567.0", "1234567.0"},
        {0.001, "0.001", "0.001"},
        {-2.5e-12, "-2.5e-12", "-2.5e-12"},
        {1e100, "1.0e+100", "1.0e+100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variables);
        EXPECT_EQ(DoubleText(c.value, ItemWindow::Variables), c.variables);
        EXPECT_EQ(DoubleText(c.value, ItemWindow::Aggregate), c.aggregate);
    }
}

}  // namespace
