// File-level records: data objects and their contents, sections, equates,
// switch tables written as data, and debug data.
#include <gtest/gtest.h>

#include "tools/codegen/tests/test_support.h"

namespace {

using cg_test::generate;
using cg_test::ScratchDir;

// The text after the ".info" block and before the closing lines.
std::string body(const std::string& text) {
    // Searches from the end, so the last occurrence of each marker bounds the text.
    size_t start = text.rfind("\t.info\n");
    size_t end = text.rfind("\tend\n");
    // A missing marker gives a string that matches no expected text, so the case fails with a
    // readable difference instead of substr working on npos.
    if (start == std::string::npos || end == std::string::npos) return "<no text>";
    // Skips the marker itself: a tab, five characters and a newline make 7.
    start += 7;
    return text.substr(start, end - start);
}

// One row of a test table. The records leave out the file header, which run_cases adds, and
// expected is the exact text that body() must return; name only labels failures.
struct DataCase {
    const char* name;
    std::string records;
    std::vector<std::string> options;
    std::string expected;
};

// Generates each case in its own scratch directory, compares the text between the markers, then
// passes the whole output to the assembler. The checks are EXPECT, so one failing case does not
// hide the later ones.
void run_cases(const std::vector<DataCase>& cases) {
    for (const DataCase& c : cases) {
        ScratchDir dir;
        // The cases are const, so the option common to all of them is added to a copy.
        std::vector<std::string> options = c.options;
        options.push_back("-no");
        // The file name t.c set here is the one that the file-level assembly case expects in its
        // .sfile line.
        auto g = generate(dir, "HDR FILE t\"t.c\" " + c.records, options);
        EXPECT_EQ(g.status, 0) << c.name << ": " << g.err;
        EXPECT_EQ(body(g.text), c.expected) << c.name;
        auto a = cg_test::assemble(dir, g.text);
        EXPECT_EQ(a.status, 0) << c.name << ": " << a.out << a.err;
        // Output of any kind counts as a failure, so a message from the assembler is caught even
        // when its status is 0.
        EXPECT_EQ(a.out + a.err, "") << c.name;
    }
}

// Integers are cut to their size: 0x1FF in one byte becomes 255, and 0xFFFF in a word prints as
// -1. A real too large for a single becomes infinity (1e300 gives 32640, or 0x7F80), and a
// two-byte real keeps only the high word of the single. The far address 0x3C123 splits into page
// 15 (0x3C123 / 0x4000) and an offset of 0x123 above 0x8000, which is 0x8123 and prints as -32477.
TEST(Data, Values) {
    run_cases({
        {"integers", R"(DATA b0 n"x" INT b2 l0xFFFF INT b1 l0x1FF INT b4 l-70000 DEND)", {},
         "\tswitch\t.data\n_x:\n\tdc.w\t-1\n\tdc.b\t255\n\tdc.l\t-70000\n"},
        // Reals: big-endian IEEE words; singles round to the nearest float (0.1 ends in ...CD); -0.0 keeps its sign.
        {"reals", R"(DATA b0 n"r" REAL b4 d1.5 REAL b8 d1.5 REAL b4 d-0.0 REAL b4 d1e300 REAL b4 d0.1 REAL b2 d1.5 DEND)",
         {},
         "\tswitch\t.data\n_r:\n\tdc.w\t16320,0\n\tdc.w\t16376,0,0,0\n\tdc.w\t-32768,0\n"
         "\tdc.w\t32640,0\n\tdc.w\t15820,-13107\n\tdc.w\t16320\n"},
        {"addresses", R"(EXTERN n"x" w0 l0 EXTERN n"z" w0x1000 l0 DATA b0 n"p" ADDRW n"x" l2 ADDRW n"x" l-2 ADDRW N0 l0x1234 ADDRB n"z" l0 ADDRL n"x" w0 l0 DEND)",
         {}, "\txref\t_x\n\txref.b\t_z\n\tswitch\t.data\n_p:\n\tdc.w\t_x+2\n\tdc.w\t_x-2\n\tdc.w\t4660\n\tdc.b\t_z\n\tdc.l\t_x\n"},
        {"far addresses", R"(EXTERN n"x" w0x3000 l0 DATA b0 n"p" ADDRL n"x" w0x3000 l0 ADDRL N0 w0x3000 l0x3C123 DEND)", {},
         "\txref\t_x\n\tswitch\t.data\n_p:\n\tdc.w\t_x\n\tdc.b\tpage(_x),0\n\tdc.w\t-32477\n\tdc.b\t15,0\n"},
        {"function address in a table", R"(EXTERN fn"f" w0x0800 l0 DATASPACE b0 w0x8000 l2 n"tab" ADDRW fn"f" l0 DEND)", {},
         "\txref\t_f\n.const:\tsection\t.data\n_tab:\n\t.dcall\t\"_tab.T:_f\"\n\tdc.w\t_f\n"},
    });
}

// Quoted text breaks after 18 characters, so 20 bytes need two lines. A byte that cannot be quoted
// is written as a number and ends its line, while a line that starts with such a byte stays
// numeric for six values. The closing zero follows a short chunk at once, but a chunk of 255 bytes
// gets none, and the empty chunk after it supplies the zero.
TEST(Data, Strings) {
    run_cases({
        {"short", R"(LITERAL b0 w0 L3 STRING b3 x"abc" DEND)", {},
         ".const:\tsection\t.data\nL3:\n\tdc.b\t\"abc\",0\n"},
        {"20 printable bytes", R"(LITERAL b0 w0 L3 STRING b20 x"abcdefghij klmnopqrs" DEND)", {},
         ".const:\tsection\t.data\nL3:\n\tdc.b\t\"abcdefghij klmnopq\"\n\tdc.b\t\"rs\",0\n"},
        {"control bytes and quotes", R"(LITERAL b0 w0 L3 STRING b6 x"a\nb\"cd" DEND)", {},
         ".const:\tsection\t.data\nL3:\n\tdc.b\t\"a\",10\n\tdc.b\t\"b\",34\n\tdc.b\t\"cd\",0\n"},
        {"numeric line", R"(LITERAL b0 w0 L3 STRING b8 x"\x01\xFFabcdef" DEND)", {},
         ".const:\tsection\t.data\nL3:\n\tdc.b\t1,255,97,98,99,100\n\tdc.b\t\"ef\",0\n"},
        // Bytes the writer's notation would rewrite reach the object unchanged.
        {"notation characters", R"(LITERAL b0 w0 L3 STRING b10 x"a;b$<>~%`\\" DEND)", {},
         ".const:\tsection\t.data\nL3:\n\tdc.b\t\"a;b$<>~%`\\\",0\n"},
        {"255 bytes and an empty chunk", R"(LITERAL b0 w0 L3 STRING b255 x"{97*255}" STRING b0 DEND)", {},
         ".const:\tsection\t.data\nL3:\n" + [] {
             std::string s;
             // Fourteen lines of 18 characters make 252, and the three on the next line complete
             // the 255.
             for (int i = 0; i < 14; ++i) s += "\tdc.b\t\"" + std::string(18, 'a') + "\"\n";
             return s + "\tdc.b\t\"aaa\"\n\tdc.b\t0\n";
         }()},
    });
}

