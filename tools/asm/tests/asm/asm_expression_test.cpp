// Numbers, operators, functions and relocation rules of expressions.
#include <gtest/gtest.h>

#include "tools/asm/tests/asm/asm_test_util.h"

namespace {

// Reads four bytes, most significant first, the order dc.l stores them in. There is no range
// check, so the caller must make sure that at + 3 lies inside d.
uint32_t be32(const std::vector<uint8_t>& d, size_t at) {
    return uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 | d[at + 3];
}

// The value is the 32-bit pattern dc.l leaves in the object, so a negative result is written as
// its wrapped form: uint32_t(-3) is 0xFFFFFFFD.
struct ValueCase {
    const char* expression;
    uint32_t value;
};

// One dc.l per expression puts the result of case i at offset 4 * i. Some rows settle a choice:
// 1+2<<3 is 24 and not 17, so + binds tighter than <<; -7/2 is -3, so division cuts towards zero;
// -1>>28 is 15, so the shift brings in zeros; 1<<33 is 2, so the count wraps at 32.
TEST(Expressions, AbsoluteValues) {
    const ValueCase cases[] = {
        {"1Bh", 27},           {"0x1f", 31},          {"$1F", 31},          {"@17", 15},
        {"%101", 5},           {"101b", 5},           {"17q", 15},          {"99d", 99},
        {"'AB'", 0x4142},      {"'ABCD'", 0x41424344}, {"3=3", 1},          {"3==4", 0},
        {"2+3*4", 14},         {"(2+3)*4", 20},       {"10-4-3", 3},        {"-7/2", uint32_t(-3)},
        {"7%3", 1},            {"1<<4", 16},          {"-1>>28", 15},       {"1<<33", 2},
        {"5<>5", 0},           {"3<5&&2>1", 1},       {"0||0", 0},          {"~0", 0xFFFFFFFF},
        {"!5", 0},             {"-(3)", uint32_t(-3)}, {"+4", 4},           {"6&3|8^1", 11},
        {"high($1234)", 0x12}, {"low($1234)", 0x34},  {"<$1234", 0x34},     {">$1234", 0x1234},
        {"strlen(\"abc\")", 3}, {"HIGH($ABCD)", 0xAB}, {"2*3+4*5", 26},     {"1+2<<3", 24},
    };
    std::string source;
    for (const ValueCase& c : cases) source += std::string("\tdc.l\t") + c.expression + "\n";
    AsmResult run = assemble(source);
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<uint8_t> text = section_bytes(run.object(), ".text");
    // Must stop the test on a mismatch, since the loop below indexes text by the number of cases.
    ASSERT_EQ(text.size(), 4 * std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(be32(text, 4 * i), cases[i].value) << cases[i].expression;
}

TEST(Expressions, DefaultRadixTakesTheLastLetterAsRadixLetter) {
    // In base 16, 1B is still binary 1 because its last letter is taken as the radix, while 10 is
    // 0x10. The same rule lets 10d mean ten while base 16 is in force; a plain 10 there would be
    // sixteen.
    AsmResult run = assemble("\tbase\t16\n\tdc.b\t1B,10,1Fh\n\tbase\t10d\n\tdc.b\t10\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(section_bytes(run.object(), ".text"), hex("01 10 1f 0a"));
}

// Instruction operands read without the scanner (a "$" hexadecimal number,
// a negated decimal one, each with an added decimal number) give the bytes of
// the same values written as full expressions, under either number base.
TEST(Expressions, ShortOperandValuesEqualTheirFullForms) {
    const char* const cases[][2] = {
        {"ldaa\t$1F,x", "ldaa\t(0x1f),x"},     {"ldaa\t$ff,y", "ldaa\t(0xff),y"},
        {"ldx\t$10+2,sp", "ldx\t(0x12),sp"},    {"ldaa\t$100-1,x", "ldaa\t(0xff),x"},
        {"ldd\t#-1", "ldd\t#(0-1)"},            {"ldaa\t-5,x", "ldaa\t(0-5),x"},
        {"ldaa\t-300,sp", "ldaa\t(0-300),sp"},  {"ldaa\t-17+1,x", "ldaa\t(0-16),x"},
        {"std\t$238b", "std\t(0x238b)"},        {"ldaa\t[$10,x]", "ldaa\t[(0x10),x]"},
        {"movb\t#-2,$1000", "movb\t#(0-2),(0x1000)"}, {"ldy\t#$FFFFFFFF", "ldy\t#(0xffffffff)"},
    };
    // Decimal-looking numbers change value in base 16, but both forms of a pair change together:
    // -17+1 and 0-16 are both -16 in base 10 and both -0x16 in base 16.
    for (const char* base : {"", "\tbase\t16\n"}) {
        for (const auto& c : cases) {
            AsmResult quick = assemble(std::string(base) + "\t" + c[0] + "\n");
            AsmResult full = assemble(std::string(base) + "\t" + c[1] + "\n");
            ASSERT_EQ(quick.status, full.status) << c[0] << quick.err << full.err;
            // When both forms are refused there is no object to read, so equal status is all that
            // is compared.
            if (quick.status != 0) continue;
            EXPECT_EQ(section_bytes(quick.object(), ".text"), section_bytes(full.object(), ".text")) << base << c[0];
        }
    }
}

struct ErrorCase {
    const char* line;
    const char* message;
};

// Each line is assembled between lab1 in .text and lab2 in .data, so lab1-lab2 spans two sections
// and has no absolute value, unlike the difference in RelocatableResults.
TEST(Expressions, Errors) {
    const ErrorCase cases[] = {
        {"\tdc.l\t'ABCDE'+0", "bad character constant"},
        {"\tdc.l\t12ab", "bad constant"},
        {"\tdc.l\t$", "bad constant"},
        {"\tdc.l\t1/0", "zero divide"},
        {"\tdc.l\t1%0", "zero divide"},
        {"\tdc.l\t\"abc", "bad string constant"},
        {"\tdc.l\t(1+2", "syntax error"},
        {"\tdc.l\tlab1-lab2", "bad relocatable expression"},
        {"\tdc.l\tlab1+lab1", "bad relocatable expression"},
        {"\tdc.l\tlab1*2", "bad relocatable expression"},
        {"\tdc.l\t-lab1", "bad relocatable expression"},
        {"\tdc.l\t5-lab1", "bad relocatable expression"},
        {"\tdc.b\thigh(lab1)+1", "bad relocatable expression"},
        {"\tdc.b\tpage(3)", "bad relocatable expression"},
        {"\tdc.b\tlow(high(lab1))", "bad relocatable expression"},
        {"\tdc.w\thigh(lab1)", "bad relocatable expression"},
        {"\tdc.l\tstrlen(3)", "syntax error"},
        {"\tdc.l\tdefined(3)", "missing string"},
        {"\tbase\t7", "invalid base"},
    };
    for (const ErrorCase& c : cases) {
        // The tested line must stay second in the source, because the expected message names
        // t.s:2.
        std::string source = "lab1:\tdc.b\t0\n" + std::string(c.line) + "\n\tswitch\t.data\nlab2:\tdc.b\t0\n";
        AsmResult run = assemble(source);
        EXPECT_EQ(run.status, 1) << c.line;
        // The tab before and the newline after the message make the match cover its whole text,
        // not just a part of it.
        EXPECT_NE(run.err.find(std::string("#error vam12 t.s:2\t") + c.message + "\n"), std::string::npos)
            << c.line << "\n" << run.err;
        EXPECT_FALSE(run.exists("t.o")) << c.line;
    }
}

TEST(Expressions, StringOf256CharactersKeeps255) {
    std::string s(256, 'x');
    AsmResult run = assemble("\tdc.b\t\"" + s + "\"\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("string constant too long"), std::string::npos) << run.err;
}

// The three zero bytes put lb at offset 3, so lb-la is stored as a plain 3 with no relocation. The
// operands after it start at 4, 5, 6, 8 and 9, the page and plow ones being words.
TEST(Expressions, RelocatableResults) {
    // Difference of two labels of one section is absolute; high keeps the addend inside.
    AsmResult run = assemble(
        "la:\tdc.b\t0,0,0\n"
        "lb:\tdc.b\tlb-la\n"
        "\tdc.b\thigh(lb+1)\n"
        "\tdc.b\tlow(lb)\n"
        "\tdc.w\tpage(lb)\n"
        "\tdc.b\tphigh(lb)\n"
        "\tdc.w\tplow(lb)\n");
    ASSERT_EQ(run.status, 0) << run.err;
    ObjectFile obj = run.object();
    const ObjectSection* text = section_named(obj, ".text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->data[3], 3);
    std::vector<std::pair<uint32_t, int>> relocs;  // position, kind
    uint32_t pos = 0;
    uint32_t addend_high_of_high = 0;
    for (const FlowCode& c : text->flow.codes) {
        if (c.is_skip) {
            // Only skips move pos. A relocation leaves it at the start of its field, and the next
            // skip counts from there: the page word at 6 is followed by a skip of 2 to reach 8.
            pos += c.distance;
            continue;
        }
        relocs.emplace_back(pos, c.relocation.kind);
        if (c.relocation.kind == 4) addend_high_of_high = c.relocation.addend_high;
        EXPECT_EQ(c.relocation.index, 1) << "section .text";
    }
    std::vector<std::pair<uint32_t, int>> want = {{4, 4}, {5, 0}, {6, 7}, {8, 10}, {9, 11}};
    EXPECT_EQ(relocs, want);
    // The addend of high(lb+1) is 3 + 1 = 4, split between the relocation, which holds the upper
    // part 0, and the data byte. The variable also starts at 0, so it is the comparison of relocs
    // that proves a kind 4 entry was met.
    EXPECT_EQ(addend_high_of_high, 0u);
    EXPECT_EQ(text->data[4], 4);  // b + 1: the low addend bits
}

}  // namespace
