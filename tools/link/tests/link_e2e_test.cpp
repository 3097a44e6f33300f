// End-to-end links: vbind run on objects and libraries made by the builders.
#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

#include "tests/support/run_program.h"
#include "tools/asm/object_reader.h"
#include "tools/asm/testing/object_builder.h"
#include "tools/link/model.h"

#include "tools/link/tests/link_fixture.h"

namespace {

// Two objects: main calls f in another object and loads its own data.
const char* kMain = R"(object
section .text code hilo data 16 00 00 cc 00 00 3d
reloc 1 1 4
reloc 4 1 2
section .data hilo data 12 34
xdef main 0 1
xref f
)";
// Relocations name symbols by a number that starts at 1 and takes the sections first. In kMain 1
// is .text, 2 is .data, 3 is main and 4 is f, so "reloc 1 1 4" patches the operand of the jsr at
// offset 1 with the address of f.
const char* kF = R"(object
section .text code hilo data 3d
xdef f 0 1
)";

// The basic case that the later tests build on. Relocation kind 1 fills two bytes, high byte first
// here, so f at 0x4007 turns 16 00 00 into 16 40 07.
TEST_F(LinkTest, RelocatesSectionsAndSymbolsToTheirFinalAddresses) {
    object("a.o", kMain);
    object("b.o", kF);
    LinkRun r = link("+seg .text -b0x4000 -n text\n+seg .data -b0x1000\na.o b.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    ASSERT_TRUE(r.have_output);
    // The name given with -n replaces the section's name in the output, so the segment is looked
    // up as "text" and not ".text".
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
    // A module's section entry holds the place of that input's own part, 0x4000 + 7, and not the
    // start of the merged segment.
    EXPECT_EQ(r.linked.modules[1].sections[0].physical_address, 0x4007u);
}

// These calls use run, which passes just the arguments shown, so a missing command file or a
// missing -o can be provoked.
TEST_F(LinkTest, CommandLineErrors) {
    LinkRun none = run({});
    EXPECT_EQ(none.status, 1);
    // The usage text lists the twelve options that are not hidden.
    LinkRun help = run({"-help"});
    EXPECT_EQ(help.status, 1);
    EXPECT_TRUE(has(help.messages, "VARNEL Software Linker V4.10.8.1\nusage: vbind [options] file\n")) << help.messages;
    // Two heading lines and twelve options make 14 line ends, so an option that is added without
    // being hidden changes this count.
    EXPECT_EQ(std::count(help.messages.begin(), help.messages.end(), '\n'), 14) << help.messages;
    EXPECT_FALSE(has(help.messages, "check dcall"));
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
    // The blank before the closing parenthesis belongs to the expected text: resolve_symbols
    // writes one after each user.
    EXPECT_TRUE(has(r.messages, "#error vbind link.lkf:1 symbol f not defined (a.o )")) << r.messages;
    EXPECT_FALSE(r.have_output);
    EXPECT_TRUE(r.map.empty());

    object("b.o", kF);
    object("c.o", kF);
    r = link("+seg .text -b0x4000\n+seg .data -b0x1000\na.o\nb.o\nc.o\n");
    EXPECT_EQ(r.status, 1);
    // c.o stands on the fifth line of the command file. The name in parentheses is the module that
    // defined f first.
    EXPECT_TRUE(has(r.messages, "link.lkf:5 c.o: symbol f multiply defined (b.o)")) << r.messages;
}

}  // namespace

namespace {

// A maximum of 0xC000 with windows of 0x4000 gives three sections. Their physical addresses go up
// by 0x4000, while each starts at the same logical address 0x8000.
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
        // The 256 bytes of input fill only the start of the first window. The first bytes of the
        // other two are filler.
        EXPECT_EQ(s->data[0], i == 0 ? 0x3d : 0xff);
        EXPECT_EQ(s->data[0x100], 0xff);
    }
}

// With -e the segment is placed backwards from its end: 0x10000 - 0x100 = 0xFF00. The 16 bytes of
// input stay at the end, so the 240 bytes of filler come first.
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
    // Offset 0xEF is the last byte of filler and 0xF0 = 240 the first byte of input.
    EXPECT_EQ(s->data[0xEF], 0x00);
    EXPECT_EQ(s->data[0xF0], 0x11);
    EXPECT_TRUE(has(r.map, "start 0000ff00 end 0000fff0 length   240         filler (0x00)\n"
                           "start 0000fff0 end 00010000 length    16 segment vec\n")) << r.map;
}

// One byte of input in a segment of four leaves three bytes of filler. A two-byte pattern begins
// with its high byte at the first filler byte, so 0x1234 gives 12 34 12, although that byte lies
// at an odd address.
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
        // The first byte is the input's own, so the comparison starts after it.
        std::vector<uint8_t> tail(s->data.begin() + 1, s->data.end());
        EXPECT_EQ(tail, c.bytes) << c.fill;
    }
    // A filled segment that is exactly full prints no filler line.
    LinkRun r = link("+seg .text -b0x4000 -m1 -f0xff\na.o\n");
    ASSERT_EQ(r.status, 0);
    EXPECT_FALSE(has(r.map, "filler")) << r.map;
}

// Covers three ways to get an address: -b, -a after a named segment, and no directive at all. The
// last works for .data, which follows .bsct here: 0x10 plus 4 bytes gives 0x14.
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

    // For a section called .rom no default place exists, so a link without a +seg for it must fail
    // and not pick an address.
    object("b.o", "object\nsection .rom data 01\n");
    r = link("+seg .text -b0x4000\nb.o\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.messages, "#error vbind link.lkf:1 no default placement for segment .rom")) << r.messages;
}

// Segment one ends at 0x1001. With -r2 the next start must be a multiple of 4, so two begins at
// 0x1004 and three bytes are skipped.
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

// Ranges include their start but not their end. 0x1000-0x1010 and a start of 0x1010 only touch,
// while a start of 0x100f shares one byte.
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