// An object made only of reserved space goes to .bss, but one initialized byte moves all of it to
// .data, as does the -bss option. For DATASPACE the space word selects the section: 0x1000 gives
// .ubsct, 0x3000 gives .fdata and 0x8000 constants, which under -ct are written with no section
// line at all. A b1 in the object record puts "even" before the label.
TEST(Data, SectionsOfObjects) {
    run_cases({
        {"bss", R"(DATA b0 n"x" RESERVE l2 DEND)", {}, "\tswitch\t.bss\n_x:\n\tds.b\t2\n"},
        {"no bss", R"(DATA b0 n"x" RESERVE l2 DEND)", {"-bss"}, "\tswitch\t.data\n_x:\n\tds.b\t2\n"},
        {"zero page bss", R"(DATASPACE b0 w0x1000 l1 n"z" RESERVE l1 DEND)", {}, "\tswitch\t.ubsct\n_z:\n\tds.b\t1\n"},
        // A size of 64 KB and more goes whole to the assembler (the linker
        // finds a segment it does not fit), in bss, in data and in far data.
        {"large bss", R"(DATA b0 n"a" RESERVE l65600 DEND)", {}, "\tswitch\t.bss\n_a:\n\tds.b\t65600\n"},
        {"large reserve in data", R"(DATA b0 n"a" INT b1 l7 RESERVE l90000 DEND)", {},
         "\tswitch\t.data\n_a:\n\tdc.b\t7\n\tds.b\t90000\n"},
        {"large far data", R"(DATASPACE b0 w0x3000 l100000 n"f" RESERVE l100000 DEND)", {},
         ".fdata:\tsection\t.data,new\n_f:\n\tds.b\t100000\n"},
        {"reserve then data", R"(DATA b1 n"x" RESERVE l2 INT b1 l7 DEND)", {},
         "\tswitch\t.data\n\teven\n_x:\n\tds.b\t2\n\tdc.b\t7\n"},
        // A far object of size 0 makes the next far object start a new section.
        {"far data", R"(DATASPACE b0 w0x3000 l2 n"a" INT b2 l1 DEND DATASPACE b0 w0x3000 l0 n"b" DEND
                        DATASPACE b0 w0x3000 l2 n"c" INT b2 l1 DEND)",
         {},
         ".fdata:\tsection\t.data\n_a:\n\tdc.w\t1\n.fdata:\tsection\t.data,new\n_b:\n"
         ".fdata:\tsection\t.data,new\n_c:\n\tdc.w\t1\n"},
        {"far data joined", R"(DATASPACE b0 w0x3000 l2 n"a" INT b2 l1 DEND)", {"-df"}, "\tswitch\t.data\n_a:\n\tdc.w\t1\n"},
        {"constants in code", R"(DATASPACE b0 w0x8000 l2 n"k" INT b2 l1 DEND)", {"-ct"}, "_k:\n\tdc.w\t1\n"},
        {"eeprom", R"(SPACE t"eeprom" DATASPACE b0 w0x0080 l2 n"e" INT b2 l1 DEND)", {},
         ".eeprom:\tsection\t.data\n_e:\n\tdc.w\t1\n"},
        {"named constant section under cs", R"(SECTION w0x8000 s"tables" DATASPACE b1 w0x8000 l2 n"k" INT b2 l1 DEND)",
         {"-cs"}, ".tables.w:\tsection\t.data,even\n\teven\n_k:\n\tdc.w\t1\n"},
    });
}

