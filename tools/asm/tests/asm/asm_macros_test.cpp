// Macros, repeat blocks and conditional assembly.
#include <gtest/gtest.h>

#include <algorithm>

#include "tools/asm/tests/asm/asm_test_util.h"

namespace {

struct MacroBytesCase {
    const char* source;
    const char* text;
};

TEST(Macros, Expansion) {
    const MacroBytesCase cases[] = {
        // Parameter beyond the call's arguments expands to nothing.
        {"m:\tmacro\t\\a,\\b\n\tdc.b\t\\a\n\tifnc\t\"\\b\",\"\"\n\tdc.b\t\\b\n\tendif\n\tendm\n\tm\t1\n\tm\t2,3\n",
         "01 02 03"},
        {"m:\tmacro\n\tdc.b\t\\#\n\tendm\n\tm\t5,6\n\tm\n", "02 00"},
        {"m:\tmacro\n\tdc.b\t\\*\n\tendm\n\tm\t1,2,3\n", "01 02 03"},
        {"m:\tmacro\n\tdc.\\0\t1\n\tendm\n\tm.w\n\tm.b\n", "00 01 01"},
        {"m:\tmacro\t\\val\n\tdc.b\t\\(val)+1\n\tendm\n\tm\t4\n", "05"},
        {"m:\tmacro\n\tdc.b\t\"\\1\"\n\tendm\n\tm\t\"a,b\"\n", "61 2c 62"},
        // Unique label suffixes per expansion.
        {"m:\tmacro\n\\@x:\tbra\t\\@x\n\tendm\n\tm\n\tm\n", "20 fe 20 fe"},
        {"\trepeat\t3\n\\@l:\tdc.b\t\\@l-\\@l+7\n\tendr\n", "07 07 07"},
        {"\trepeat\t0\n\tdc.b\t1\n\tendr\n\tnop\n", "a7"},
        // An empty body ends at once whatever the count (no spinning through it).
        {"\trepeat\t2000000000\n\tendr\n\tdc.b\t5\n", "05"},
        {"\tirp\t1,2,3\n\tdc.b\t\\1\n\tendr\n", "01 02 03"},
        {"\trepeatl\t\\v,7,8\n\tdc.b\t\\v\n\tendr\n", "07 08"},
        {"\trepeat\t2\n\trepeat\t2\n\tdc.b\t1\n\tendr\n\tendr\n", "01 01 01 01"},
        // A macro named like a mnemonic reaches the mnemonic through the escape.
        {"ldaa:\tmacro\n\t\\\\ldaa\t#\\1\n\tdc.b\t$ee\n\tendm\n\tldaa\t9\n", "86 09 ee"},
        {"m:\tmacro\n\tdc.b\t1\n\tmexit\n\tdc.b\t2\n\tendm\n\tm\n\tdc.b\t3\n", "01 03"},
        {"\trepeat\t5\n\tdc.b\t1\n\trexit\n\tendr\n\tdc.b\t3\n", "01 03"},
        {"m:\tmacro\n\tdc.b\t1\n\tif\t1\n\tmexit\n\tendif\n\tendm\n\tm\n\tdc.b\t2\n", "01 02"},
        // Nested definition: the inner macro is defined when the outer one runs.
        {"o:\tmacro\ni:\tmacro\n\tdc.b\t9\n\tendm\n\tendm\n\to\n\ti\n", "09"},
        // Without endm the rest of the source is the body; nothing is reported.
        {"\tnop\nm:\tmacro\n\tdc.b\t1\n", "a7"},
        // Names of any length in any case: up to eight characters, at nine and
        // beyond, and names that differ only in their last character.
        {"ABCDEFG:\tmacro\n\tdc.b\t7\n\tendm\nAbcdefgh:\tmacro\n\tdc.b\t8\n\tendm\n"
         "abcdefghi:\tmacro\n\tdc.b\t9\n\tendm\nabcdefghj:\tmacro\n\tdc.b\t10\n\tendm\n"
         "\tabcdefg\n\tABCDEFGH\n\tABCDEFGHI\n\tabcdefghJ\n\tInx\n\tLDAA\t#1\n",
         "07 08 09 0a 08 86 01"},
    };
    for (const MacroBytesCase& c : cases) {
        AsmResult run = assemble(c.source);
        ASSERT_EQ(run.status, 0) << c.source << run.err;
        EXPECT_EQ(run.err, "") << c.source;
        EXPECT_EQ(section_bytes(run.object(), ".text"), hex(c.text)) << c.source;
    }
}

// An expanded line holds at most 240 characters; a longer one is an error,
// not cut: "dc.w <expression>,12345" cut after the 1234 would assemble 1234
// without a word.
TEST(Macros, ExpandedLineIsBoundAt240) {
    const std::string macro = "m:\tmacro\n\tdc.w\t\\1,\\2\n\tendm\n\tm\t";
    std::string zeros = "0";
    while (zeros.size() < 229) zeros += "+0";  // "\tdc.w\t", 229 characters, "," and 4 make 240
    AsmResult run = assemble(macro + zeros + ",1234\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(section_bytes(run.object(), ".text"), (std::vector<uint8_t>{0, 0, 0x04, 0xD2}));
    run = assemble(macro + zeros + ",12345\n", "-l");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("t.s:4\tline too long\n"), std::string::npos) << run.err;
    EXPECT_FALSE(run.exists("t.o"));
    EXPECT_NE(run.read("t.ls").find("******** ERROR:  line too long  ********"), std::string::npos);
}

TEST(Macros, Errors) {
    std::string many;
    for (int i = 0; i < 64; ++i) many += (i ? "," : "") + std::to_string(i);
    const std::pair<std::string, std::string> cases[] = {
        {"\tmexit\n", "t.s:1\tno macro in expansion"},
        {"\trexit\n", "t.s:1\tno repeat in expansion"},
        {"m:\tmacro\n\tdc.b\t\\1\n\tendm\n\tm\t" + many + "\n", "t.s:4\ttoo many arguments"},
        {"m:\tmacro\n\tdc.b\t\\2\n\tendm\n\tm\t1\n", "t.s:4\tbad argument number"},
        {"m:\tmacro\t\\a\n\tdc.b\t\\zz\n\tendm\n\tm\t1\n", "t.s:4\tunknown macro argument zz"},
        {"m:\tmacro\t\\\n\tendm\n", "t.s:1\tmissing argument name"},
        {"1m:\tmacro\n\tendm\n", "t.s:1\tbad symbol name: 1m"},
        {"\trepeat\t2\nm:\tmacro\n\tendm\n\tendr\n", "t.s:2\tmisplaced macro directive"},
        {"l:\trepeat\tl\n\tendr\n", "t.s:1\tbad relocatable expression"},
    };
    for (const auto& [source, message] : cases) {
        AsmResult run = assemble(source);
        EXPECT_EQ(run.status, 1) << source;
        EXPECT_NE(run.err.find(message + "\n"), std::string::npos) << source << run.err;
    }
}

// Repeats that would run for hours, fill memory or print a message a million
// times end soon with a message, and no object is written; a large repeat
// within the bounds still assembles.
TEST(Macros, WorkBounds) {
    const std::pair<const char*, const char*> cases[] = {
        {"\trepeat\t2000000000\n\tnop\n\tendr\n", "\ttoo many statements\n"},
        {"\trepeat\t100000\n\trepeat\t100000\n\tnop\n\tendr\n\tendr\n", "\ttoo many statements\n"},
        {"m:\tmacro\n\tm\n\tm\n\tendm\n\tm\n", "\tnesting too deep\n"},
        {"\trepeat\t100\n\tdcb.b\t10000000,1\n\tendr\n", "\ttoo much code\n"},
        {"\trepeat\t1000000\n\tbadop\n\tendr\n", "\ttoo many errors\n"},
    };
    for (const auto& [source, message] : cases) {
        AsmResult run = assemble(source);
        EXPECT_EQ(run.status, 1) << source;
        EXPECT_TRUE(run.err.ends_with(message)) << source << run.err.substr(0, 300);
        EXPECT_LE(std::count(run.err.begin(), run.err.end(), '\n'), 1001) << source;
        EXPECT_FALSE(run.exists("t.o")) << source;
    }
    AsmResult run = assemble("\trepeat\t50000\n\tnop\n\tendr\n\trepeat\t2000000000\n\tendr\n");
    ASSERT_EQ(run.status, 0) << run.err.substr(0, 300);
    EXPECT_EQ(section_bytes(run.object(), ".text").size(), 50000u);
}

TEST(Conditionals, Selection) {
    const MacroBytesCase cases[] = {
        {"\tifdef\tlater\n\tdc.b\t1\n\telse\n\tdc.b\t2\n\tendif\nlater:\n", "02"},
        {"early:\n\tifdef\tearly\n\tdc.b\t1\n\tendif\n\tifndef\tearly\n\tdc.b\t2\n\tendif\n", "01"},
        {"\tif\t0\n\tif\t1\n\tdc.b\t1\n\telse\n\tdc.b\t2\n\tendif\n\tendif\n\tnop\n", "a7"},
        {"\tifc\t\"ab\",\"ab\"\n\tdc.b\t1\n\tendif\n\tifnc\t\"ab\",\"ab\"\n\tdc.b\t2\n\tendif\n", "01"},
        {"\tifeq\t0\n\tdc.b\t1\n\tendc\n\tiflt\t-1\n\tdc.b\t2\n\tendc\n\tifgt\t0\n\tdc.b\t3\n\tendc\n"
         "\tifge\t0\n\tdc.b\t4\n\tendc\n\tifle\t1\n\tdc.b\t5\n\tendc\n\tifne\t0\n\tdc.b\t6\n\telsec\n\tdc.b\t7\n\tendc\n",
         "01 02 04 07"},
        {"#if 1\n\tdc.b\t1\n#else\n\tdc.b\t2\n#endif\n#ifdef __VRNL__\n\tdc.b\t3\n#endif\n", "01 03"},
    };
    for (const MacroBytesCase& c : cases) {
        AsmResult run = assemble(c.source);
        ASSERT_EQ(run.status, 0) << c.source << run.err;
        EXPECT_EQ(section_bytes(run.object(), ".text"), hex(c.text)) << c.source;
    }
}

TEST(Conditionals, Errors) {
    const std::pair<const char*, const char*> cases[] = {
        {"\tif\t1\n\telse\n\telse\n\tendif\n", "t.s:3\tbad else"},
        {"\tendif\n", "t.s:1\tbad endif"},
        {"\telse\n", "t.s:1\tbad else"},
        {"\tnop\n\tif\t1\n\tnop\n", "t.s:3\tunclosed if"},
        {"l:\tif\tl\n\tendif\n", "t.s:1\trelocatable expression not allowed"},
        {"\tifdef\t3\n\tendif\n", "t.s:1\tmissing string"},
        {"\tifc\t\"a\",b\n\tendif\n", "t.s:1\tmissing string"},
    };
    for (const auto& [source, message] : cases) {
        AsmResult run = assemble(source);
        EXPECT_EQ(run.status, 1) << source;
        EXPECT_NE(run.err.find(std::string(message) + "\n"), std::string::npos) << source << run.err;
        EXPECT_FALSE(run.exists("t.o")) << source;
    }
}

}  // namespace
