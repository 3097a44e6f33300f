// Sections, their entries in the object and the relocation flows.
#include <gtest/gtest.h>

#include "tools/asm/tests/asm/asm_test_util.h"

namespace {

// Keeps the order of the object and repeated names, so callers can check both.
std::vector<std::string> section_names(const ObjectFile& obj) {
    std::vector<std::string> names;
    for (const ObjectSection& s : obj.sections) names.push_back(s.name);
    return names;
}

TEST(Sections, EmptySourceHasOnlyInfo) {
    AsmResult run = assemble("");
    ASSERT_EQ(run.status, 0) << run.err;
    ObjectFile obj = run.object();
    EXPECT_EQ(section_names(obj), std::vector<std::string>{".info."});
    EXPECT_EQ(obj.header.symbol_count, 0u);
    EXPECT_EQ(obj.header.debug_count, 0u);
    const SectionEntry& e = obj.sections[0].entry;
    // With no symbols and no debug entries, the symbol table starts right where the flow of the
    // sole section ends, and the debug table starts at the same offset.
    EXPECT_EQ(obj.header.symbol_offset, e.flow_offset + e.flow_size);
    EXPECT_EQ(obj.header.debug_offset, obj.header.symbol_offset);
    std::vector<std::string> lines = info_section_lines(obj.sections[0].data);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string("> t.o: ") + kFixedDate);
    EXPECT_EQ(lines[1], "vam12 V4.7.8:");
    // -si drops the section altogether.
    run = assemble("", "-si");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.object().sections.empty());
}

// A .info with a string adds its own line between the object line and the option line, while the
// bare .info adds none, hence three lines. Values joined to their option on the command line are
// listed apart: -dXX=3 becomes "-d XX=3" and -nx becomes "-n x".
TEST(Sections, InfoLineListsOptionsAndDirectives) {
    AsmResult run = assemble("\t.info\t\"first\"\n\t.info\n", "-a -b -dXX=3 -nx -pl -xp -xx");
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> lines = info_section_lines(section_bytes(run.object(), ".info."));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "first");
    EXPECT_EQ(lines[2], "vam12 V4.7.8: -a -b -d XX=3 -n x -pl -xp -xx");
}

TEST(Sections, BssReservesWithoutData) {
    AsmResult run = assemble("\tswitch\t.bss\n\tds.b\t100\n\tswitch\t.ubsct\nz:\tds\t10\n");
    ASSERT_EQ(run.status, 0) << run.err;
    ObjectFile obj = run.object();
    const ObjectSection* bss = section_named(obj, ".bss");
    ASSERT_NE(bss, nullptr);
    // An offset of 0 marks that nothing is stored in the file, while data_size still carries the
    // 100 bytes to reserve.
    EXPECT_EQ(bss->entry.data_offset, 0u);
    EXPECT_EQ(bss->entry.data_size, 100u);
    EXPECT_EQ(bss->entry.flow_offset, 0u);
    EXPECT_EQ(bss->entry.flow_size, 0u);
    EXPECT_EQ(bss->attributes, 0x03);
    const ObjectSection* ubsct = section_named(obj, ".ubsct");
    ASSERT_NE(ubsct, nullptr);
    EXPECT_EQ(ubsct->reserved_size, 10u);
}