// An equate keeps the low 16 bits of its value, so 0x10000 becomes 0. Named equates are also
// exported unless -na is given, while a numbered label such as L5 is not. With -l the equates are
// enclosed in nolist and list. File-level assembly is followed by a return to .text and an empty
// .sfile, before the next object selects its own section.
TEST(Data, Declarations) {
    run_cases({
        {"public and extern", R"(PUBLIC n"x" w0 l2 EXTERN n"y" w0 l0 EXTERN n"z" w0x1000 l0)", {},
         "\txdef\t_x\n\txref\t_y\n\txref.b\t_z\n"},
        {"equates", R"(EQU b0 a"PORTA" l0x10000 EQU b0 L5 l3)", {}, "_PORTA:\tequ\t0\n\txdef\t_PORTA\nL5:\tequ\t3\n"},
        {"equates without xdef", R"(EQU b0 a"PORTA" l1)", {"-na"}, "_PORTA:\tequ\t1\n"},
        {"equates in a listing", R"(EQU b0 a"PORTA" l1 DATA b0 n"x" INT b1 l1 DEND)", {"-l"},
         "\tnolist\n_PORTA:\tequ\t1\n\txdef\t_PORTA\n\tlist\n\tswitch\t.data\n_x:\n\tdc.b\t1\n"},
        {"file-level assembly", R"(LINE l5 ASM b10 x" nop\n nop\n" DATA b0 n"x" INT b1 l1 DEND)", {},
         "\t.sfile\t\"t.c\",5\n nop\n nop\n\tswitch\t.text\n\t.sfile\n\tswitch\t.data\n_x:\n\tdc.b\t1\n"},
    });
}