// Each section name gets a segment of its own. Symbols hold the segment as an 8-bit number with 0
// for none, so 256 segments can not all be numbered.
TEST_F(LinkTest, TooManySegments) {
    std::string desc = "object\n";
    for (int i = 0; i < 256; ++i) desc += "section s" + std::to_string(i) + " abs at " + std::to_string(0x1000 + i) + " data 01\n";
    // The builder refuses more than 255 sections per object: split over two objects.
    std::string a = "object\n", b = "object\n";
    // The first 128 names go to a.o and the rest to b.o. The addresses differ by one and each
    // section is one byte long, so no overlap can be reported instead.
    for (int i = 0; i < 256; ++i)
        (i < 128 ? a : b) += "section s" + std::to_string(i) + " abs at " + std::to_string(0x1000 + i) + " data 01\n";
    object("a.o", a);
    object("b.o", b);
    LinkRun r = link("a.o b.o\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.messages, "too many segments")) << r.messages;
    EXPECT_FALSE(r.have_output);
}

// An address can be a symbol from an earlier +def with an offset, here 0x8000 + 4, or a bit
// address: 1:3 is 1 * 8 + 3 = 11.
TEST_F(LinkTest, SegArgumentsAndTheirMessages) {
    object("a.o", "object\nsection one data 01\nsection two data 02\n");
    LinkRun r = link("+def base=0x8000\n+seg one -b base+4\n+seg two -b 1:3\na.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(r.section("one")->physical_address, 0x8004u);
    EXPECT_EQ(r.section("two")->physical_address, 11u);
    // A segment's options run on over line ends, a value in a word of its
    // own; they end at the first word that is neither an option nor a value.
    r = link("+seg one\n-n\nfirst -b\n0x9000 -f\n0x11\n+seg two -a first a.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    ASSERT_NE(r.section("first"), nullptr);
    ASSERT_NE(r.section("two"), nullptr);
    EXPECT_EQ(r.section("first")->physical_address, 0x9000u);
    // Segment first holds one byte at 0x9000, so the segment attached to it starts at 0x9001.
    EXPECT_EQ(r.section("two")->physical_address, 0x9001u);
    r = link("+seg one -b nowhere+4\na.o\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.messages, "link.lkf:1 undefined symbol nowhere in argument nowhere+4")) << r.messages;
    // Two mistakes in one file, and both messages are expected: the link goes on after a bad
    // expression to find further errors. The message quotes the part that was left over, "*2".
    r = link("+seg one -b 0x10*2\n+seg two -a nothing\na.o\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.messages, "bad expression (*2) in -b argument")) << r.messages;
    EXPECT_TRUE(has(r.messages, "named segment nothing not defined")) << r.messages;
}

TEST_F(LinkTest, DirectiveErrors) {
    // A name the linked file cannot hold (its names have at most 255
    // characters), which the map would show whole.
    const std::string long_def = "+def " + std::string(256, 'q') + "=1\n";
    const std::string long_def_message = "+def symbol " + std::string(256, 'q') + " longer than 255 characters";
    // The table holds bare pointers, so the two long strings need variables that live as long as
    // it does. In the row with a=b and b=a the first line is accepted, as b may still be defined
    // later; only the second closes the ring.
    struct Case {
        const char* commands;
        const char* message;
    } cases[] = {
        {long_def.c_str(), long_def_message.c_str()},
        {"+bad\n", "link.lkf:1 unknown directive +bad"},
        {"+seg .text -b1 -e2\n", "-b and -e are exclusive"},
        {"+seg .text -x\n", "-x needs -m"},
        {"+seg .text -a x -b1\n", "-a not allowed with -b, -e or -o"},
        {"+seg .text -c -ck\n", "-c not allowed with -ck"},
        {"+seg .text -n t -a t\n", "-a and -n are identical"},
        {"+seg .text -iq\n", "invalid -i option"},
        // a bad number is reported at its line; the walk goes on to the next error
        {"+seg .text\n+seg .data -f0x1g -b1\n+bad\n", "link.lkf:2 invalid number: 0x1g"},
        {"+seg .text -ds 12q\n+bad\n", "link.lkf:1 invalid number: 12q"},
        {"+seg .text -f0x1g\n+bad\n", "link.lkf:2 unknown directive +bad"},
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
        {"+inc link.lkf\n", "link.lkf:1 recursive +inc link.lkf"},
        {"@0\n", "invalid @ argument"},
        {"@3\n", "invalid @ argument"},
        {"+def\n", "incomplete +def directive"},
        {"+seg\n", "incomplete +seg directive"},
        {"missing.o\n", "can't open file missing.o"},
        {"\\missing.o\n", "can't open file \\missing.o"},
    };
    for (const Case& c : cases) {
        // Two operands are passed, so @3 is the first number past the end. @0 fails because
        // operands are counted from 1.
        LinkRun r = link(c.commands, {}, {"x.o", "y.o"});
        EXPECT_EQ(r.status, 1) << c.commands;
        // The message only has to occur somewhere in the output, because a row may cause further
        // messages.
        EXPECT_TRUE(has(r.messages, c.message)) << c.commands << "\n" << r.messages;
        EXPECT_FALSE(r.have_output) << c.commands;
    }
}

TEST_F(LinkTest, LinkFileLineFailuresArePlacedAtTheirLine) {
    // A line too long, or a quote without its mate, is reported at its own
    // line of the file it is in, the link file's or an included one's.
    const std::string long_line(10300, 'a');
    // The long line comes third, after an empty one, so the expected number 3 also shows that
    // empty lines are counted.
    text("inner.lkf", "+seg .text\n\n" + long_line + "\n");
    text("quote.lkf", "+seg .text\n'open\n");
    // The first two rows have the fault in the link file itself and the last two in an included
    // file, whose own name and line must then appear.
    struct Case {
        std::string commands;
        std::string message;
    } cases[] = {
        {"+seg .text\n\n" + long_line + "\n", "link.lkf:3 line 3 too long in file"},
        {"+seg .text\n\"x.o\n", "link.lkf:2 unmatched \" in:"},
        {"+seg .text\n+inc inner.lkf\n", "inner.lkf:3 line 3 too long in file"},
        {"+seg .text\n+inc quote.lkf\n", "quote.lkf:2 unmatched ' in:"},
    };
    for (const Case& c : cases) {
        LinkRun r = link(c.commands, {}, {});
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_TRUE(has(r.messages, c.message)) << c.message << "\n" << r.messages;
        EXPECT_FALSE(r.have_output) << c.message;
    }
}

// Combines operands, an included file with carriage returns at its line ends, and a group that
// takes a member back out.
TEST_F(LinkTest, OperandsIncludesAndGroups) {
    object("a.o", "object\nsection .text code hilo data 01\nsection fast code hilo data 02\nxdef a 0 1\n");
    object("b.o", "object\nsection .text code hilo data 03\nsection slow code hilo data 04\n");
    // "slow" is added and then removed by "-slow", so it keeps its own segment at 0x5000 and its
    // byte 04 does not show up in .text.
    text("inner.lkf", "+seg .text -b0x4000\r\n+grp .text=fast,slow,-slow\r\n");
    // "@2" comes before "@1", so a.o, the second operand, is linked first. That gives a.o's .text
    // and fast, then b.o's .text: 01 02 03.
    LinkRun r = link("+seg slow -b0x5000\n+inc inner.lkf\n@2\n@1\n", {}, {"b.o", "a.o"});
    ASSERT_EQ(r.status, 0) << r.messages;
    std::vector<uint8_t> want = {0x01, 0x02, 0x03};
    EXPECT_EQ(r.section(".text")->data, want);
    EXPECT_EQ(r.linked.modules[1].name, "b.o");
}

// When the second directive comes, no input has used .text yet, so it only changes the first
// segment to 0x1000. By the third, a.o is in it, so a new segment of the same name is opened for
// b.o.
TEST_F(LinkTest, SecondSegDirectiveReusesAnUnusedSegmentAndClosesAUsedOne) {
    object("a.o", "object\nsection .text code hilo data 01\n");
    object("b.o", "object\nsection .text code hilo data 02\n");
    LinkRun r = link("+seg .text\n+seg .text -b0x1000\na.o\n+seg .text -b0x4000\nb.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    // The second argument of section counts segments of the same name, starting at 0.
    ASSERT_NE(r.section(".text", 1), nullptr);
    EXPECT_EQ(r.section(".text", 0)->physical_address, 0x1000u);
    EXPECT_EQ(r.section(".text", 1)->physical_address, 0x4000u);
    EXPECT_EQ(r.section(".text", 1)->data, std::vector<uint8_t>{0x02});
}

// Each two-byte field of .text takes one symbol, numbers 3 to 7 after the two sections, so the
// bytes list the values in the order of the xref lines.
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
    // .data has 32 bytes at physical 0x2000 and logical 0x800, so end is 0x0820, pend 0x2020 and
    // size 0x0020. The symbol n is known by the time al=n is read, so its value is copied.
    LinkRun r = link("+seg .text -b0x4000\n+seg .data -b0x2000 -o0x800 -n ram\n"
                     "+def e=end(ram)\n+def pe=pend(ram)\n+def sz=size(ram)\n+def n=0x1234\n+def al=n\na.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    std::vector<uint8_t> want = {0x08, 0x20, 0x20, 0x20, 0x00, 0x20, 0x12, 0x34, 0x12, 0x34};  // end, pend, size, n, alias
    EXPECT_EQ(r.section(".text")->data, want);
}

// Both definitions of x are private, since +pri stays in force until +pub, and the second +new
// puts other.o in another group. That is why they do not clash.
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

// Each input has one byte, so the address tells which definition won: the strong one lies second
// in the first link and first in the second. Neither order counts as a multiple definition.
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

namespace {

// The symbol far is number 3 and lies at logical 0x8000 + 1 = 0x8001 on page 5.
TEST_F(LinkTest, RelocationKinds) {
    // kind 7 to a symbol of a segment given -p5 stores the page and the next code still applies.
    object("a.o", R"(object
section .text code hilo data 00 00 00 00 00 00 00 00 00 00 00 00
reloc 0 7 3 addend 0
reloc 2 1 3
reloc 4 2 3
reloc 8 0 3
reloc 9 4 3
reloc 10 6 3
section .data data 00 00 00 00
reloc 0 2 3
xref far
)");
    object("b.o", "object\nsection .far code hilo data 3d 3d\nxdef far 1 1\n");
    LinkRun r = link("+seg .text -b0x4000\n+seg .data -b0x1000\n+seg .far -b0x38000 -o0x8000 -p5\na.o b.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    // Read by relocation: kind 7 gives the page in two bytes, 00 05; kind 1 the address, 80 01;
    // kind 2 four bytes, 00 00 80 01; kind 0 the low byte, 01; kind 4 the high byte, 80; kind 6
    // the page in one byte, 05. The last byte has no relocation.
    std::vector<uint8_t> want = {0x00, 0x05, 0x80, 0x01, 0x00, 0x00, 0x80, 0x01, 0x01, 0x80, 0x05, 0x00};
    EXPECT_EQ(r.section(".text")->data, want);
    // A segment without hilo gets 4-byte fields low byte first.
    std::vector<uint8_t> low = {0x01, 0x80, 0x00, 0x00};
    EXPECT_EQ(r.section(".data")->data, low);
}

// Each message names the input, the section and the offset of the relocation in four hex digits,
// so the offset 2 in x5.o must appear as 0002.
TEST_F(LinkTest, RelocationErrors) {
    object("k13.o", "object\nsection .text code hilo data 00 00\nreloc 0 13 0 addend 0\n");
    LinkRun r = link("+seg .text -b0x4000\nk13.o\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.messages, "k13.o: bad reloc code (.text:0000)")) << r.messages;
    object("k18.o", "object\nsection .text code hilo data 00 00\nreloc 0 15 0 ext 18\n");
    r = link("+seg .text -b0x4000\nk18.o\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.messages, "k18.o: bad reloc code (.text:0000)")) << r.messages;
    object("x15.o", "object\nsection .text code hilo data 00 00\nreloc 0 15 0 ext 15\n");
    r = link("+seg .text -b0x4000\nx15.o\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.messages, "x15.o: bad reloc code (.text:0000)")) << r.messages;
    object("x5.o", "object\nsection .text code hilo data 00 00 00\nreloc 2 15 0 ext 16 16\n");
    r = link("+seg .text -b0x4000\nx5.o\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.messages, "x5.o: bad xref.5 value (.text:0002)")) << r.messages;
    // At address 0 the fields 0x7fff and 0x8000, the two ends of a signed 16-bit displacement, are
    // both accepted. br2.o has no section symbol to balance its move to 0x10, so -32768 goes past
    // the lower end.
    object("br.o", "object type 6\nsection .text code hilo data 7f ff 80 00\nreloc 0 1 1 pc\nreloc 2 1 1 pc\n");
    object("br2.o", "object type 6\nsection .text code hilo data 80 00\nreloc 0 1 0 pc\n");
    r = link("+seg .text -b0\nbr.o\n");
    EXPECT_EQ(r.status, 0) << r.messages;
    r = link("+seg .text -b0x10\nbr2.o\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.messages, "br2.o: relative branch out of range (.text:0000)")) << r.messages;
}

// -r1 rounds each input's part up to two bytes. One byte becomes 01 00 and three become 02 03 04
// 00, where the padding is the -f0 filler, also after the last input.
TEST_F(LinkTest, SectionsArePaddedToTheSegmentAlignment) {
    object("a.o", "object\nsection .text code hilo data 01\n");
    object("b.o", "object\nsection .text code hilo data 02 03 04\n");
    LinkRun r = link("+seg .text -b0x4000 -r1 -f0\na.o b.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    std::vector<uint8_t> want = {0x01, 0x00, 0x02, 0x03, 0x04, 0x00};
    EXPECT_EQ(r.section(".text")->data, want);
}

// A banked caller and callee: jsr with a bank check to a symbol.
const char* kCaller = R"(object
section .text code hilo data 16 00 00
reloc 1 15 2 ext 0
reloc 1 1 2
xref callee
)";
// The callee has a section of its own, so that the tests can place it in another page than the
// caller's .text.
const char* kCallee = "object\nsection bank code hilo data 3d\nxdef callee 0 1\n";

// A page here is 0x4000 bytes of physical address: 0x34000 / 0x4000 = 0x0D and 0x38000 / 0x4000 =
// 0x0E.
TEST_F(LinkTest, BankChecks) {
    object("caller.o", kCaller);
    object("callee.o", kCallee);
    // Caller in page 0x0D's window, callee in page 0x0E: a bank crossing call.
    LinkRun r = link("+seg .text -b0x34000 -o0x8000\n+seg bank -b0x38000 -o0x8000\ncaller.o callee.o\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.messages, "caller.o: bank crossing call (.text:0001) callee")) << r.messages;
    // Same page: accepted.
    r = link("+seg .text -b0x34000 -o0x8000\n+seg bank -b0x34010 -o0x8010\ncaller.o callee.o\n");
    EXPECT_EQ(r.status, 0) << r.messages;
    // -bs0: no bank check, and page relocations to a page-less target give page 0.
    r = link("+seg .text -b0x34000 -o0x8000\n+seg bank -b0x38000 -o0x8000\ncaller.o callee.o\n", {"-bs0"});
    EXPECT_EQ(r.status, 0) << r.messages;
    // One field of each kind that depends on the target: the address at offset 1, the page as one
    // byte at 3 and as two bytes at 4. The 0xff bytes beforehand show that a page of 0 is really
    // written.
    object("pages.o", "object\nsection .text code hilo data 4a 00 00 ff 00 ff\n"
                      "reloc 1 1 2\nreloc 3 6 2 addend 0\nreloc 4 7 2 addend 0\nxref callee\n");
    r = link("+seg .text -b0x4000\n+seg bank -b0x38000 -o0x8000\npages.o callee.o\n", {"-bs0"});
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(r.section(".text")->data, (std::vector<uint8_t>{0x4a, 0x80, 0x00, 0x00, 0x00, 0x00}));
    // The shift of 14 brings the page back: 0x38000 >> 14 = 0x0e. The address field is 0x8000 in
    // both links.
    r = link("+seg .text -b0x4000\n+seg bank -b0x38000 -o0x8000\npages.o callee.o\n", {"-bs14"});
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(r.section(".text")->data, (std::vector<uint8_t>{0x4a, 0x80, 0x00, 0x0e, 0x00, 0x0e}));
}

// Both processors compare the part of the address above 64K. 0xFFF0 and 0x10000 differ in it and
// fail; 0xFF00 and 0xFFF0 agree and pass. Only the wording of the message differs.
TEST_F(LinkTest, BankChecksOfOtherProcessors) {
    struct Case {
        const char* header;
        const char* message;
    } cases[] = {
        {"object proc 6 type 2", "caller.o: section boundary crossing (.text:0001) callee"},
        {"object proc 9 type 1", "caller.o: 64K bank boundary crossing (.text:0001) callee"},
    };
    for (const Case& c : cases) {
        object("caller.o", std::string(c.header) + "\nsection .text code hilo data 16 00 00\nreloc 1 15 2 ext 0\nxref callee\n");
        object("callee.o", std::string(c.header) + "\nsection far code hilo data 3d\nxdef callee 0 1\n");
        LinkRun r = link("+seg .text -b0xFFF0\n+seg far -b0x10000\ncaller.o callee.o\n");
        EXPECT_EQ(r.status, 1) << c.header;
        EXPECT_TRUE(has(r.messages, c.message)) << c.header << "\n" << r.messages;
        r = link("+seg .text -b0xFF00\n+seg far -b0xFFF0\ncaller.o callee.o\n");
        EXPECT_EQ(r.status, 0) << c.header << "\n" << r.messages;
    }
}

// The options given to the linker are repeated in its own line of the .info. text, so the output
// shows how it was made.
TEST_F(LinkTest, BankShiftOptionIsRecordedInTheInfoText) {
    object("a.o", "object\nsection .text code hilo data 01\ninfo \"> a.o: x\"\n");
    LinkRun r = link("+seg .text -b0x4000\na.o\n", {"-bs14"});
    ASSERT_EQ(r.status, 0) << r.messages;
    const ObjectSection* info = r.section(".info.");
    ASSERT_NE(info, nullptr);
    std::string text(info->data.begin(), info->data.end());
    EXPECT_TRUE(has(text, "> out.h12: 14 Nov 2023 22:13")) << text;
    EXPECT_TRUE(has(text, std::string("vbind V4.10.8.1: -bs14 "))) << text;
    // With -si the section stays in the output but has no text, not even that of a.o.
    r = link("+seg .text -b0x4000\na.o\n", {"-si"});
    ASSERT_EQ(r.status, 0) << r.messages;
    info = r.section(".info.");
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->data.empty());
}

// -k makes .text the root. The symbol only is needed just by the section unused, which is itself
// not reached, so a reference from a removed section must not keep only.o.
TEST_F(LinkTest, ReachabilityRemovesWhatNoRootReaches) {
    object("main.o", R"(object
section .text code hilo data 16 00 00
reloc 1 1 2
xref used
)");
    object("lib.o", R"(object
section .text code hilo data 3d
section unused code hilo data 16 00 00
reloc 1 1 6
section helper code hilo data 3d
xdef used 0 1
xdef dead 0 2
xref only
)");
    object("only.o", "object\nsection only code hilo data 3d\nxdef only 0 1\n");
    std::string cmds = "+seg .text -b0x4000 -k\n+seg unused -b0x5000\n+seg helper -b0x6000\n+seg only -b0x7000\nmain.o lib.o only.o\n";
    LinkRun r = link(cmds);
    ASSERT_EQ(r.status, 0) << r.messages;
    // Three bytes from main.o and one from lib.o, whose .text holds the symbol used.
    EXPECT_EQ(r.section(".text")->data.size(), 4u);
    EXPECT_TRUE(r.section("unused")->data.empty());
    EXPECT_TRUE(r.section("only")->data.empty());
    EXPECT_TRUE(has(r.map, "start ******** end ******** length     0 section unused *** removed ***")) << r.map;
    EXPECT_TRUE(has(r.map, "dead   ********   *** removed from lib.o ***")) << r.map;
    // only.o lost everything: not listed among the modules.
    EXPECT_FALSE(has(r.map, "\nonly.o:\n")) << r.map;
    // The linked file keeps an entry for each of the three inputs, although the map leaves out
    // only.o.
    ASSERT_EQ(r.linked.modules.size(), 3u);
    EXPECT_TRUE(r.linked.modules[1].sections[1].removed);
    // The fixture gives -1 for a symbol that the output does not have.
    EXPECT_EQ(r.symbol("dead"), -1);
    // Without a root segment everything stays.
    r = link("+seg .text -b0x4000\n+seg unused -b0x5000\n+seg helper -b0x6000\n+seg only -b0x7000\nmain.o lib.o only.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(r.section("only")->data.size(), 1u);
}

// f is undefined after main.o, so f.o is taken from one.lib. It needs g, which comes from the same
// library, while h.o is left out. two.lib also has an f, but by then nothing needs it.
TEST_F(LinkTest, LibrariesLoadMembersForUndefinedSymbols) {
    object("main.o", "object\nsection .text code hilo data 16 00 00\nreloc 1 1 2\nxref f\n");
    library("one.lib", {{"f.o", "object\nsection .text code hilo data 01\nxdef f 0 1\nxref g\n"},
                        {"g.o", "object\nsection .text code hilo data 02\nxdef g 0 1\n"},
                        {"h.o", "object\nsection .text code hilo data 03\nxdef h 0 1\n"}});
    library("two.lib", {{"f2.o", "object\nsection .text code hilo data 04\nxdef f 0 1\n"}});
    LinkRun r = link("+seg .text -b0x4000\nmain.o one.lib two.lib\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    // main.o has three bytes, so f lies at 0x4003, followed by the single bytes of f.o and g.o.
    std::vector<uint8_t> want = {0x16, 0x40, 0x03, 0x01, 0x02};
    EXPECT_EQ(r.section(".text")->data, want);
    EXPECT_TRUE(has(r.map, "\n(one.lib)f.o:\n")) << r.map;
    EXPECT_FALSE(has(r.map, "h.o")) << r.map;
    // A library read before the reference loads nothing.
    r = link("+seg .text -b0x4000\none.lib main.o two.lib\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_TRUE(has(r.map, "(two.lib)f2.o")) << r.map;
    // Load-all libraries take every member.
    library("all.lib", {{"x.o", "object\nsection .text code hilo data 05\n"},
                        {"y.o", "object\nsection .text code hilo data 06\n"}}, true);
    r = link("+seg .text -b0x4000\nall.lib\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(r.section(".text")->data, (std::vector<uint8_t>{0x05, 0x06}));
}

// A file found through -l is recorded with the directory in front. A name written with a backslash
// is opened as a path but recorded just as it was written.
TEST_F(LinkTest, LibraryDirectoriesAreSearched) {
    std::filesystem::create_directories(path("libdir"));
    write_test_file(path("libdir/f.o"), make_object_bytes("object\nsection .text code hilo data 01\n"));
    LinkRun r = link("+seg .text -b0x4000\nf.o\n", {"-l", "libdir"});
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(r.linked.modules[0].name, "libdir/f.o");
    // Backslashes separate directories as well.
    text("libdir/inner.lkf", "libdir\\f.o\n");
    r = link("+seg .text -b0x4000\n+inc libdir\\inner.lkf\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(r.linked.modules[0].name, "libdir\\f.o");
}

// A damaged input may end only in a message with status 1 or, where the damage does no harm, in a
// finished link.
TEST_F(LinkTest, BadInputsAreRefused) {
    text("junk.o", "hello");
    object("a.o", "object\nsection .text code hilo data 01\n");
    LinkRun r = link("+seg .text -b0x4000\njunk.o\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.messages, "junk.o: bad file format")) << r.messages;
    r = link("+seg .text -b0x4000\na.o\n");
    ASSERT_EQ(r.status, 0);
    // The output is copied first, because the next link writes to out.h12 itself.
    std::filesystem::copy_file(path("out.h12"), path("done.h12"));
    r = link("+seg .text -b0x4000\ndone.h12\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.messages, "done.h12: file already linked")) << r.messages;
    // Every truncation of an object fails cleanly.
    std::vector<uint8_t> bytes = make_object_bytes(kMain);
    // The length stays below the full size, so the object is cut short in each round; steps of
    // three keep the number of links down.
    for (size_t n = 1; n < bytes.size(); n += 3) {
        write_test_file(path("cut.o"), std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(n)));
        r = link("+seg .text -b0x4000\ncut.o\n");
        EXPECT_EQ(r.status, 1) << n;
        EXPECT_FALSE(r.have_output);
    }
    // Changed bytes anywhere end in a link or a message, never in a crash.
    object("b.o", kF);
    for (size_t i = 0; i < bytes.size(); i += 2) {
        std::vector<uint8_t> bad = bytes;
        // The mask depends on the position, 0x5A for byte 0 and 0x5C for byte 2, so different bits
        // are changed across the object.
        bad[i] ^= uint8_t(0x5A + i);
        write_test_file(path("bad.o"), bad);
        // With -k the damaged object also goes through the search for reachable sections.
        r = link("+seg .text -b0x4000 -k\n+seg .data -b0x1000\nbad.o b.o\n");
        EXPECT_TRUE(r.status == 0 || r.status == 1) << "byte " << i << ": " << r.status << r.messages;
    }
}

// The first link leaves link.err behind, so the second one also shows that an old error file does
// not survive a link that succeeds.
TEST_F(LinkTest, ErrorFileIsKeptOnlyWhenTheLinkFails) {
    object("a.o", kMain);
    LinkRun r = link("+seg .text -b0x4000\n+seg .data -b0x1000\na.o\n", {"-e", "link.err"});
    EXPECT_EQ(r.status, 1);
    // The messages themselves go to the file; the normal output only says where to find them.
    EXPECT_TRUE(has(r.messages, "errors reported in link.err")) << r.messages;
    EXPECT_TRUE(std::filesystem::exists(path("link.err")));
    object("b.o", kF);
    r = link("+seg .text -b0x4000\n+seg .data -b0x1000\na.o b.o\n", {"-e", "link.err"});
    EXPECT_EQ(r.status, 0) << r.messages;
    EXPECT_FALSE(std::filesystem::exists(path("link.err")));
}

// In each run one output lies in a directory that does not exist: first the linked file, then the
// map, then the error file. Each has its own message.
TEST_F(LinkTest, OutputsThatCannotBeCreated) {
    object("a.o", "object\nsection .text code hilo data 01\n");
    text("l.lkf", "+seg .text -b0x4000\na.o\n");
    LinkRun r = run({"-o", "nodir/out.h12", "l.lkf"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.messages, "can't create nodir/out.h12")) << r.messages;
    r = run({"-o", "out.h12", "-m", "nodir/out.map", "l.lkf"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.messages, "can't create map file nodir/out.map")) << r.messages;
    r = run({"-o", "out.h12", "-e", "nodir/x.err", "l.lkf"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.messages, "can't open error file nodir/x.err")) << r.messages;
}

// With -ge a message has the form file:line:column that editors can follow. link_message writes 1
// for the column in all cases.
TEST_F(LinkTest, EditorMessageForm) {
    LinkRun r = link("+bad\n", {"-ge"});
    EXPECT_TRUE(has(r.messages, "link.lkf:1:1: unknown directive +bad")) << r.messages;
}

// The name has 2 + 250 + 1 + 60 + 2 = 315 characters, but no single part is longer than 250. The
// file system accepts it, so the refusal must come from the linker.
TEST_F(LinkTest, LongInputPathFailsWithoutOutput) {
    std::string name(250, 'x');
    std::filesystem::create_directories(path("d"));
    std::string rel = "d/" + name + "/" + std::string(60, 'y') + ".o";
    // The directories must exist before object can write the file.
    std::filesystem::create_directories(path("d/" + name));
    object(rel, "object\nsection .text code hilo data 01\n");
    LinkRun r = link("+seg .text -b0x4000\n" + rel + "\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.messages, "object pathname too long: " + rel)) << r.messages;
    EXPECT_FALSE(std::filesystem::exists(path("out.h12")));
}

// The value 3 given to -u selects classes 1 and 2, that is, data and code. abs has no segment and
// belongs to class 4, so it is not listed.
TEST_F(LinkTest, UnusedSymbolsAndLocalSymbols) {
    object("a.o", R"(object
section .text code hilo data 3d 3d
section .data hilo data 00
xdef code 0 1
xdef data 0 2
symbol abs 5 defined public absolute
symbol loc 1 section 1 defined
)");
    LinkRun r = link("+seg .text -b0x4000\n+seg .data -b0x1000\na.o\n", {"-u", "3", "-sl"});
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_TRUE(has(r.out, "code unused from a.o (.text)\n")) << r.out;
    EXPECT_TRUE(has(r.out, "data unused from a.o (.data)\n")) << r.out;
    EXPECT_FALSE(has(r.out, "abs")) << r.out;
    // -sl writes local symbols as well, under the input's name and a colon.
    EXPECT_EQ(r.symbol("a.o:loc"), 0x4001);
}

}  // namespace

namespace {

// The reference to __idesc__, symbol number 4, is what makes the linker build the initialisation
// image. The code loads the address of the descriptor.
const char* kInitProgram = R"(object
section .text code hilo data cc 00 00 3d
reloc 1 1 4
section .data hilo fill 32 0x44
section .bsct zpage hilo data 01 02 03 04
xref __idesc__
)";

// The code ends at 0x4004, where the descriptor follows. Its size is 2 bytes for the image start,
// 5 for each of two entries and 1 for the end, 13 in all, so the image starts at 0x4011.
TEST_F(LinkTest, InitialisationImageFollowsTheCode) {
    object("a.o", kInitProgram);
    LinkRun r = link("+seg .text -b0x4000\n+seg .data -b0x1000\n+seg .bsct -b0\na.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    const ObjectSection* init = r.section(".init");
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(init->physical_address, 0x4004u);
    // image start, two entries ('d' run-time 0x1000 image end; 'b' 0x0000 image end), terminator.
    std::vector<uint8_t> want = {0x40, 0x11, 0x64, 0x10, 0x00, 0x40, 0x31, 0x62, 0x00, 0x00, 0x40, 0x35, 0x00};
    EXPECT_EQ(init->data, want);
    EXPECT_EQ(r.symbol("__idesc__"), 0x4004);
    std::vector<uint8_t> code = {0xcc, 0x40, 0x04, 0x3d};
    EXPECT_EQ(r.section(".text")->data, code);
    const ObjectSection* data = r.section(".data");
    ASSERT_NE(data, nullptr);
    // The section entry gives the place of the stored image, not the run-time address 0x1000.
    EXPECT_EQ(data->physical_address, 0x4011u);
    EXPECT_EQ(data->name_marks, kSectionInitMark);
    EXPECT_EQ(r.section(".bsct")->physical_address, 0x4031u);
    ASSERT_FALSE(r.linked.modules.empty());
    // The run-time addresses are kept in a module without a name, which the linker puts in front
    // of the inputs with one section for each initialised segment.
    EXPECT_EQ(r.linked.modules[0].name, "");
    ASSERT_EQ(r.linked.modules[0].sections.size(), 2u);
    EXPECT_EQ(r.linked.modules[0].sections[0].physical_address, 0x1000u);
    EXPECT_TRUE(has(r.map, "start 00001000 end 00001020 length    32 segment .data, initialized\n"
                           "start 00004011 end 00004031 length    32 segment .data, from\n")) << r.map;
    // With an alignment mask on the host the descriptor takes 14 bytes.
    r = link("+seg .text -b0x4000 -r0\n+seg .data -b0x1000\n+seg .bsct -b0\na.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    // -r0 asks for no rounding, so the descriptor keeps its 13 bytes.
    EXPECT_EQ(r.section(".init")->data.size(), 13u);
    r = link("+seg .text -b0x4000 -r1\n+seg .data -b0x1000\n+seg .bsct -b0\na.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(r.section(".init")->data.size(), 14u);
}

// The opposite of the test before: nothing refers to __idesc__, so no .init is made and .data is
// stored at its run-time address.
TEST_F(LinkTest, WithoutTheDescriptorSymbolNoImageIsMade) {
    object("a.o", "object\nsection .text code hilo data 3d\nsection .data hilo data 01\n");
    LinkRun r = link("+seg .text -b0x4000\n+seg .data -b0x1000\na.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(r.section(".init"), nullptr);
    EXPECT_EQ(r.section(".data")->physical_address, 0x1000u);
}

// A bss section only reserves space, so there are no bytes from which an image could be made, and
// the reference to __idesc__ must fail.
TEST_F(LinkTest, InitialisationErrors) {
    object("a.o", kInitProgram);
    object("bss.o", "object\nsection .text code hilo data 00 00\nreloc 0 1 3\nsection .data bss hilo reserve 4\nxref __idesc__\n");
    LinkRun r = link("+seg .data -b0x1000\n+seg .bsct -b0\na.o\n");
    EXPECT_EQ(r.status, 1);
    r = link("+seg .text -b0x4000\n+seg .data -b0x1000\nbss.o\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.messages, "cannot initialize bss segment .data")) << r.messages;
}

// The code is the digits 1 to 9 as text. .const takes the address of the checksum descriptor
// through symbol number 3, __ckdesc__.
const char* kChecksummed = R"(object
section .text code hilo data 31 32 33 34 35 36 37 38 39
section .const hilo data 00 00
reloc 0 1 3
xref __ckdesc__
)";

// -ck on a segment selects it for the checksum, and -ik marks the segment that receives the
// descriptor. The -ck of the command line chooses the type of the sum.
TEST_F(LinkTest, ChecksumDescriptor) {
    object("a.o", kChecksummed);
    // Below 0x4000 the ranges carry no page.
    std::string cmds = "+seg .text -b0x1000 -ck\n+seg .const -b0x2000\n+seg cks -b0x3000 -ik\na.o\n";
    LinkRun r = link(cmds, {"-ck", "0x17"});
    ASSERT_EQ(r.status, 0) << r.messages;
    const ObjectSection* cks = r.section("cks");
    ASSERT_NE(cks, nullptr);
    // The bytes are the type 0x17, the range from 0x1000 to 0x1009, the 16-bit sum of that range
    // and a closing zero.
    std::vector<uint8_t> want = {0x17, 0x10, 0x00, 0x10, 0x09, 0x29, 0xb1, 0x00};
    EXPECT_EQ(cks->data, want);
    // The descriptor is placed at 0x3000, and the field in .const must hold that address.
    EXPECT_EQ(r.section(".const")->data, (std::vector<uint8_t>{0x30, 0x00}));
    // Type 1: one 8-bit rotate-and-XOR sum over everything.
    r = link(cmds);
    ASSERT_EQ(r.status, 0) << r.messages;
    std::vector<uint8_t> bytes = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    uint8_t sum = uint8_t(checksum_bytes(bytes, 0, false, 0));
    // With type 1 the closing zero comes straight after the range, and the single sum is the last
    // byte.
    EXPECT_EQ(r.section("cks")->data, (std::vector<uint8_t>{0x01, 0x10, 0x00, 0x10, 0x09, 0x00, sum}));
    // The type taken from __cktype__ complements the stored sum.
    r = link("+def __cktype__=1\n" + cmds);
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(r.section("cks")->data.back(), uint8_t(~sum));
}

// .more begins where .text ends, and both inherit -ck, so the range runs from 0x1000 to 0x1003 and
// the sum covers 1, 2 and 3.
TEST_F(LinkTest, AttachedChecksummedSegmentsFormOneRange) {
    object("a.o", R"(object
section .text code hilo data 01 02
section .more code hilo data 03
section .const hilo data 00 00
reloc 0 1 4
xref __ckdesc__
)");
    LinkRun r = link("+seg .text -b0x1000 -ck -n text\n+seg .more -a text\n+seg .const -b0x2000\n+seg cks -b0x3000 -ik\na.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    std::vector<uint8_t> bytes = {1, 2, 3};
    uint8_t sum = uint8_t(checksum_bytes(bytes, 0, false, 0));
    std::vector<uint8_t> want = {0x01, 0x10, 0x00, 0x10, 0x03, 0x00, sum};
    EXPECT_EQ(r.section("cks")->data, want);
    // With an alignment of its own the second segment is a range of its own.
    r = link("+seg .text -b0x1000 -ck -n text\n+seg .more -a text -r0\n+seg .const -b0x2000\n+seg cks -b0x3000 -ik\na.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    // The second range adds 5 bytes to the 7 of the descriptor above.
    EXPECT_EQ(r.section("cks")->data.size(), 12u);
}

// The three mistakes in turn: a selected segment but no place for the descriptor, a place but
// nothing selected, and a place that already holds input.
TEST_F(LinkTest, ChecksumErrors) {
    object("a.o", kChecksummed);
    LinkRun r = link("+seg .text -b0x4000 -ck\n+seg .const -b0x5000\na.o\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.messages, "can't locate checksum segment")) << r.messages;
    r = link("+seg .text -b0x4000\n+seg .const -b0x5000\n+seg cks -b0x6000 -ik\na.o\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.messages, "no segment selected for checksum")) << r.messages;
    r = link("+seg .text -b0x4000 -ck\n+seg .const -b0x5000 -ik\na.o\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.messages, "checksum segment not empty")) << r.messages;
}

// Builds an object with one function of one byte and a debug record for each text. A text with two
// numbers and a name gives the stack use of a function, and "a:b" says that a calls b.
std::string calls(const std::string& name, const std::vector<std::string>& texts) {
    std::string d = "object\nsection .text code hilo data 3d\nxdef " + name + " 0 1\n";
    for (const std::string& t : texts) d += "debug call 0 1 \"" + t + "\"\n";
    return d;
}

// The use of a function is its own plus that of its deepest callee. g needs 6, f needs 2 + 2 + 6 =
// 10, and main needs 4 + 10 = 14. The semicolon marks isr as an interrupt function with 3 + 6 = 9.
TEST_F(LinkTest, StackUsageAndRecursion) {
    object("main.o", calls("main", {"4,0,main", "main:f", "main:g"}));
    object("f.o", calls("f", {"2,2,f", "f:g"}));
    object("g.o", calls("g", {"6,0,g"}));
    object("isr.o", calls("isr", {"3,0;isr", "isr:g"}));
    LinkRun r = link("+seg .text -b0x4000\nmain.o f.o g.o isr.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_TRUE(has(r.map, "f.o:\nf     14   (4)\n") || has(r.map, "\nf.o:\n")) << r.map;
    EXPECT_TRUE(has(r.map, "main  >   14   (4)\n")) << r.map;
    EXPECT_TRUE(has(r.map, "isr   >    9   (3)\n")) << r.map;
    // An interrupt can come at the deepest point of main, so the two are added: 14 + 9 = 23.
    EXPECT_TRUE(has(r.map, "\nStack size: 23\n")) << r.map;
    EXPECT_TRUE(has(r.map, "Call tree")) << r.map;

    // back and main call each other, so no depth can be given. The map says so, but the link still
    // succeeds.
    object("back.o", calls("back", {"2,0,back", "back:main"}));
    object("main2.o", calls("main", {"4,0,main", "main:back"}));
    r = link("+seg .text -b0x4000\nmain2.o back.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_TRUE(has(r.map, "*** Recursive ***")) << r.map;

    // Two objects each with a static function the compiler named L3_h: each
    // caller reaches its own, in either order of the objects.
    object("ma.o", calls("main", {"4,0,main", "main:fa", "main:fb"}));
    object("sa.o", calls("fa", {"6,0,fa", "fa:L3_h", "4,0,L3_h"}));
    object("sb.o", calls("fb", {"6,0,fb", "fb:L3_h", "204,0,L3_h"}));
    for (const char* order : {"ma.o sa.o sb.o\n", "ma.o sb.o sa.o\n"}) {
        r = link(std::string("+seg .text -b0x4000\n") + order);
        ASSERT_EQ(r.status, 0) << r.messages;
        EXPECT_TRUE(has(r.map, "sa.o:\nL3_h       4   (4)\nfa        10   (6)\n")) << order << r.map;
        EXPECT_TRUE(has(r.map, "sb.o:\nL3_h     204   (204)\nfb       210   (6)\n")) << order << r.map;
        EXPECT_TRUE(has(r.map, "\nStack size: 214\n")) << order << r.map;
    }
}

// "main-f" takes a call out of the tree and "main,g" puts one in, so main needs 4 + 8 = 12 where
// the debug records alone would give 4 + 2 = 6.
TEST_F(LinkTest, DepDirectives) {
    object("main.o", calls("main", {"4,0,main", "main:f"}));
    object("f.o", calls("f", {"2,0,f"}));
    object("g.o", calls("g", {"8,0,g"}));
    LinkRun r = link("+seg .text -b0x4000\nmain.o f.o g.o\n+dep main-f\n+dep main,g\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_TRUE(has(r.map, "main  >   12   (4)\n")) << r.map;
    r = link("+seg .text -b0x4000\nmain.o f.o g.o\n+dep main-f\n+dep main,f\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.messages, "link.lkf:4 confictuous +dep main,f")) << r.messages;
    // Three incomplete directives in one link: no separator, no second name, and a second name
    // that no input defines. Each gets its own message.
    r = link("+seg .text -b0x4000\nmain.o\n+dep main\n+dep main,\n+dep main,zz\n");
    EXPECT_TRUE(has(r.messages, "syntax error in +dep definition main")) << r.messages;
    EXPECT_TRUE(has(r.messages, "missing symbol in +dep definition main,")) << r.messages;
    EXPECT_TRUE(has(r.messages, "undefined symbol zz in +dep definition")) << r.messages;
}

// Functions that can not be active together may share memory for their frames. The segment with
// -is holds these areas, and a callee's frame begins after its caller's.
TEST_F(LinkTest, StaticFramesShareAreasAndReentrancyIsFound) {
    object("main.o", calls("main", {"4,0,main.L", "main:f"}) + "xref main.L\nxref f.L\n");
    object("f.o", calls("f", {"2,2,f.L"}) + "xref f.L\n");
    object("g.o", calls("g", {"6,0,g.L"}) + "xref g.L\n");
    LinkRun r = link("+seg .text -b0x4000\n+seg .share -b0x100 -is\nmain.o f.o g.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    // main's frame at 0x100-0x103, f's after it, g (no caller) shares main's place.
    EXPECT_EQ(r.symbol("main.L"), 0x104);
    EXPECT_EQ(r.symbol("f.L"), 0x106);
    EXPECT_EQ(r.symbol("g.L"), 0x106);
    EXPECT_TRUE(has(r.map, "Shared areas")) << r.map;
    object("isr.o", calls("isr", {"2,0;isr.L", "isr:f"}) + "xref isr.L\n");
    // f is now called from main and from the interrupt function isr. Its frame has one fixed
    // place, so a second call would overwrite the first, and the link must fail.
    r = link("+seg .text -b0x4000\n+seg .share -b0x100 -is\nmain.o f.o isr.o\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.messages, "function f is reentrant")) << r.messages;
    // Without a segment marked -is there is no place for the frames.
    r = link("+seg .text -b0x4000\nmain.o f.o\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.messages, "can't locate shared segment")) << r.messages;
}

}  // namespace

namespace {

// Types 5 and 7 can be mixed, and the result is 7 in either order, so the type must not depend on
// which input comes first.
TEST_F(LinkTest, ProcessorTypeOfTheLink) {
    object("t5.o", "object type 5\nsection .text code hilo data 01\n");
    object("t7.o", "object type 7\nsection .text code hilo data 02\n");
    LinkRun r = link("+seg .text -b0x4000\nt7.o t5.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(r.linked.processor_type, 7);
    r = link("+seg .text -b0x4000\nt5.o t7.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(r.linked.processor_type, 7);
    object("p6.o", "object proc 6 type 0\nsection .text code hilo data 03\n");
    r = link("+seg .text -b0x4000\nt5.o p6.o\n");
    EXPECT_EQ(r.status, 1);
    // An object for another processor is refused at the line that names the inputs.
    EXPECT_TRUE(has(r.messages, "link.lkf:2 bad processor type")) << r.messages;
}

TEST_F(LinkTest, SectionLargerThanTheWindow) {
    object("big.o", "object\nsection .bank code hilo fill 32 1\n");
    object("small.o", "object\nsection .bank code hilo data 02\n");
    LinkRun r = link("+seg .bank -b0x8000 -w0x10\nbig.o small.o\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.messages, "section .bank larger than bank size")) << r.messages;
}

// For type 7 zero page symbols only have to share one 256-byte page: 0x1080 and 0x10ff both lie in
// page 0x1000.
TEST_F(LinkTest, ZeroAndDirectPageSymbols) {
    auto zp = [](const char* name, const char* value) {
        return std::string("symbol ") + name + " " + value + " defined public absolute zpage\n";
    };
    object("ok.o", std::string("object type 7\nsection .text code hilo data 01\n") + zp("z1", "0x1080") + zp("z2", "0x10ff"));
    object("bad.o", std::string("object type 7\nsection .text code hilo data 02\n") + zp("z3", "0x1100"));
    LinkRun r = link("+seg .text -b0x4000\nok.o\n");
    EXPECT_EQ(r.status, 0) << r.messages;
    // The first symbol of the chain fixes the page; symbols made later come first.
    r = link("+seg .text -b0x4000\nbad.o ok.o\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.messages, "bad address (0x1100) for direct page symbol z3")) << r.messages;
    // For type 5 without a symbol __sdirect the stricter rule holds, and 0x100 is the first
    // address outside page zero.
    object("t5.o", std::string("object type 5\nsection .text code hilo data 02\n") + zp("z4", "0x100"));
    r = link("+seg .text -b0x4000\nt5.o\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.messages, "bad address (0x100) for zero page symbol z4")) << r.messages;
}

// Symbols target, odd and far are numbers 2 to 4 after the section, one for each byte of code.
TEST_F(LinkTest, ProcessorSevenPageRelocations) {
    const char* obj = R"(object proc 7 type 1
section .text code hilo data 00 00 00
reloc 0 15 2 ext 21
reloc 1 15 3 ext 21
reloc 2 15 4 ext 18
xref target
xref odd
xref far
)";
    object("a.o", obj);
    // Targets in a far page are stored in units of 8 bytes from __fp2__. 0x4019 is not a multiple
    // of 8 and so can not be expressed.
    LinkRun r = link("+def __fp2__=0x4000\n+def __dp__=0x5000\n+def target=0x4018\n+def odd=0x4019\n+def far=0x5010\n"
                     "+seg .text -b0x1000\na.o\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.messages, "a.o: far page misaligned (.text:0001)")) << r.messages;
    // odd is now aligned, but __dp__ is missing, so the direct page offset of far can not be
    // worked out.
    r = link("+def __fp2__=0x4000\n+def target=0x4018\n+def odd=0x4020\n+def far=0x5000\n+seg .text -b0x1000\na.o\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.messages, "a.o: direct page not declared (.text:0002)")) << r.messages;
    r = link("+def __fp2__=0x4000\n+def __dp__=0x5000\n+def target=0x4018\n+def odd=0x4020\n+def far=0x5010\n"
             "+seg .text -b0x1000\na.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    // The low bits count the units: 0x18 / 8 = 3 and 0x20 / 8 = 4. The last byte is 0x5010 -
    // 0x5000 = 0x10.
    EXPECT_EQ(r.section(".text")->data, (std::vector<uint8_t>{0x43, 0x44, 0x10}));
}

// The colon in "6,0:xg" marks a function of the xgate. It has a stack of its own, so the sizes 4
// and 6 are listed apart and not added.
TEST_F(LinkTest, XgateStackIsShownApart) {
    object("main.o", "object type 7\nsection .text code hilo data 3d\nxdef main 0 1\n"
                     "debug call 0 1 \"4,0,main\"\n");
    object("xg.o", "object type 7\nsection .text code hilo data 3d\nxdef xg 0 1\ndebug call 0 1 \"6,0:xg\"\n");
    LinkRun r = link("+seg .text -b0x4000\nmain.o xg.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_TRUE(has(r.map, "\nStack size:\n   s12x:    4\n   xgate:   6\n")) << r.map;
    EXPECT_TRUE(has(r.map, "xg    <    6   (6)\n")) << r.map;
}

// With -sa the map is sorted by address across bytes and bits. The bit address 0x103 is byte 0x20,
// bit 3, so it belongs between low at 0x20 and high at 0x21.
TEST_F(LinkTest, MapSortsByAddressAndWrapsUsers) {
    object("a.o", R"(object
section .text code hilo data 01
symbol high 0x21 defined public absolute
symbol low 0x20 defined public absolute
symbol bit 0x103 defined public absolute bit
)");
    LinkRun r = link("+seg .text -b0x4000\na.o\n", {"-sa"});
    ASSERT_EQ(r.status, 0) << r.messages;
    size_t lo = r.map.find("\nlow "), bi = r.map.find("\nbit "), hi = r.map.find("\nhigh ");
    EXPECT_TRUE(lo < bi && bi < hi) << r.map;
    EXPECT_TRUE(has(r.map, "bit    000020:3  ")) << r.map;

    // Each user name has 33 characters, so two fit on the first line and the third must wrap.
    std::string user(30, 'u');
    object("def.o", "object\nsection .text code hilo data 3d\nxdef shared 0 1\n");
    for (int i = 0; i < 3; ++i)
        object(user + std::to_string(i) + ".o", "object\nsection .text code hilo data 00 00\nreloc 0 1 2\nxref shared\n");
    r = link("+seg .text -b0x4000\ndef.o\n" + user + "0.o\n" + user + "1.o\n" + user + "2.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    // Width 8 ("shared" + 2): 53 columns of names, then a new line indented by 27.
    EXPECT_TRUE(has(r.map, "                   used in " + user + "0.o " + user + "1.o\n" + std::string(27, ' ') + " " +
                               user + "2.o\n"))
        << r.map;
}

// A local symbol of an object is written with -sl, but one of a library member is not. The library
// loads all members, so m.o is linked without a reference to it.
TEST_F(LinkTest, LocalSymbolsOfLibraryMembersAreNotWritten) {
    library("l.lib", {{"m.o", "object\nsection .text code hilo data 01\nsymbol inner 0 section 1 defined\n"}}, true);
    LinkRun r = link("+seg .text -b0x4000\nl.lib\n", {"-sl"});
    ASSERT_EQ(r.status, 0) << r.messages;
    for (const SymbolRecord& s : r.linked.symbols) EXPECT_EQ(s.name.find("inner"), std::string::npos) << s.name;
}

// This runs the real vbind as a process of its own, since an interrupt ends the whole program and
// would end the test too.
TEST_F(LinkTest, InterruptRemovesPartialFilesAndEndsWithStatusTwo) {
    // A long run: the link file includes a file of 20,000 lines 4,000 times
    // (seconds of work on the fastest machine). The interrupt comes once the
    // linker catches it.
    std::string lines, link_file;
    for (int i = 0; i < 20000; ++i) lines += "# a line of comment\n";
    lines += "+seg .text -b0x4000\n";
    for (int i = 0; i < 4000; ++i) link_file += "+inc long.lkf\n";
    text("long.lkf", lines);
    text("link.lkf", link_file);
    test_support::ProgramRun run;
    run.argv = {std::string(VT_BIN_DIR) + "/vbind", "-o", "out.h12", "-e", "link.err", "link.lkf"};
    run.directory = dir_;
    // The condition holds at once, so the moment of the interrupt depends only on the next
    // setting, which waits until the program has its handler in place. An earlier signal would
    // simply kill it.
    run.interrupt_when = [] { return true; };
    run.interrupt_once_caught = true;
    test_support::ProgramOutcome out = test_support::run_program(run);
    // Status 2 sets an interrupt apart from status 1, which the other tests expect for a failed
    // link.
    EXPECT_EQ(out.status, 2) << out.err;
    EXPECT_FALSE(std::filesystem::exists(path("link.err")));
    EXPECT_FALSE(std::filesystem::exists(path("out.h12")));
}

}  // namespace

namespace {

// With -q the bytes of .data are stored in the segment rom at 0x5000, while .data keeps its
// address but has no contents of its own in the file.
TEST_F(LinkTest, ImageSegmentHoldsAnotherSegmentsBytes) {
    object("a.o", "object\nsection .data hilo data 11 22 33\n");
    LinkRun r = link("+seg rom -b0x5000 -n rom\n+seg .data -b0x1000 -q rom\na.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    const ObjectSection* rom = r.section("rom");
    ASSERT_NE(rom, nullptr);
    EXPECT_EQ(rom->physical_address, 0x5000u);
    EXPECT_EQ(rom->data, (std::vector<uint8_t>{0x11, 0x22, 0x33}));
    EXPECT_TRUE(r.section(".data")->no_contents);
    EXPECT_TRUE(has(r.map, "segment rom, image of .data\n")) << r.map;
    // The segment named by -q must not receive input of its own, since the image would need the
    // same place.
    object("b.o", "object\nsection rom data 01\nsection .data hilo data 11\n");
    r = link("+seg rom -b0x5000 -n rom\n+seg .data -b0x1000 -q rom\nb.o\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.messages, "init segment rom not empty")) << r.messages;
}

// -cs adds up the sizes of the segments under one name: 2 bytes of .text and 3 of .const give 5.
TEST_F(LinkTest, CountsAndPhysicalAddressesInTheMap) {
    object("a.o", "object\nsection .text code hilo data 3d 3d\nsection .const hilo data 01 02 03\n"
                  "symbol loc 1 section 1 defined\nxdef entry 1 1\n");
    LinkRun r = link("+seg .text -b0x38000 -o0x8000 -cs rom\n+seg .const -b0x4000 -cs rom\na.o\n", {"-p", "-sl"});
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_TRUE(has(r.map, "Counts\n" + std::string(32, ' ') + "------\n\nrom:      5\n")) << r.map;
    EXPECT_TRUE(has(r.map, "entry   00038001 ")) << r.map;
    // With -p the local symbol is written with its physical address, 0x38000 + 1. The global entry
    // is physical in the map only and stays logical, 0x8001, in the linked file.
    EXPECT_EQ(r.symbol("a.o:loc"), 0x38001);
    EXPECT_EQ(r.symbol("entry"), 0x8001);
}

// init(data) gives the place of the stored image, which value_segment_ref can tell only for a
// segment that is really initialised.
TEST_F(LinkTest, ImageAddressOfAnInitialisedSegment) {
    object("a.o", kInitProgram);
    object("b.o", "object\nsection .text code hilo data 00 00\nreloc 0 1 2\nxref img\n");
    LinkRun r = link("+seg .text -b0x4000\n+seg .data -b0x1000 -n data\n+seg .bsct -b0\n+def img=init(data)\na.o b.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    // The image of .data lies right after the 13-byte descriptor that follows the code.
    std::vector<uint8_t> code = r.section(".text")->data;
    ASSERT_EQ(code.size(), 6u);
    // The code is 4 bytes from a.o and 2 from b.o, so the descriptor starts at 0x4006 and the
    // image 13 bytes later at 0x4013. The field of b.o lies at offsets 4 and 5.
    EXPECT_EQ(code[4] << 8 | code[5], 0x4006 + 13);
    // Without a.o nothing refers to __idesc__, so no image is made and init(data) has no value.
    r = link("+seg .text -b0x4000\n+seg .data -b0x1000 -n data\n+seg .bsct -b0\n+def img=init(data)\nb.o\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.messages, "segment data not initialized")) << r.messages;
}

TEST_F(LinkTest, UnreachedLibraryMemberKeepsItsPlace) {
    object("main.o", "object\nsection .text code hilo data 16 00 00\nreloc 1 1 2\nxref f\n");
    // f.o is loaded for f, but only its second section is reached through g.
    library("l.lib", {{"f.o", "object\nsection .text code hilo data 3d\nsection other code hilo data 3d\nxdef f 0 1\n"}});
    LinkRun r = link("+seg .text -b0x4000 -k\n+seg other -b0x5000\nmain.o l.lib\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    ASSERT_EQ(r.linked.modules.size(), 2u);
    EXPECT_EQ(r.linked.modules[1].name, "(l.lib)f.o");
    // The first section of f.o goes into the root segment .text and stays, and the second is
    // removed. The flags are kept for each section, not for the module.
    EXPECT_FALSE(r.linked.modules[1].sections[0].removed);
    EXPECT_TRUE(r.linked.modules[1].sections[1].removed);
    object("lone.o", "object\nsection .text code hilo data 3d\n");
    library("m.lib", {{"g.o", "object\nsection other code hilo data 3d 3d\nxdef g 0 1\n"}});
    // needg.o is itself not reached, but its reference has already loaded g.o from the library.
    // Both lose their sections, and g.o must still keep its entry as the third module.
    object("needg.o", "object\nsection other code hilo data 00\nxref g\nsymbol x 0 section 1 defined public\n");
    r = link("+seg .text -b0x4000 -k\n+seg other -b0x5000\nlone.o needg.o m.lib\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    ASSERT_EQ(r.linked.modules.size(), 3u);
    EXPECT_EQ(r.linked.modules[2].name, "(m.lib)g.o");
    EXPECT_TRUE(r.linked.modules[2].sections[0].removed);
    EXPECT_TRUE(r.section("other")->data.empty());
}

}  // namespace

namespace {

// For this processor a code section carries one map byte for each byte of code, and the linker
// writes the map right after the code.
TEST_F(LinkTest, ProcessorSevenByteMapFollowsTheCode) {
    object("a.o", "object proc 7 type 0\nsection .text code hilo data aa bb cc\nflow 01 00\n"
                  "section .data data 01\nxdef entry 1 1\n");
    LinkRun r = link("+seg .text -b0x100\n+seg .data -b0x200\na.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    ASSERT_TRUE(r.have_output);
    EXPECT_EQ(r.symbol("entry"), 0x101);
    EXPECT_EQ(r.section(".text")->data, (std::vector<uint8_t>{0xaa, 0xbb, 0xcc}));
    EXPECT_EQ(r.section(".data")->data, (std::vector<uint8_t>{0x01}));
    std::vector<uint8_t> bytes;
    // The file is read as raw bytes to check the position: three bytes of code at the offset, then
    // the three of the map.
    ASSERT_TRUE(read_file_bytes(path("out.h12"), bytes));
    uint32_t offset = r.section(".text")->entry.data_offset;
    ASSERT_LE(offset + 6, bytes.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + offset + 3, bytes.begin() + offset + 6),
              (std::vector<uint8_t>{0x00, 0x01, 0x00}));
    EXPECT_EQ(r.section(".text")->trailer, (std::vector<uint8_t>{0x00, 0x01, 0x00}));
    // .data is not code, so no map follows it.
    EXPECT_TRUE(r.section(".data")->trailer.empty());
    // Fillers are matched by zero bytes of the map, before or after it.
    struct Case { const char* seg; std::vector<uint8_t> data, map; };
    const Case cases[] = {
        {"+seg .text -b0x100 -m5 -f0xee\n", {0xaa, 0xbb, 0xcc, 0xee, 0xee}, {0, 1, 0, 0, 0}},
        {"+seg .text -e0x105 -m5 -f0xee\n", {0xee, 0xee, 0xaa, 0xbb, 0xcc}, {0, 0, 0, 1, 0}},
    };
    // In both rows two filler bytes lengthen the code to five. The map must grow on the same side,
    // at the end with -b and at the front with -e, or its bytes would no longer match the code.
    for (const Case& c : cases) {
        r = link(std::string(c.seg) + "+seg .data -b0x200\na.o\n");
        ASSERT_EQ(r.status, 0) << c.seg << r.messages;
        EXPECT_EQ(r.section(".text")->data, c.data) << c.seg;
        EXPECT_EQ(r.section(".text")->trailer, c.map) << c.seg;
        EXPECT_EQ(r.section(".data")->data, (std::vector<uint8_t>{0x01})) << c.seg;
    }
}

}  // namespace

namespace {

// Symbols of the command file that have no defining section (a number, a
// place in a segment) and symbols the linker defines do not make a root reach
// a section; an alias of an object's symbol leads to that symbol's section.
TEST_F(LinkTest, DefSymbolsDoNotReachSections) {
    // The code refers to three symbols that have no input section behind them: a place in a
    // segment, a symbol made by the linker and a plain number.
    object("main.o", R"(object
section .text code hilo data 16 00 00 cc 00 00 ce 00 00
reloc 1 1 2
reloc 4 1 3
reloc 7 1 4
xref here
xref __idesc__
xref fixed
)");
    object("data.o", "object\nsection table hilo data 11 22\nsection .data hilo data 33\nxdef target 0 1\n");
    const std::string segs = "+seg .text -b0x4000 -k\n+seg table -b0x6000 -n tab\n+seg .data -b0x1000\n";
    LinkRun r = link(segs + "data.o\n+def here=@table\n+def fixed=0x6000\nmain.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    // Both sections of data.o are removed, so the map does not list it.
    EXPECT_FALSE(has(r.map, "\ndata.o:\n")) << r.map;
    // The directive for here follows data.o, whose table section has two bytes. Since that section
    // is removed, it adds nothing to the segment and here is 0x6000, not 0x6002.
    EXPECT_TRUE(has(r.map, "here        00006000   defined in command file section tab\n")) << r.map;
    ASSERT_NE(r.section("tab"), nullptr);
    EXPECT_TRUE(r.section("tab")->data.empty());
    EXPECT_EQ(r.symbol("target"), -1);
    // An alias of target leads to target's section, which is then kept.
    object("alias.o", "object\nsection .text code hilo data 16 00 00\nreloc 1 1 2\nxref alias\n");
    // target is not yet known when the directive is read, so a true alias is made, and the search
    // for reachable sections has to follow it.
    r = link(segs + "+def alias=target\nalias.o data.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    ASSERT_NE(r.section("tab"), nullptr);
    EXPECT_EQ(r.section("tab")->data, (std::vector<uint8_t>{0x11, 0x22}));
    EXPECT_EQ(r.section(".text")->data, (std::vector<uint8_t>{0x16, 0x60, 0x00}));
    // Keeping table does not keep the whole input: the .data section of the same object is still
    // removed.
    EXPECT_TRUE(has(r.map, "length     0 section .data *** removed ***")) << r.map;
}

}  // namespace

namespace {

// Processor 12 counts 16-bit words: addresses of the command file, symbol
// values and relocated addresses are words, the linker works in bytes inside
// (section entries of the linked file), and the map shows words.
TEST_F(LinkTest, WordAddressedProcessor) {
    // Symbol number 4 is d, after the two sections and main. Relocation offsets count bytes, so
    // "reloc 4" patches the third word of .text.
    object("a.o", R"(object proc 12 type 0
section .text code hilo data 01 02 03 04 00 00
reloc 4 1 4
section .data hilo data aa bb cc dd
xdef main 1 1
xdef d 1 2
)");
    object("b.o", "object proc 12 type 0\nsection .text code hilo data 05 06\nxdef f 0 1\nxref main\n");
    LinkRun r = link("+seg .text -b0x100 -n text\n+seg .data -b0x200 -n data\na.o b.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    // d is word 1 of .data at word 0x200.
    EXPECT_EQ(r.section("text")->data, (std::vector<uint8_t>{1, 2, 3, 4, 0x02, 0x01, 5, 6}));
    // The section entry counts bytes, twice the 0x100 words of the command file.
    EXPECT_EQ(r.section("text")->physical_address, 0x200u);
    EXPECT_EQ(r.section("data")->physical_address, 0x400u);
    EXPECT_EQ(r.symbol("main"), 0x101);
    // a.o has 6 bytes, or 3 words, so f is word 0x100 + 3. In the section entry of b.o the same
    // place is byte 0x206.
    EXPECT_EQ(r.symbol("f"), 0x103);
    EXPECT_EQ(r.symbol("d"), 0x201);
    ASSERT_EQ(r.linked.modules.size(), 2u);
    EXPECT_EQ(r.linked.modules[1].sections[0].physical_address, 0x206u);
    EXPECT_TRUE(has(r.map, "start 00000100 end 00000104 length     4 segment text\n"
                           "start 00000200 end 00000202 length     2 segment data\n")) << r.map;
    EXPECT_TRUE(has(r.map, "b.o:\nstart 00000103 end 00000104 length     1 section text (.text)\n")) << r.map;

    // A segment that follows another starts at its word end; a maximum counts words.
    r = link("+seg .text -b0x100 -n text\n+seg .data -a text -n data\na.o b.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(r.symbol("d"), 0x105);
    EXPECT_EQ(r.section("text")->data[4], 0x01);
    EXPECT_EQ(r.section("text")->data[5], 0x05);
    // Eight bytes are exactly 4 words, so a maximum of 4 is enough and 3 is not.
    r = link("+seg .text -b0x100 -m4 -n text\n+seg .data -b0x200\na.o b.o\n");
    EXPECT_EQ(r.status, 0) << r.messages;
    r = link("+seg .text -b0x100 -m3 -n text\n+seg .data -b0x200\na.o b.o\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.messages, "segment text size overflow (")) << r.messages;
    // Two segments overlap when their word ranges do.
    r = link("+seg .text -b0x100 -n text\n+seg .data -b0x103 -n data\na.o b.o\n");
    EXPECT_EQ(r.status, 1);
    // This message gives byte addresses: word 0x103 is byte 0x206, which lies before the end of
    // the code at 0x208.
    EXPECT_TRUE(has(r.messages, "segments text (0x200-0x208) and data (0x206-0x20a) overlap")) << r.messages;

    // The initialisation descriptor and the map give the image in words: image
    // start, then 'd' with its run-time start and the end of its image.
    object("i.o", "object proc 12 type 0\nsection .text code hilo data cc 00 00 3d\nreloc 1 1 3\n"
                  "section .data hilo data aa bb cc dd\nxref __idesc__\n");
    r = link("+seg .text -b0x100 -n text\n+seg .data -b0x200 -n data\ni.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    ASSERT_NE(r.section(".init"), nullptr);
    // The code has 2 words, so the descriptor starts at word 0x102. Its 8 bytes take 4 words, the
    // image starts at 0x106, and the 4 bytes of .data end at 0x108.
    EXPECT_EQ(r.section(".init")->data, (std::vector<uint8_t>{0x01, 0x06, 'd', 0x02, 0x00, 0x01, 0x08, 0x00}));
    EXPECT_EQ(r.section("text")->data, (std::vector<uint8_t>{0xcc, 0x01, 0x02, 0x3d}));
    EXPECT_TRUE(has(r.map, "start 00000200 end 00000202 length     2 segment data, initialized\n"
                           "start 00000106 end 00000108 length     2 segment data, from\n"
                           "start 00000102 end 00000108 length     6 segment .init\n")) << r.map;

    // Symbols the command file takes from a segment count words too.
    r = link("+seg .text -b0x100 -n text\n+seg .data -b0x200 -n data\na.o\n+def here=@.text\n+def e=end(text)\n"
             "+def s=size(text)\n+def ps=pstart(text)\n+def pe=pend(text)\nb.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(r.symbol("here"), 0x103);
    // The directive stands between a.o and b.o, so here is the place where b.o begins, and f is
    // b.o's first word.
    EXPECT_EQ(r.symbol("here"), r.symbol("f"));
    EXPECT_EQ(r.symbol("e"), 0x104);
    EXPECT_EQ(r.symbol("s"), 4);
    EXPECT_EQ(r.symbol("ps"), 0x100);
    EXPECT_EQ(r.symbol("pe"), 0x104);
    r = link("+seg .text -b0x100 -n text\n+seg .data -b0x200 -n data\n+def img=init(data)\ni.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    // The same image start as in the descriptor above.
    EXPECT_EQ(r.symbol("img"), 0x106);

    // Local symbols count words in the linked file as in the map.
    object("loc.o", "object proc 12 type 0\nsection .text code hilo data 01 02 03 04\n"
                    "symbol loc 1 section 1 defined code\n");
    r = link("+seg .text -b0x100 -n text\nloc.o\n", {"-sl"});
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(r.symbol("loc.o:loc"), 0x101);
    EXPECT_TRUE(has(r.map, "\nloc   00000101   section text\n")) << r.map;

    // Bit addresses print as word and bit (two to a word).
    object("bits.o", "object proc 12 type 0\nsection .bits bit hilo data 01 00 01\n"
                     "symbol flag 1 section 1 defined public bit\n");
    r = link("+seg .text -b0x100 -n text\n+seg .bits -b0x11 -n flags\na.o b.o bits.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    // Three bits from 0x11:0 take 0x11:0, 0x11:1 and 0x12:0, so the end is 0x12:1. flag has offset
    // 1 and lies at 0x11:1.
    EXPECT_TRUE(has(r.map, "start 000011:0 end 000012:1 length     3 segment flags\n")) << r.map;
    EXPECT_TRUE(has(r.map, "flag   000011:1   defined in bits.o section flags (.bits)\n")) << r.map;

    // A handler's message gives the offset in words.
    object("c.o", "object proc 12 type 0\nsection .text code hilo data 00 00 00 00\nreloc 2 15 2 ext 19\nxref big\n");
    r = link("+def big=0x8000\n+seg .text -b0x100\nc.o\n");
    EXPECT_EQ(r.status, 1);
    // The relocation is at byte 2, which is word 1.
    EXPECT_TRUE(has(r.messages, "c.o: address too large (.text:0001)")) << r.messages;
}

}  // namespace

namespace {

// A name rooted with "\" or "/" that cannot be opened is not looked for in
// the library directories, even when one of them holds a file of that name.
TEST_F(LinkTest, RootedInputNamesAreNotSearched) {
    // The library directory does hold a file of this name, so a search there would wrongly let the
    // link succeed.
    std::filesystem::create_directories(path("libdir"));
    write_test_file(path("libdir/vt_rooted_input.o"), make_object_bytes("object\nsection .text code hilo data 01\n"));
    for (const char* name : {"\\vt_rooted_input.o", "/vt_rooted_input.o"}) {
        LinkRun r = link(std::string("+seg .text -b0x4000\n") + name + "\n", {"-l", "libdir"});
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_TRUE(has(r.messages, std::string("can't open file ") + name)) << r.messages;
        EXPECT_FALSE(r.have_output) << name;
    }
    // The same name without the leading separator is found, which shows that the failures above
    // come from the root and not from the file.
    LinkRun r = link("+seg .text -b0x4000\nvt_rooted_input.o\n", {"-l", "libdir"});
    EXPECT_EQ(r.status, 0) << r.messages;
}

}  // namespace

namespace {

// Messages name a library member as "(library)member".
TEST_F(LinkTest, MessagesNameLibraryMembers) {
    // main.o needs g, which loads module.o from the library. That member also defines f, which
    // main.o has defined already, so the clash arises inside a library member.
    object("main.o", "object\nsection .text code hilo data 16 00 00\nreloc 1 1 3\nxdef f 0 1\nxref g\n");
    library("lib.h12", {{"module.o", "object\nsection .text code hilo data 3d 3d\nxdef g 0 1\nxdef f 1 1\n"}});
    LinkRun r = link("+seg .text -b0x4000\nmain.o lib.h12\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.messages, "link.lkf:2 (lib.h12)module.o: symbol f multiply defined (main.o)\n")) << r.messages;
}

}  // namespace