// Skips count from the start of the previous relocated word, not from its end: the word at 0 is
// followed by a skip of 100 to the word at 100. The next distance, 20000, does not fit one skip
// and is split into 16383 + 3617. The word at 0 needs no skip before it.
TEST(Sections, SkipCodesAndWordRelocationInHiloSection) {
    // Relocated words at 0, 100 (after 98 more bytes) and 20100.
    AsmResult run = assemble("la:\tdc.w\tla\n\tds.b\t98\n\tdc.w\tla\n\tds.b\t19998\n\tdc.w\tla+1\n");
    ASSERT_EQ(run.status, 0) << run.err;
    ObjectFile obj = run.object();
    const ObjectSection* text = section_named(obj, ".text");
    ASSERT_NE(text, nullptr);
    std::vector<std::vector<int>> codes;  // skip: {distance, long}, reloc: {kind, index}
    // Adding 100 to the kind makes the relocations stand out in a failure message; 101 in the
    // expected list is kind 1.
    for (const FlowCode& c : text->flow.codes)
        codes.push_back(c.is_skip ? std::vector<int>{c.distance, c.long_skip}
                                  : std::vector<int>{100 + c.relocation.kind, c.relocation.index});
    std::vector<std::vector<int>> want = {{101, 1}, {100, 1}, {101, 1}, {16383, 1}, {3617, 1}, {101, 1}};
    EXPECT_EQ(codes, want);
    // The addend is kept in the section data, high byte first: la is 0, so la+1 is stored as 00
    // 01.
    EXPECT_EQ(text->data[20100], 0x00);
    EXPECT_EQ(text->data[20101], 0x01);
}

// References 300 external symbols from .text, so some relocations carry an index above 255, which
// one byte cannot hold and which must use the wide form.
TEST(Sections, WideSymbolIndex) {
    std::string source;
    for (int i = 0; i < 300; ++i) source += "\txref\ts" + std::to_string(i) + "\n\tdc.w\ts" + std::to_string(i) + "\n";
    AsmResult run = assemble(source);
    ASSERT_EQ(run.status, 0) << run.err;
    ObjectFile obj = run.object();
    const ObjectSection* text = section_named(obj, ".text");
    ASSERT_NE(text, nullptr);
    int wide = 0;
    for (const FlowCode& c : text->flow.codes)
        if (!c.is_skip && c.relocation.index > 255) {
            EXPECT_TRUE(c.relocation.wide_index);
            ++wide;
        }
    // Guards against a loop that checked nothing because no index passed 255.
    EXPECT_GT(wide, 0);
}

// The new attribute opens a second section although the label s is already in use, so the bytes
// stay apart and the name appears twice in source order. The unused .text gets no entry.
TEST(Sections, NewSectionsOfOneName) {
    AsmResult run = assemble("s:\tsection\tnew\n\tdc.b\t1\ns:\tsection\tnew\n\tdc.b\t2\n");
    ASSERT_EQ(run.status, 0) << run.err;
    ObjectFile obj = run.object();
    std::vector<std::string> want = {".info.", "s", "s"};
    EXPECT_EQ(section_names(obj), want);
    EXPECT_EQ(obj.sections[1].data, hex("01"));
    EXPECT_EQ(obj.sections[2].data, hex("02"));
}

// The 290 sections named n are brought down to half that number, 145, instead of the source
// failing. Just the count of n is checked here, not which bytes end up together.
TEST(Sections, RegroupingWhenTooManyNewSections) {
    std::string source;
    for (int i = 0; i < 3; ++i) source += "x" + std::to_string(i) + ":\tsection\n\tdc.b\t1\n";
    for (int i = 0; i < 290; ++i) source += "n:\tsection\tnew\n\tdc.b\t2\n";
    AsmResult run = assemble(source);
    ASSERT_EQ(run.status, 0) << run.err;
    int n = 0;
    for (const ObjectSection& s : run.object().sections) n += s.name == "n";
    EXPECT_EQ(n, 145);
}