// The table is written before the function, although its records follow the first case. A run
// holds a count, a first value and one label per value: 6 and 10 map 10 to L5, 11 to L7 and so on
// up to 15. A zero word ends the runs, then come the number of single cases, their label and value
// pairs, and a last label taken from the SWTABLE record. Long values use dc.l and the c_jltab
// routine in place of c_jtab.
TEST(Data, SwitchTablesAsData) {
    run_cases({
        {"word table",
         R"(FUNC fn"f" w0x0800 l0 SWORD w3 CASE w5 l0 RETURN
            SWTABLE b0 w3 w7 w7 w2 RUN w6 l10 w5 w7 w5 w7 w5 w5 CASES w1 l100 w5 SDONE CASE w7 l0 RETURN FEND)",
         {},
         ".const:\tsection\t.data\nL3:\n\tdc.w\t6\n\tdc.w\t10\n\tdc.w\tL5\n\tdc.w\tL7\n\tdc.w\tL5\n\tdc.w\tL7\n"
         "\tdc.w\tL5\n\tdc.w\tL5\n\tdc.w\t0,1\n\tdc.w\tL5\n\tdc.w\t100\n\tdc.w\tL7\n"
         "\tswitch\t.text\n_f:\n\tldy\t#L3\n\tjmp\tc_jtab\nL5:\n\trts\nL7:\n\trts\n\txref\tc_jtab\n"},
        {"long table",
         R"(FUNC fn"f" w0x0800 l0 SLONG w3 CASE w5 l0 RETURN
            SWTABLE b0 w3 w7 w1 w4 CASES w1 l-100000 w5 SDONE CASE w7 l0 RETURN FEND)",
         {},
         ".const:\tsection\t.data\nL3:\n\tdc.w\t0,1\n\tdc.w\tL5\n\tdc.l\t-100000\n\tdc.w\tL7\n"
         "\tswitch\t.text\n_f:\n\tldy\t#L3\n\tjmp\tc_jltab\nL5:\n\trts\nL7:\n\trts\n\txref\tc_jltab\n"},
    });
}

// Calls generate directly because run_cases puts a fixed plain HDR in front of the records, and
// this case needs HDR(0,4).
TEST(Data, DebugRecords) {
    ScratchDir dir;
    auto g = generate(dir, R"(HDR(0,4) FILE t"t.c" DFILE b0 t"t.c" DLABEL b0 L9 INT b2 l1 DSYM b0 t"t.c~main" TEXT s"main")");
    // Stops the test here on failure, since the checks below would only repeat it on unusable
    // text.
    ASSERT_EQ(g.status, 0) << g.err;
    // Label 9 of the records is expected as L11 in the output.
    EXPECT_NE(g.text.find("\tswitch\t.debug\nXL:\n\t.dopt\t\"t.c:0\",L2\n\t.dfile\t\"t.c\"\nL11:\n\tdc.w\t1\n"
                          "\t.dtable\t\"t.c~main\"\n\t.dstring\t\"~main\"\nL2:\n\tdc.l\t256\n"),
              std::string::npos)
        << g.text;
    // The search above only proves that its block is present; this count covers the whole output,
    // so a long value added or lost elsewhere also fails.
    EXPECT_EQ(cg_test::count_lines_with(g.text, "\tdc.l\t"), 17);
}

}  // namespace
