// End-to-end links: vbind run on objects and libraries made by the builders.
#include <algorithm>

#include "tools/link/tests/link_fixture.h"

namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Two objects: main calls f in another object and loads its own data.
const char* kMain = R"(object
section .text code hilo data 16 00 00 cc 00 00 3d
reloc 1 1 4
reloc 4 1 2
section .data hilo data 12 34
xdef main 0 1
xref f
)";
const char* kF = R"(object
section .text code hilo data 3d
xdef f 0 1
)";

TEST_F(LinkTest, RelocatesSectionsAndSymbolsToTheirFinalAddresses) {
    object("a.o", kMain);
    object("b.o", kF);
    LinkRun r = link("+seg .text -b0x4000 -n text\n+seg .data -b0x1000\na.o b.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    ASSERT_TRUE(r.have_output);
    const ObjectSection* text = r.section("text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->physical_address, 0x4000u);
    // jsr f: f follows a.o's 7 bytes; ldd #.data: the .data section's address.
    std::vector<uint8_t> want = {0x16, 0x40, 0x07, 0xcc, 0x10, 0x00, 0x3d, 0x3d};
    EXPECT_EQ(text->data, want);
    EXPECT_EQ(r.symbol("f"), 0x4007);
    EXPECT_EQ(r.symbol("main"), 0x4000);
    EXPECT_TRUE(has(r.map, "f      00004007   defined in b.o section text (.text)\n"
                           "                  used in a.o\n")) << r.map;
    // The linker's line closes the ".info." text... when an input has one; none here.
    EXPECT_EQ(r.linked.modules.size(), 2u);
    EXPECT_EQ(r.linked.modules[1].name, "b.o");
    EXPECT_EQ(r.linked.modules[1].sections[0].physical_address, 0x4007u);
}

TEST_F(LinkTest, CommandLineErrors) {
    LinkRun none = run({});
    EXPECT_EQ(none.status, 1);
    LinkRun r = run({"-m", "x.map", "-v"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.messages, "missing command file")) << r.messages;
    text("l.lkf", "a.o\n");
    r = run({"l.lkf"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.messages, "#error vbind l.lkf:1 missing output file")) << r.messages;
}

TEST_F(LinkTest, UndefinedAndMultiplyDefinedSymbols) {
    object("a.o", kMain);
    LinkRun r = link("+seg .text -b0x4000\n+seg .data -b0x1000\na.o\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.messages, "#error vbind link.lkf:1 symbol f not defined (a.o )")) << r.messages;
    EXPECT_FALSE(r.have_output);
    EXPECT_TRUE(r.map.empty());

    object("b.o", kF);
    object("c.o", kF);
    r = link("+seg .text -b0x4000\n+seg .data -b0x1000\na.o\nb.o\nc.o\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.messages, "link.lkf:5 c.o: symbol f multiply defined (b.o)")) << r.messages;
}

}  // namespace
