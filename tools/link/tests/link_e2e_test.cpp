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

namespace {

TEST_F(LinkTest, FilledBankSegmentSplitsIntoOneSectionPerWindow) {
    object("a.o", R"(object
section .bank code hilo fill 256 0x3d
)");
    LinkRun r = link("+seg .bank -b0x8000 -w0x4000 -m0xC000 -f0xff\na.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    ASSERT_EQ(r.linked.sections.size(), 3u);
    const uint32_t phys[] = {0x8000, 0xC000, 0x10000};
    for (int i = 0; i < 3; ++i) {
        const ObjectSection* s = r.section(".bank", i);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->physical_address, phys[i]);
        EXPECT_EQ(s->logical_address, 0x8000u);
        ASSERT_EQ(s->data.size(), 0x4000u);
        EXPECT_EQ(s->data[0], i == 0 ? 0x3d : 0xff);
        EXPECT_EQ(s->data[0x100], 0xff);
    }
}

TEST_F(LinkTest, EndAddressedSegmentGetsLeadingFiller) {
    object("a.o", R"(object
section vec hilo fill 16 0x11
)");
    LinkRun r = link("+seg vec -e0x10000 -m0x100 -f0\na.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    const ObjectSection* s = r.section("vec");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->physical_address, 0xFF00u);
    ASSERT_EQ(s->data.size(), 0x100u);
    EXPECT_EQ(s->data[0xEF], 0x00);
    EXPECT_EQ(s->data[0xF0], 0x11);
    EXPECT_TRUE(has(r.map, "start 0000ff00 end 0000fff0 length   240         filler (0x00)\n"
                           "start 0000fff0 end 00010000 length    16 segment vec\n")) << r.map;
}

TEST_F(LinkTest, FillPatterns) {
    struct Case {
        const char* fill;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"0", {0x00, 0x00, 0x00}},
        {"0xff", {0xff, 0xff, 0xff}},
        {"0x1234", {0x12, 0x34, 0x12}},
        {"0xffff", {0xff, 0xff, 0xff}},
    };
    object("a.o", "object\nsection .text code hilo data 3d\n");
    for (const Case& c : cases) {
        LinkRun r = link(std::string("+seg .text -b0x4000 -m4 -f") + c.fill + "\na.o\n");
        ASSERT_EQ(r.status, 0) << r.messages;
        const ObjectSection* s = r.section(".text");
        ASSERT_NE(s, nullptr);
        std::vector<uint8_t> tail(s->data.begin() + 1, s->data.end());
        EXPECT_EQ(tail, c.bytes) << c.fill;
    }
    // A filled segment that is exactly full prints no filler line.
    LinkRun r = link("+seg .text -b0x4000 -m1 -f0xff\na.o\n");
    ASSERT_EQ(r.status, 0);
    EXPECT_FALSE(has(r.map, "filler")) << r.map;
}

TEST_F(LinkTest, PlacementFollowsPredecessorsAndDefaultAnchors) {
    object("a.o", R"(object
section .text code hilo data 01 02 03
section .const hilo data 04
section .bsct zpage hilo data 05 06 07 08
section .data hilo data 09
)");
    LinkRun r = link("+seg .text -b0x4000 -n text -r1\n+seg .const -a text\n+seg .bsct -b0x10\na.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    // .text padded to 4 bytes by -r1... its alignment is inherited by .const.
    EXPECT_EQ(r.section(".const")->physical_address, 0x4004u);
    EXPECT_EQ(r.section(".data")->physical_address, 0x14u);

    object("b.o", "object\nsection .rom data 01\n");
    r = link("+seg .text -b0x4000\nb.o\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.messages, "#error vbind link.lkf:1 no default placement for segment .rom")) << r.messages;
}

TEST_F(LinkTest, AlignmentMovesTheStartAndShrinksTheMaximum) {
    object("a.o", "object\nsection one data 01\nsection two data 02\n");
    LinkRun r = link("+seg one -b0x1000 -n one\n+seg two -a one -r2 -m0x10\na.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(r.section("two")->physical_address, 0x1004u);
    // The maximum shrank by 3: 0x10 - 3 leaves room for 13 bytes, checked by an overflow.
    object("b.o", "object\nsection one data 01\nsection two fill 14 0\n");
    r = link("+seg one -b0x1000 -n one\n+seg two -a one -r2 -m0x10\nb.o\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.messages, "segment two size overflow (1)") ||
                has(r.messages, "segment two size overflow")) << r.messages;
}

TEST_F(LinkTest, OverlapIsReportedAndTouchingIsNot) {
    object("a.o", "object\nsection one fill 16 1\nsection two fill 16 2\n");
    LinkRun r = link("+seg one -b0x1000\n+seg two -b0x1010\na.o\n");
    EXPECT_EQ(r.status, 0) << r.messages;
    r = link("+seg one -b0x1000\n+seg two -b0x100f\na.o\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.messages, "segments one (0x1000-0x1010) and two (0x100f-0x101f) overlap")) << r.messages;
    // Different spaces never overlap.
    r = link("+seg one -b0x1000 -s a\n+seg two -b0x1000 -s b\na.o\n");
    EXPECT_EQ(r.status, 0) << r.messages;
}

TEST_F(LinkTest, TooManySegments) {
    std::string desc = "object\n";
    for (int i = 0; i < 256; ++i) desc += "section s" + std::to_string(i) + " abs at " + std::to_string(0x1000 + i) + " data 01\n";
    // The builder refuses more than 255 sections per object: split over two objects.
    std::string a = "object\n", b = "object\n";
    for (int i = 0; i < 256; ++i)
        (i < 128 ? a : b) += "section s" + std::to_string(i) + " abs at " + std::to_string(0x1000 + i) + " data 01\n";
    object("a.o", a);
    object("b.o", b);
    LinkRun r = link("a.o b.o\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.messages, "too many segments")) << r.messages;
    EXPECT_FALSE(r.have_output);
}

TEST_F(LinkTest, SegArgumentsAndTheirMessages) {
    object("a.o", "object\nsection one data 01\nsection two data 02\n");
    LinkRun r = link("+def base=0x8000\n+seg one -b base+4\n+seg two -b 1:3\na.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(r.section("one")->physical_address, 0x8004u);
    EXPECT_EQ(r.section("two")->physical_address, 11u);
    r = link("+seg one -b nowhere+4\na.o\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.messages, "link.lkf:1 undefined symbol nowhere in argument nowhere+4")) << r.messages;
    r = link("+seg one -b 0x10*2\n+seg two -a nothing\na.o\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.messages, "bad expression (*2) in -b argument")) << r.messages;
    EXPECT_TRUE(has(r.messages, "named segment nothing not defined")) << r.messages;
}

TEST_F(LinkTest, DirectiveErrors) {
    struct Case {
        const char* commands;
        const char* message;
    } cases[] = {
        {"+bad\n", "link.lkf:1 unknown directive +bad"},
        {"+seg .text -b1 -e2\n", "-b and -e are exclusive"},
        {"+seg .text -x\n", "-x needs -m"},
        {"+seg .text -a x -b1\n", "-a not allowed with -b, -e or -o"},
        {"+seg .text -c -ck\n", "-c not allowed with -ck"},
        {"+seg .text -n t -a t\n", "-a and -n are identical"},
        {"+seg .text -iq\n", "invalid -i option"},
        {"+def x\n", "missing '=' in +def x"},
        {"+def x=1\n+def x=2\n", "link.lkf:2 +def symbol x multiply defined"},
        {"+def a=b\n+def b=a\n", "recursive definition in +def b=a"},
        {"+def x=12z\n", "bad number in +def x=12z"},
        {"+def x=@\n", "bad section name in +def x=@"},
        {"+def x=start(ram)y\n", "bad syntax in +def x=start(ram)y"},
        {"+spc .data\n", "missing '=' in +spc .data"},
        {"+spc .data=x\n", "bad number in +spc .data=x"},
        {"+spc .data=@ \n", "missing section name in +spc"},
        {"+grp g\n", "missing '=' in +grp g"},
        {"+grp g=a\n+grp h=a\n", "group member a in conflict"},
        {"+grp g=-z\n", "group member z not found"},
        {"+grp g=a\n+grp a=b\n", "group section a already member"},
        {"+inc missing.lkf\n", "can't open file missing.lkf"},
        {"@0\n", "invalid @ argument"},
        {"@3\n", "invalid @ argument"},
        {"+def\n", "incomplete +def directive"},
        {"+seg\n", "incomplete +seg directive"},
        {"missing.o\n", "can't open file missing.o"},
        {"\\missing.o\n", "can't open file \\missing.o"},
    };
    for (const Case& c : cases) {
        LinkRun r = link(c.commands, {}, {"x.o", "y.o"});
        EXPECT_EQ(r.status, 1) << c.commands;
        EXPECT_TRUE(has(r.messages, c.message)) << c.commands << "\n" << r.messages;
        EXPECT_FALSE(r.have_output) << c.commands;
    }
}

TEST_F(LinkTest, OperandsIncludesAndGroups) {
    object("a.o", "object\nsection .text code hilo data 01\nsection fast code hilo data 02\nxdef a 0 1\n");
    object("b.o", "object\nsection .text code hilo data 03\nsection slow code hilo data 04\n");
    text("inner.lkf", "+seg .text -b0x4000\r\n+grp .text=fast,slow,-slow\r\n");
    LinkRun r = link("+seg slow -b0x5000\n+inc inner.lkf\n@2\n@1\n", {}, {"b.o", "a.o"});
    ASSERT_EQ(r.status, 0) << r.messages;
    std::vector<uint8_t> want = {0x01, 0x02, 0x03};
    EXPECT_EQ(r.section(".text")->data, want);
    EXPECT_EQ(r.linked.modules[1].name, "b.o");
}

TEST_F(LinkTest, SecondSegDirectiveReusesAnUnusedSegmentAndClosesAUsedOne) {
    object("a.o", "object\nsection .text code hilo data 01\n");
    object("b.o", "object\nsection .text code hilo data 02\n");
    LinkRun r = link("+seg .text\n+seg .text -b0x1000\na.o\n+seg .text -b0x4000\nb.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    ASSERT_NE(r.section(".text", 1), nullptr);
    EXPECT_EQ(r.section(".text", 0)->physical_address, 0x1000u);
    EXPECT_EQ(r.section(".text", 1)->physical_address, 0x4000u);
    EXPECT_EQ(r.section(".text", 1)->data, std::vector<uint8_t>{0x02});
}

TEST_F(LinkTest, DefForms) {
    object("a.o", R"(object
section .text code hilo data 00 00 00 00 00 00 00 00 00 00
reloc 0 1 3
reloc 2 1 4
reloc 4 1 5
reloc 6 1 6
reloc 8 1 7
section .data hilo fill 32 0
xref e
xref pe
xref sz
xref n
xref al
)");
    LinkRun r = link("+seg .text -b0x4000\n+seg .data -b0x2000 -o0x800 -n ram\n"
                     "+def e=end(ram)\n+def pe=pend(ram)\n+def sz=size(ram)\n+def n=0x1234\n+def al=n\na.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    std::vector<uint8_t> want = {0x08, 0x20, 0x20, 0x20, 0x00, 0x20, 0x12, 0x34, 0x12, 0x34};  // end, pend, size, n, alias
    EXPECT_EQ(r.section(".text")->data, want);
}

TEST_F(LinkTest, PrivateSymbolsStayInTheirGroup) {
    object("def.o", "object\nsection .text code hilo data 3d\nxdef x 0 1\n");
    object("use.o", "object\nsection .text code hilo data 00 00\nreloc 0 1 2\nxref x\n");
    object("other.o", "object\nsection .text code hilo data 3d 3d\nxdef x 1 1\n");
    LinkRun r = link("+seg .text -b0x4000\n+new\n+pri\ndef.o\nuse.o\n+new\nother.o\n+pub\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    // use.o sees the private x of its group (0x4000), not other.o's.
    std::vector<uint8_t> code = r.section(".text")->data;
    EXPECT_EQ(code[1], 0x40);
    EXPECT_EQ(code[2], 0x00);
}

TEST_F(LinkTest, WeakAndStrongDefinitions) {
    object("weak.o", "object\nsection .text code hilo data 01\nsymbol s 0 section 1 defined public weak\n");
    object("strong.o", "object\nsection .text code hilo data 02\nxdef s 0 1\n");
    LinkRun r = link("+seg .text -b0x4000\nweak.o\nstrong.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(r.symbol("s"), 0x4001);
    r = link("+seg .text -b0x4000\nstrong.o\nweak.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(r.symbol("s"), 0x4000);
}

}  // namespace