// Covers attributes taken from a predefined section (c, e), given one by one (d) and left out (f).
// Without attributes, f comes out with the same 0x82 as c, which takes them from .text.
TEST(Sections, AttributesAndNames) {
    AsmResult run = assemble(
        "c:\tsection\t.text\n\tnop\n"
        "d:\tsection\tbss,+zpage,even\n\tds\t1\n"
        "e:\tsection\t.data,-hilo,long\n\tdc.w\t$1234\n"
        "f:\tsection\n\tnop\n");
    ASSERT_EQ(run.status, 0) << run.err;
    ObjectFile obj = run.object();
    ASSERT_NE(section_named(obj, "c"), nullptr);
    EXPECT_EQ(section_named(obj, "c")->attributes, 0x82);
    EXPECT_EQ(section_named(obj, "d")->attributes, 0x0F);
    EXPECT_EQ(section_named(obj, "d")->reserved_size, 2u);  // padded to even
    EXPECT_EQ(section_named(obj, "e")->attributes, 0x40);
    EXPECT_EQ(section_named(obj, "e")->data, hex("34 12"));  // low byte first without hilo
    EXPECT_EQ(section_named(obj, "f")->attributes, 0x82);
}

// The fault is on the first line in these sources, so the loop can put "t.s:1" and a tab before
// each message. The newline after it makes the match cover the message to its end. A section
// number, as in "section 3", is a syntax error here but accepted under -m in the test for the old
// syntax.
TEST(Sections, Errors) {
    const std::pair<const char*, const char*> cases[] = {
        {"abcdefghijklmnop:\tsection\n", "section name abcdefghijklmnop too long"},
        {"s:\tsection\tweird\n", "unknown attribute weird"},
        {"\tsection\tbss\n", "missing label"},
        {"1s:\tsection\n", "bad symbol name: 1s"},
        {"s:\tsection\t3\n", "syntax error"},
        {"\tswitch\tnone\n", "symbol none not defined"},
        {"\tswitch\n", "missing label"},
        {"\trestore\n", "missing save directive"},
    };
    for (const auto& [source, message] : cases) {
        AsmResult run = assemble(source);
        EXPECT_EQ(run.status, 1) << source;
        EXPECT_NE(run.err.find(std::string("t.s:1\t") + message + "\n"), std::string::npos) << source << run.err;
    }
}

// Under -m the labelled "section 3" ties number 3 to s. The later line without a label goes back
// to s by that number, so 1 and 3 land together while 2 goes to .data. Using a number before it is
// tied to a name, or tying it twice, gives an error.
TEST(Sections, OldSyntaxSectionNumbers) {
    AsmResult run = assemble("s\tsection\t3\n\tdc.b\t1\n\tswitch\t.data\n\tdc.b\t2\n\tsection\t3\n\tdc.b\t3\n", "-m");
    ASSERT_EQ(run.status, 0) << run.err;
    ObjectFile obj = run.object();
    EXPECT_EQ(section_bytes(obj, "s"), hex("01 03"));
    EXPECT_EQ(section_named(obj, "s")->attributes, 0x82);
    run = assemble("\tsection\t4\n", "-m");
    EXPECT_NE(run.err.find("section number not assigned"), std::string::npos) << run.err;
    run = assemble("s\tsection\t3\nt\tsection\t3\n", "-m");
    EXPECT_NE(run.err.find("section number already assigned"), std::string::npos) << run.err;
}

// After restore the second nop follows the first in .text, giving a7 a7. The offset block counts
// from 0 and emits no bytes, so f0, f1 and f2 are the plain numbers 0, 2 and 4. The ldaa after it
// goes to .text again without a switch: a6 04 is the load at offset 4 from x, and the dc.b then
// adds 00 02 04.
TEST(Sections, SaveRestoreAndOffset) {
    AsmResult run = assemble(
        "\tnop\n\tsave\n\tswitch\t.data\n\tdc.b\t7\n\trestore\n\tnop\n"
        "\toffset\t0\nf0:\tds.w\t1\nf1:\tds.w\t1\nf2:\tds.w\t1\n\tldaa\tf2,x\n"
        "\tdc.b\tf0,f1,f2\n");
    ASSERT_EQ(run.status, 0) << run.err;
    ObjectFile obj = run.object();
    EXPECT_EQ(section_bytes(obj, ".text"), hex("a7 a7 a6 04 00 02 04"));
    EXPECT_EQ(section_bytes(obj, ".data"), hex("07"));
}

}  // namespace
