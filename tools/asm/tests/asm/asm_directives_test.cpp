// Statements and the data, symbol and location directives.
#include <gtest/gtest.h>

#include "tools/asm/tests/asm/asm_test_util.h"

namespace {

// One source, the options to assemble it with, and the .text it must give as hex bytes.
struct BytesCase {
    const char* source;
    const char* options;
    const char* text;  // expected .text bytes
};

// Some values worked out: "abc" in dc.w is padded in front to whole words, and after a nop two
// zeros precede it instead of one. The bit symbol $30:3 has the value $30*8+3 = $183. With -m, 300
// is cut to its low byte $2c; without it the same line is an error. The align 4 at offset 1 adds
// three zeros, and the even at offset 5 adds one $11.
TEST(Directives, EmittedBytes) {
    const BytesCase cases[] = {
        {"\tdc.w\t\"abc\"\n", "", "00 61 62 63"},
        {"\tnop\n\tdc.w\t\"abc\"\n", "", "a7 00 00 61 62 63"},
        {"\tdc.l\t\"abcdef\"\n", "", "00 00 61 62 63 64 65 66"},
        {"\tdc.b\t200,-256,255,\"xy\"\n", "", "c8 00 ff 78 79"},
        {"\tdc.b\t300\n", "-m", "2c"},
        {"\tfcb\t1\n\tfdb\t2\n\tfcc\t\"z\"\n", "", "01 00 02 7a"},
        {"\tdcb\t3,$41\n\tdcb.w\t2,1\n", "", "41 41 41 00 01 00 01"},
        {"\tdcb\t4,167\n", "", "a7 a7 a7 a7"},
        {"\tds\t2\n\tds.w\t1\n\tds.l\t1\n", "-f255", "ff ff ff ff ff ff ff ff"},
        {"\tds\t0\n\tnop\n", "-m", "a7"},
        {"\tnop\n\talign\t4\n\tnop\n\teven\t$11\n", "", "a7 00 00 00 a7 11"},
        {"\tdc.b\t1\n\teven\n", "-f7", "01 07"},
        {"\tds\t$20\n\torg\t$100\n\tnop\n", "", ""},  // checked by size below
        {"v:\tequ\t$30:3\n\tdc.w\tv\n", "", "01 83"},
        {"v:\tset\t1\n\tdc.b\tv\nv:\tset\tv+1\n\tdc.b\tv\n", "", "01 02"},
        {"#define\tFOO\t10L\n#define\tBAR\n\tdc.b\tFOO,BAR\n", "", "0a 01"},
        {"name:\tlit\t\"$12+1\"\n\tdc.b\tname\n", "", "13"},
        {"\tDC.B\t1\n\tNoP\n\tLDAA\t#2\n", "", "01 a7 86 02"},
        {"only:\n\tdc.w\tonly\n", "", "00 00"},
        {"\tif\t0\n\tbogus\tstuff\n\tendif\n\tnop\n", "", "a7"},
        {"lab\tnop\n\tdc.w\tlab\n", "-m", "a7 00 00"},
        {"* comment\n\tnop\n", "-m", "a7"},
    };
    for (const BytesCase& c : cases) {
        AsmResult run = assemble(c.source, c.options);
        // The assertion ends the whole test, so cases after the first one that fails to assemble
        // are not run.
        ASSERT_EQ(run.status, 0) << c.source << run.err;
        std::vector<uint8_t> text = section_bytes(run.object(), ".text");
        // An empty text marks the org case, too long to spell out: ds fills 0 to $1f, org pads on
        // to $100, and the nop makes $101 bytes.
        if (std::string(c.text).empty()) {
            ASSERT_EQ(text.size(), 0x101u) << c.source;
            EXPECT_EQ(text[0x100], 0xa7);
            // Offset $20 is the first byte of the gap that org fills, just past the ds block.
            EXPECT_EQ(text[0x20], 0x00);
        } else {
            EXPECT_EQ(text, hex(c.text)) << c.source;
        }
    }
}

// With -a the org moves the section's start address instead of padding up to it, so the data is
// three bytes long. The address of lab is then final, dc.w writes $0100 directly, and no
// relocation remains.
TEST(Directives, OrgInAbsoluteSectionSetsTheOrigin) {
    AsmResult run = assemble("\torg\t$100\nlab:\tnop\n\tdc.w\tlab\n", "-a");
    ASSERT_EQ(run.status, 0) << run.err;
    ObjectFile obj = run.object();
    const ObjectSection* text = section_named(obj, ".text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->physical_address, 0x100u);
    EXPECT_EQ(text->logical_address, 0x100u);
    EXPECT_EQ(text->data, hex("a7 01 00"));
    EXPECT_TRUE(text->flow.codes.empty());
}

// Inside the offset block each ds.w advances the counter by two without emitting anything, giving
// f0 = 0, f1 = 2 and c = 4. The nop lands at the start of .text, so the block ends there without a
// switch. The -p option is there to give c a symbol record to inspect.
TEST(Directives, OffsetBlockLabels) {
    AsmResult run = assemble(
        "\toffset\t0\nf0:\tds.w\t1\nf1:\tds.w\t1\nc:\tds.w\t1\n\tnop\n\tdc.b\tf0,f1,c\n", "-p");
    ASSERT_EQ(run.status, 0) << run.err;
    ObjectFile obj = run.object();
    EXPECT_EQ(section_bytes(obj, ".text"), hex("a7 00 02 04"));
    const SymbolRecord* c = symbol_named(obj, "c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->flags & 0x10, 0x10);
    EXPECT_EQ(c->value, 4u);
}

// The dc lines matter: an external that is declared but not used gets no record. The expected
// flags follow a pattern: the byte forms add 0x08 to the plain ones (0x06 to 0x0E, 0x26 to 0x2E),
// xbit adds 0x20 and xref.l adds 0x40. The defined dd differs from all of them.
TEST(Directives, ExternalDeclarations) {
    AsmResult run = assemble(
        "\txref\tw\n\txrefb\tb1\n\txref.b\tb2\n\txref.l\tl\n\txbit\tt\n\txbit.b\ttb\n\txdef\tdd\ndd:\tnop\n"
        "\tdc.w\tw,l,t\n\tdc.b\tb1,b2,tb\n");
    ASSERT_EQ(run.status, 0) << run.err;
    ObjectFile obj = run.object();
    const std::pair<const char*, uint8_t> want[] = {
        {"w", 0x06}, {"b1", 0x0E}, {"b2", 0x0E}, {"l", 0x46}, {"t", 0x26}, {"tb", 0x2E}, {"dd", 0x85},
    };
    for (const auto& [name, flags] : want) {
        const SymbolRecord* s = symbol_named(obj, name);
        ASSERT_NE(s, nullptr) << name;
        EXPECT_EQ(s->flags, flags) << name;
    }
    // Declared but neither defined nor used: no record.
    run = assemble("\txref\tunused\n\tnop\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.object().symbols.empty());
}

// The flags include the same 0x10 bit that the offset label c carries above; the value is stored
// as is.
TEST(Directives, EquatesPublicWithPe) {
    AsmResult run = assemble("k:\tequ\t7\n", "-pe");
    ASSERT_EQ(run.status, 0) << run.err;
    ObjectFile obj = run.object();
    const SymbolRecord* k = symbol_named(obj, "k");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->flags, 0x15);
    EXPECT_EQ(k->value, 7u);
}

// A messg text goes to standard output and the run still succeeds. A fail text goes to the error
// output after the file and line, and a numeric operand is printed as "fail 42".
TEST(Directives, MessagesAndUserErrors) {
    AsmResult run = assemble("\tmessg\t\"hello\"\n\tnop\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "hello\n");
    run = assemble("\tfail\t\"custom text\"\n");
    EXPECT_EQ(run.err, "#error vam12 t.s:1\tcustom text\n");
    run = assemble("#error\t42\n");
    EXPECT_EQ(run.err, "#error vam12 t.s:1\tfail 42\n");
}

// Several cases sit just past a limit: dc.b accepts -256 to 255 in the byte cases above, so -257
// is refused here, and org 1 comes after two nops, when the counter is already 2.
TEST(Directives, Errors) {
    const std::pair<const char*, const char*> cases[] = {
        {"\tdc.b\t300\n", "value too large"},
        {"\tdc.b\t-257\n", "value too large"},
        {"\tds\t0\n", "illegal size"},
        {"l:\tds\tl\n", "relocatable expression not allowed"},
        {"\tnop\n\tnop\n\torg\t1\n", "cannot move back current pc"},
        {"\tequ\t3\n", "missing label"},
        {"\talign\t0\n", "illegal alignment"},
        {"\teven\t300\n", "illegal fill value"},
        {"\tdcb\t-1,0\n", "value too large"},
        {"\tdcb\t2\n", "syntax error"},
        {"l:\tdcb\tl,1\n", "relocatable expression not allowed"},
        {"v:\tequ\t1:9\n", "invalid bit number"},
        {"l:\tnop\nv:\tset\tl\n", "relocatable expression not allowed"},
        {"v:\tequ\tv\n", "recursive definition of symbol v"},
        {"n:\tlit\t5\n", "bad literal definition"},
        {"\tnop junk\n", "bad comment delimiter"},
        {"\tfrobnicate\n", "unknown instruction frobnicate"},
        {"\txdef\t1$\n", "bad symbol name: 1$"},
        {"\txref\n", "missing label"},
        {"\tmessg\n", "syntax error"},
        {"\t.info\t5\n", "syntax error"},
        {"\tfail\tl\nl:\n", "relocatable expression not allowed"},
    };
    for (const auto& [source, message] : cases) {
        AsmResult run = assemble(source);
        EXPECT_EQ(run.status, 1) << source;
        // The leading tab and closing newline make the search match the complete message, not just
        // part of a longer one.
        EXPECT_NE(run.err.find(std::string("\t") + message + "\n"), std::string::npos) << source << run.err;
        // A failed run must not leave an object file behind.
        EXPECT_FALSE(run.exists("t.o")) << source;
    }
}

// The comparison covers the entire error output, so a second message for the other operand of the
// same statement would fail it.
TEST(Directives, OneDiagnosticPerStatement) {
    AsmResult run = assemble("\tdc.b\t1/0,'ABCDEF'\n");
    EXPECT_EQ(run.err, "#error vam12 t.s:1\tzero divide\n");
}

// Only the label written with a colon becomes public. The dc.w shows that a reference alone does
// not give col a symbol record.
TEST(Directives, ColonLabelsPublicWithMi) {
    AsmResult run = assemble("pub:\tnop\ncol\tnop\n\tdc.w\tcol\n", "-mi");
    ASSERT_EQ(run.status, 0) << run.err;
    ObjectFile obj = run.object();
    ASSERT_NE(symbol_named(obj, "pub"), nullptr);
    EXPECT_EQ(symbol_named(obj, "col"), nullptr);
}

}  // namespace
