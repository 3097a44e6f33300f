// Debug records of the debug directives and of -x / -xx.
#include <gtest/gtest.h>

#include "tools/asm/tests/asm/asm_test_util.h"

namespace {

// Reduces the debug records to (kind, text) pairs in their stored order, so a test can compare the
// whole list at once and a missing, extra or reordered record fails it. Address and section are
// not part of the pair, so tests that care about them check them separately.
std::vector<std::pair<int, std::string>> kinds_and_texts(const ObjectFile& obj) {
    std::vector<std::pair<int, std::string>> out;
    for (const DebugRecord& r : obj.debug_records) out.emplace_back(r.kind, r.text);
    return out;
}

// The function _g has no code between its .dstart and .dendfn, and the expected list holds no
// record for it. The .dcall after it still gets its record.
TEST(DebugRecords, DirectivesKeepTheirTexts) {
    AsmResult run = assemble(
        "\t.dfile\t\"f.c\"\n_f:\t.dstart\t\"_f\"\n\tnop\n\t.dline\t\"7\"\n\tnop\n\t.dendfn\t\"_f\"\n"
        "_g:\t.dstart\t\"_g\"\n\t.dendfn\t\"_g\"\n\t.dcall\t\"x\"\n");
    ASSERT_EQ(run.status, 0) << run.err;
    ObjectFile obj = run.object();
    std::vector<std::pair<int, std::string>> want = {
        {64, "f.c"}, {32, "_f"}, {8, "7"}, {16, "_f"}, {0, "x"}};
    EXPECT_EQ(kinds_and_texts(obj), want);
    // EXPECT_EQ above does not stop the test, so the size is asserted before the records are
    // indexed.
    ASSERT_EQ(obj.debug_records.size(), 5u);
    // Each nop is one byte: the .dline follows one of them (address 1), the .dendfn follows two
    // (address 2).
    EXPECT_EQ(obj.debug_records[2].address, 1u);
    EXPECT_EQ(obj.debug_records[3].address, 2u);
    EXPECT_EQ(obj.debug_records[3].section, 1u);
    run = assemble("\t.dline\n");
    EXPECT_NE(run.err.find("missing string"), std::string::npos);
}

// The directive adds nothing to .text, which keeps just the two nops. Its value goes to .debug as
// four bytes, high byte first: lab is at 0, so lab+1 gives 00 00 00 01, with one relocation
// because lab can still move.
TEST(DebugRecords, OptWritesItsValueIntoDebug) {
    AsmResult run = assemble("lab:\tnop\n\t.dopt\t\"o\",lab+1\n\tnop\n");
    ASSERT_EQ(run.status, 0) << run.err;
    ObjectFile obj = run.object();
    EXPECT_EQ(section_bytes(obj, ".text"), hex("a7 a7"));
    const ObjectSection* debug = section_named(obj, ".debug");
    ASSERT_NE(debug, nullptr);
    EXPECT_EQ(debug->data, hex("00 00 00 01"));
    ASSERT_EQ(debug->flow.codes.size(), 1u);
    EXPECT_EQ(debug->flow.codes[0].relocation.kind, 2);
    ASSERT_EQ(obj.debug_records.size(), 1u);
    EXPECT_EQ(obj.debug_records[0].kind, 128);
}

TEST(DebugRecords, LineDebugOfAnAssemblySource) {
    AsmResult run = assemble("\tnop\n\tswitch\t.data\n\tdc.b\t1\n\tswitch\t.text\n\tnop\n", "-x");
    ASSERT_EQ(run.status, 0) << run.err;
    ObjectFile obj = run.object();
    std::vector<std::pair<int, std::string>> want = {
        {64, "t.s"},       {32, "t.s~:1-1"}, {8, "t.s:1"},     {16, "t.s:2-2"}, {32, "t.s~:2-2"},
        {16, "t.s:4-4"},   {32, "t.s~:4-4"}, {8, "t.s:5"},     {16, "t.s:5-5"},
    };
    EXPECT_EQ(kinds_and_texts(obj), want);
    // File block (name, then the pass's line count of the previous pass) and the single 0 of -x.
    std::vector<uint8_t> debug = section_bytes(obj, ".debug");
    // Guards the end() - 4 below, which would be invalid on a shorter section.
    ASSERT_GE(debug.size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(debug.end() - 4, debug.end()), hex("00 00 00 00"));
    std::string text(debug.begin(), debug.end());
    // The explicit length 5 keeps the zero byte inside the searched string; without it the string
    // would stop after "t.s".
    EXPECT_NE(text.find(std::string("t.s\0\x8a", 5)), std::string::npos);
    // -xx with no public or referenced symbol: the symbol block is a single 0 too.
    AsmResult xx = assemble("\tnop\n\tswitch\t.data\n\tdc.b\t1\n\tswitch\t.text\n\tnop\n", "-xx");
    ASSERT_EQ(xx.status, 0) << xx.err;
    EXPECT_EQ(section_bytes(xx.object(), ".debug"), debug);
}

// Both symbols are public through xdef, so both enter the symbol block. Each search covers the
// name, its closing zero and the byte after it, which differs between the code label and the data
// word.
TEST(DebugRecords, FullDebugSymbolBlock) {
    AsmResult run = assemble("\txdef\tf,w\nf:\tnop\n\tswitch\t.data\nw:\tdc.w\t0\n", "-xx");
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<uint8_t> debug = section_bytes(run.object(), ".debug");
    std::string text(debug.begin(), debug.end());
    EXPECT_NE(text.find(std::string("f\0\x13", 3)), std::string::npos);  // size 0, public
    EXPECT_NE(text.find(std::string("w\0\x06", 3)), std::string::npos);  // sized, public
}

// The source carries its own debug directives, so -x adds neither file, block nor line records of
// its own, and .debug stays empty.
TEST(DebugRecords, CompilerDebugInformationReplacesLineRecords) {
    AsmResult run = assemble("\t.dcall\t\"c\"\n\tnop\n\t.dline\t\"3\"\n\tnop\n", "-x");
    ASSERT_EQ(run.status, 0) << run.err;
    ObjectFile obj = run.object();
    std::vector<std::pair<int, std::string>> want = {{0, "c"}, {8, "3"}};
    EXPECT_EQ(kinds_and_texts(obj), want);
    EXPECT_TRUE(section_bytes(obj, ".debug").empty());
}

// One .vtx source on the command line turns line debug off for the whole run: b.s loses its
// records as well.
TEST(DebugRecords, VtSourcesTurnLineDebugOff) {
    AsmResult run = run_vam12({{"a.vtx", "\tnop\n"}, {"b.s", "\tnop\n"}}, "-x a.vtx b.s");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.object("a.o").debug_records.empty());
    EXPECT_TRUE(run.object("b.o").debug_records.empty());
    // A directory named like that does not count.
    run = run_vam12({{"x.vt9/c.s", "\tnop\n"}}, "-x x.vt9/c.s");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(run.object("x.vt9/c.o").debug_records.empty());
}

TEST(DebugRecords, LineDebugTurnsAllPublicOff) {
    AsmResult run = assemble("lab:\tnop\n", "-x -p");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(symbol_named(run.object(), "lab") == nullptr, true);
    // The same source with -p alone does keep the record, which ties its absence above to -x.
    run = assemble("lab:\tnop\n", "-p");
    EXPECT_NE(symbol_named(run.object(), "lab"), nullptr);
}

}  // namespace
