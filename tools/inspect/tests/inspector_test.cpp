// End-to-end listings of vinsp: objects and linked files made by the test
// builders are printed with each option set and compared byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "tools/asm/testing/object_builder.h"

namespace {

// What one run left behind: its exit code, or -1 if the shell did not exit normally, and the full
// text of both output streams.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// A file that cannot be opened gives an empty string, just like an empty one, so tests for a
// missing file call access instead.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test works in a temporary directory of its own, removed afterwards. Input files are written
// there and named relatively, so the expected messages don't depend on where the directory lies.
class Inspector : public ::testing::Test {
protected:
    std::string dir;

    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/vinsp_test_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf " + dir).c_str()); }

    std::string file(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::string path = dir + "/" + name;
        write_test_file(path, bytes);
        return path;
    }

    // Runs vinsp in the test directory (operands are relative names).
    Outcome run(const std::string& arguments) {
        // The arguments go through the shell as they are. The two streams are kept apart so that
        // listing and messages can be compared separately; each run overwrites the files of the
        // one before.
        std::string command = "cd " + dir + " && " + std::string(VT_BIN_DIR) + "/vinsp " +
                              arguments + " >stdout.txt 2>stderr.txt";
        // system returns a wait status, from which the exit code has to be extracted.
        int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(dir + "/stdout.txt"),
                slurp(dir + "/stderr.txt")};
    }
};

// One object with a case for most branches of the printers: plain, reserved and absolute bit
// sections, relocations with and without addends, info text, a weak, an undefined and a bit
// symbol, and a debug record of kind 99, whose kind word prints empty. The relocations of .text at
// offsets 1, 1, 4 and 9 come out as skips of 1, 3 and 5, with none between the two that share an
// offset.
const char* kObject = R"(
object
section .text code hilo data 16 00 00 86 01 CC 12 34 15 40 A7 3D
reloc 1 1 7
reloc 1 15 6 ext 0
reloc 4 0 1
reloc 9 15 8 ext 17 5
section .data hilo data 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11
reloc 4 4 1 addend 0x123456
reloc 6 7 9 addend 0x1234
section .bss bss hilo reserve 100
section bits abs bit at 0x4003 data 01
section .info. none
info "> a.o: 12 Dec 2026 05:10"
info "vam12 V4.7.8:"
xdef _main 0 .text
xref _printf
symbol _w 3 section 2 defined public weak
symbol _flag 0x20001 section bits defined public bit absolute
debug line 4 1 "12"
debug 99 0 0 "odd"
)";

// What a run without options prints for kObject. The newline that opens the raw string belongs to
// the listing. The 17 reloc bytes of .text are three skips of 1 byte, two plain items of 2, one
// extended item of 3 and one of 7; the 39 bytes of .info. are texts of 24 and 13 characters, each
// with its NUL.
const char* kDefaultListing = R"(
header:

object format
processor number 1, type 5
5 sections
4 symbols
2 debug symbols

sections:

.text: hilo code
       12 data  bytes (0x000c)
       17 reloc bytes (0x0011)
.data: hilo
       18 data  bytes (0x0012)
       11 reloc bytes (0x000b)
.bss: bss hilo
      100 reserved bytes (0x0064)
bits: absolute bit, at address 0x800:3
        1 data  bits  (0x0001)
        0 reloc bytes (0x0000)
.info.: no attribute
       39 data  bytes (0x0027)
        0 reloc bytes (0x0000)

symbols:

_main:          00000000 section .text defined public
_printf:        00000000 section extern public
_w:             00000003 section .data defined weak public
_flag:          004000:1 section bits defined public bit absolute
)";

// The same object with every printer but info, and with file offsets. The first data lies at 228,
// after a 28-byte header and five entries of 40 bytes; each later offset adds the size before it,
// and .bss adds nothing. The symbols take 48 bytes: four heads of 7 and 20 bytes of names,
// counting the space that marks _w as weak. The empty line after the debug count belongs to the
// verbose form.
const char* kFullListing = R"(
header:

object format
processor number 1, type 5
5 sections
4 symbols in 48 bytes at offset 326
2 debug symbols in 19 bytes at offset 374


sections:

.text: (1) hilo code
       12 data  bytes (0x000c) at 228
       17 reloc bytes (0x0011) at 240
   0000   16 00 00 86 01 cc 12 34 15 40 a7 3d
           skip(1) rel(1,7) rel(15,6)0 skip(3) rel(0,1)
           skip(5) rel(15,8)17+5
.data: (2) hilo
       18 data  bytes (0x0012) at 257
       11 reloc bytes (0x000b) at 275
   0000   00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f
   0010   10 11
           skip(4) rel(4,1)+123456 skip(2) rel(7,9)+1234
.bss: (3) bss hilo
      100 reserved bytes (0x0064)
bits: (4) absolute bit, at address 0x800:3
        1 data  bits  (0x0001) at 286
        0 reloc bytes (0x0000) at 287
   0000   01
.info.: (5) no attribute
       39 data  bytes (0x0027) at 287
        0 reloc bytes (0x0000) at 326
   0000   3e 20 61 2e 6f 3a 20 31 32 20 44 65 63 20 32 30
   0010   32 36 20 30 35 3a 31 30 00 76 61 6d 31 32 20 56
   0020   34 2e 37 2e 38 3a 00

symbols:

(6) _main:          00000000 section .text defined public code
(7) _printf:        00000000 section extern public
(8) _w:             00000003 section .data defined weak public
(9) _flag:          004000:1 section bits defined public bit absolute

debug symbols:

00000004 .dline   12 (1)
00000000 .d       odd (0)
)";

// The option rules pick the printers: no option prints header, sections and
// symbols; x alone only the debug records; i only the .info. text even with s;
// r alone the numbered sections and flows without symbols.
TEST_F(Inspector, OptionRulesChooseThePrinters) {
    file("a.o", make_object_bytes(kObject));
    // The r option alone: sections get their numbers and flows, but there are no file offsets, no
    // dumps and no header.
    const std::string sections_with_flows = R"(
sections:

.text: (1) hilo code
       12 data  bytes (0x000c)
       17 reloc bytes (0x0011)
           skip(1) rel(1,7) rel(15,6)0 skip(3) rel(0,1)
           skip(5) rel(15,8)17+5
.data: (2) hilo
       18 data  bytes (0x0012)
       11 reloc bytes (0x000b)
           skip(4) rel(4,1)+123456 skip(2) rel(7,9)+1234
.bss: (3) bss hilo
      100 reserved bytes (0x0064)
bits: (4) absolute bit, at address 0x800:3
        1 data  bits  (0x0001)
        0 reloc bytes (0x0000)
.info.: (5) no attribute
       39 data  bytes (0x0027)
        0 reloc bytes (0x0000)
)";
    // `listing` is the complete standard output expected for `arguments`; every case must also
    // exit with 0 and write nothing to standard error.
    struct Case {
        const char* arguments;
        std::string listing;
    } cases[] = {
        {"a.o", kDefaultListing},
        {"-x a.o", "\ndebug symbols:\n\n00000004 .dline   12\n00000000 .d       odd\n"},
        {"-i -s a.o", "> a.o: 12 Dec 2026 05:10\nvam12 V4.7.8:\n"},
        {"-r a.o", sections_with_flows},
        {"-hrdsxv a.o", kFullListing},
    };
    for (const auto& c : cases) {
        Outcome r = run(c.arguments);
        EXPECT_EQ(r.status, 0) << c.arguments;
        EXPECT_EQ(r.out, c.listing) << c.arguments;
        EXPECT_EQ(r.err, "") << c.arguments;
    }
}

// Flow items as the format's examples give them, and the line breaks after
// 60 columns of items.
TEST_F(Inspector, RelocationFlowItems) {
    // The flow is given as raw bytes, so item forms can be tested that the `reloc` lines of
    // kObject do not produce, such as the long skip 41 10 and the wide index AC 01 2C.
    file("f.o", make_object_bytes(R"(
object
section .text code fill 400 0
flow 85 03 01 02 41 10 8F 00 00 01 81 01 01 82 01 01 80 01 01 8C 01 01 AC 01 2C
symbol a 0 defined public section 1
symbol b 0 public
)"));
    // Only the long skip, 1 * 256 + 16 = 272, and the extended item whose extra byte is zero: two
    // items, so the line is ended after the loop and not by the width limit.
    file("g.o", make_object_bytes(R"(
object
section .text code fill 400 0
flow 41 10 8F 00 00
)"));
    Outcome r = run("-r g.o");
    EXPECT_EQ(r.out, "\nsections:\n\n.text: (1) code\n"
                     "      400 data  bytes (0x0190)\n"
                     "        5 reloc bytes (0x0005)\n"
                     "           skip(272) rel(15,0)0\n");
    // Index 300 is above the 3 entries of f.o's tables: printed as it stands.
    r = run("-r f.o");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // Only the end is compared, as the items before it are covered by h.o below.
    EXPECT_TRUE(r.out.ends_with(" skip(1) rel(12,300)\n")) << r.out;
    // Same start as f.o, but the flow ends with an extended item that has a value: 8F 02 01 00 00
    // 00 10 prints rel(15,2)1+10.
    file("h.o", make_object_bytes(R"(
object
section .text code fill 400 0
flow 85 03 01 02 41 10 8F 00 00 01 81 01 01 82 01 01 80 01 01 8C 01 01 8F 02 01 00 00 00 10
symbol a 0 defined public section 1
symbol b 0 public
)"));
    r = run("-r h.o");
    EXPECT_EQ(r.status, 0);
    // The first line counts 18 + 12 + 13 + 12 + 12 = 67 columns and breaks after its fifth item.
    // On the second, five plain items make exactly 60, which is not above the limit, so a sixth
    // still goes on it.
    EXPECT_EQ(r.out, "\nsections:\n\n.text: (1) code\n"
                     "      400 data  bytes (0x0190)\n"
                     "       29 reloc bytes (0x001d)\n"
                     "           rel(5,3)+0102 skip(272) rel(15,0)0 skip(1) rel(1,1)\n"
                     "           skip(1) rel(2,1) skip(1) rel(0,1) skip(1) rel(12,1)\n"
                     "           skip(1) rel(15,2)1+10\n");
}

// Bit sections and bit symbols: bits on processor 1, bytes on processor 12.
TEST_F(Inspector, BitAddressesByProcessor) {
    // A format string: the same section and symbol are built for both processors, so only the
    // processor number can account for the differences.
    const char* description = R"(
object proc %d
section flags abs bit at 0x4003 data 01 02
symbol f 0x11 section 1 defined public bit
)";
    char text[256];
    std::snprintf(text, sizeof text, description, 1);
    file("p1.o", make_object_bytes(text));
    std::snprintf(text, sizeof text, description, 12);
    file("p12.o", make_object_bytes(text));
    Outcome r = run("-ns p1.o");
    // Three bits go below the colon: 0x4003 is 0x800 * 8 + 3, and 0x11 is 2 * 8 + 1.
    EXPECT_EQ(r.out, "\nsections:\n\nflags: absolute bit, at address 0x800:3\n"
                     "        2 data  bits  (0x0002)\n"
                     "        0 reloc bytes (0x0000)\n"
                     "\nsymbols:\n\nf:              000002:1 section flags defined public bit\n");
    r = run("-ns p12.o");
    // One bit goes below the colon: 0x4003 is 0x2001 * 2 + 1, and 0x11 is 8 * 2 + 1. The unit and
    // the attribute word change to byte as well.
    EXPECT_EQ(r.out, "\nsections:\n\nflags: absolute byte, at address 0x2001:1\n"
                     "        2 data  bytes (0x0002)\n"
                     "        0 reloc bytes (0x0000)\n"
                     "\nsymbols:\n\nf:              000008:1 section flags defined public byte\n");
}

// What differs in a linked file: every section has an address, with the logical one in parentheses
// where it is not the same, there are no reloc lines, and the symbol table also holds module
// records. Those are listed only because v is given.
TEST_F(Inspector, LinkedFile) {
    file("a.h12", make_object_bytes(R"D(
linked proc 1 type 7
section .text code hilo at 0xC000 data 3D 3D
section .data hilo init at 0x1000 logical 0x8000 data 01 02 03
section .bss bss hilo at 0x2000 reserve 0x40
section .info. nocontents
module ""
msec 2 .data 0x1000 0x1000
module "a.o"
msec 1 .text 0xC000
xdef _main 0xC000 1
debug line 0xC000 1 "3"
)D"));
    Outcome r = run("-hnsv a.h12");
    EXPECT_EQ(r.status, 0);
    // The module without a name prints as (init). Its offset 188 is the end of the section table,
    // 28 + 4 * 40. The three symbols are two module records and _main: 3 * 7 bytes of heads and 8
    // of names make 29.
    EXPECT_EQ(r.out, R"(
header:

executable format
processor number 1, type 7
4 sections
3 symbols in 29 bytes at offset 241
1 debug symbols in 8 bytes at offset 270


sections:

.text: hilo code, at address 0xc000
        2 data  bytes (0x0002) at 236
.data: hilo (init), at address 0x1000 (0x8000)
        3 data  bytes (0x0003) at 238
.bss: bss hilo, at address 0x2000
       64 reserved bytes (0x0040)
.info.: no attribute, at address 0x0
        0 data  bytes (0x0000) at 0

symbols:

(init):         1 sections at offset 188
a.o:            1 sections at offset 212
_main:          0000c000 section .text defined public code
)");
}

// Processor 7, type 0: a code section's data is followed by a map of the same
// length, dumped after the data.
TEST_F(Inspector, SecondDumpOfProcessorSeven) {
    ObjectFile linked = make_object("linked proc 7 type 0\nsection .text code data 01 02\n");
    std::vector<uint8_t> bytes = object_bytes(linked);
    std::vector<uint8_t> with_map = bytes;
    // The map is appended by hand. It is found because the section's data is the last thing in the
    // file and the second dump reads on from there.
    with_map.insert(with_map.end(), {0xAA, 0xBB});
    file("m.h12", with_map);
    file("short.h12", bytes);
    Outcome r = run("-d m.h12");
    EXPECT_EQ(r.out, "\nsections:\n\n.text: code, at address 0x0\n"
                     "        2 data  bytes (0x0002)\n"
                     "   0000   01 02\n\n"
                     "   0000   aa bb\n");
    r = run("-d short.h12");  // the map is missing: the data, then the read that fails
    EXPECT_EQ(r.status, 1);
    // The empty line that introduces the map is printed before the read that fails, so it ends the
    // listing.
    EXPECT_EQ(r.out, "\nsections:\n\n.text: code, at address 0x0\n"
                     "        2 data  bytes (0x0002)\n"
                     "   0000   01 02\n\n");
    // The 2 is the size of the one dump line asked for, equal to the data size.
    EXPECT_EQ(r.err, "vinsp: read error (2)\n");
}

TEST_F(Inspector, InfoSectionCases) {
    file("none.o", make_object_bytes("object\nsection .text code data 01\n"));
    file("empty.o", make_object_bytes("object\nsection .info.\n"));
    // The text does not end with a NUL, so the printer has to add the last newline itself.
    file("open.o", make_object_bytes("object\nsection .info. data 41 00 42\n"));
    // A missing or empty section is reported in the listing, not as an error message.
    EXPECT_EQ(run("-i none.o").out, "no .info. section\n");
    EXPECT_EQ(run("-i empty.o").out, ".info. section empty\n");
    EXPECT_EQ(run("-i open.o").out, "A\nB\n");
}

// Several files: a banner before each, an empty line between them; files that
// cannot be opened or have another kind are reported by name and the rest
// printed (the banner goes with the listing, which may be a result file, so
// the message names the file itself).
TEST_F(Inspector, SeveralFilesAndFailures) {
    file("a.o", make_object_bytes("object\nsection .info. data 41 00\n"));
    // A library is readable, but its format is neither that of an object nor that of a linked
    // file, so it gives the bad format result and not a read error.
    file("lib.h12", library_bytes(make_library({{"a.o", "object\n"}})));
    Outcome r = run("-i a.o missing.o lib.h12 a.o");
    EXPECT_EQ(r.status, 1);
    // No empty line follows the banner of missing.o: a file that cannot be opened returns before
    // the separator is written, while one of another kind still gets it.
    EXPECT_EQ(r.out, "************* a.o:\nA\n\n************* missing.o:\n"
                     "************* lib.h12:\n\n************* a.o:\nA\n");
    EXPECT_EQ(r.err, "vinsp: can't open missing.o\nvinsp: lib.h12: bad file format\n");
    // With a single file there is no banner, and the message leaves out the name.
    r = run("lib.h12");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "vinsp: bad file format\n");
    // A result file that would list nothing is not left behind.
    r = run("-o list.txt lib.h12 missing.o");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vinsp: lib.h12: bad file format\nvinsp: can't open missing.o\n");
    EXPECT_EQ(::access((dir + "/list.txt").c_str(), F_OK), -1);
    // The listing, banners included, goes to the result file: only the
    // message can say which file is of another kind.
    r = run("-o list.txt a.o lib.h12");
    // One file was listed, so the result file is kept, yet the status still reports the failure.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vinsp: lib.h12: bad file format\n");
}

// A damaged file is printed as far as it can be read: counts, offsets, lengths
// and indices are taken as they stand, and the first read that reaches past
// the end of the file ends the program with "read error" and the count it
// asked for, after what was read before it.
TEST_F(Inspector, DamagedFiles) {
    // The smallest object with one of each table. Its 98 bytes are the header up to 28, one
    // section entry up to 68, then data, flow, symbols and one debug record; the offsets used
    // below all rest on this layout.
    std::vector<uint8_t> good = make_object_bytes(R"(
object
section .text code data 01 02 03
reloc 1 1 2
xdef a 0 1
xref b
debug line 0 1 "1"
)");
    // Replaces a single byte in a copy, so `good` stays intact for the next case.
    auto damaged = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> b = good;
        b[at] = value;
        return b;
    };
    file("good.o", good);
    // Cut at 20, inside the 28-byte header.
    file("tiny.o", std::vector<uint8_t>(good.begin(), good.begin() + 20));
    // Cut at 50: the header is whole, but the 40 bytes of the section entry would reach to 68.
    file("table.o", std::vector<uint8_t>(good.begin(), good.begin() + 50));
    // Cut at 85: the first symbol ends at 82, and the 7 bytes of the second head no longer fit.
    file("symbols.o", std::vector<uint8_t>(good.begin(), good.begin() + 85));
    EXPECT_EQ(run("good.o").status, 0);
    // good.o is listed before tiny.o fails, but a read error discards the whole result file, that
    // listing included.
    Outcome r = run("-o out.txt good.o tiny.o");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vinsp: read error (28)\n");
    EXPECT_EQ(::access((dir + "/out.txt").c_str(), F_OK), -1) << "no half-written result file";
    // Cut inside the section table: the header it read comes first.
    r = run("table.o");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vinsp: read error (40)\n");
    EXPECT_EQ(r.out, "\nheader:\n\nobject format\nprocessor number 1, type 5\n"
                     "1 sections\n2 symbols\n1 debug symbols\n");
    // Without the header option nothing has been printed when the table read fails.
    r = run("-s table.o");
    EXPECT_EQ(r.err, "vinsp: read error (40)\n");
    EXPECT_EQ(r.out, "") << "no header asked for";
    // The header and the sections, then the symbols as far as they go.
    r = run("symbols.o good.o");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vinsp: read error (7)\n");
    EXPECT_EQ(r.out, "************* symbols.o:\n\nheader:\n\nobject format\nprocessor number 1, type 5\n"
                     "1 sections\n2 symbols\n1 debug symbols\n\nsections:\n\n.text: code\n"
                     "        3 data  bytes (0x0003)\n        3 reloc bytes (0x0003)\n\nsymbols:\n\n"
                     "a:              00000000 section .text defined public\n");
    // Data at 68, flow 01 81 02 at 71, symbols at 74, debug records at 90.
    struct Case {
        // Only used to tell the cases apart in failure messages.
        const char* what;
        // File offset of the changed byte: below 28 it is in the header, 28 + n is in the section
        // entry, 71 to 73 in the flow, and 74 + n in the first symbol record.
        size_t at;
        // 0x7F goes into the highest byte of a big-endian word and so gives a number far beyond
        // the file: the data size becomes 0x7F000003. Its dump prints 16 bytes from 68, running on
        // into the flow and the symbols; the next line asks for 16 at 84, where 14 are left.
        uint8_t value;
        // Chosen so that the damaged field is either read through or only printed: the bad data
        // offset does no harm with -n and fails with -d. With a symbol count of 4, the debug
        // record at 90 is read as a third symbol, and the fourth head fails at the end of the
        // file.
        const char* options;
        const char* err;      // "" when the file is printed whole
        const char* printed;  // a line of the listing
    } cases[] = {
        {"section name length 15", 28 + 1, 0x0F, "-n", "", ".text: code\n"},
        {"data offset beyond the file", 28 + 16, 0x7F, "-n", "", "3 data  bytes"},
        {"data offset beyond the file, dumped", 28 + 16, 0x7F, "-d", "vinsp: read error (3)\n",
         ".text: code\n"},
        {"data size beyond the file, dumped", 28 + 20, 0x7F, "-d", "vinsp: read error (16)\n",
         "   0000   01 02 03 01 81 02"},
        {"flow size beyond the file", 28 + 28, 0x7F, "-r", "vinsp: read error (256)\n", "reloc bytes"},
        {"symbol count above the records", 7, 4, "-s", "vinsp: read error (7)\n", "b:  "},
        {"symbol offset beyond the file", 8, 0x7F, "-s", "vinsp: read error (7)\n", "\nsymbols:\n\n"},
        {"debug count above the records", 19, 2, "-x", "vinsp: read error (7)\n", ".dline   1\n"},
        {"debug offset beyond the file", 20, 0x7F, "-x", "vinsp: read error (7)\n", "\ndebug symbols:\n\n"},
        {"relocation index above the tables", 73, 9, "-r", "", " skip(1) rel(1,9)\n"},
        {"skip past the data", 71, 4, "-r", "", " skip(4) rel(1,2)\n"},
        {"symbol section above the table", 74 + 5, 2, "-s", "", "a:              00000000 section (2) defined"},
        {"symbol name longer than the table", 74 + 6, 200, "-s", "vinsp: read error (200)\n", "\nsymbols:\n\n"},
    };
    for (const auto& c : cases) {
        file("bad.o", damaged(c.at, c.value));
        // The intact file after the damaged one shows whether the program went on.
        r = run(std::string(c.options) + " bad.o good.o");
        const bool clean = std::string(c.err).empty();
        EXPECT_EQ(r.status, clean ? 0 : 1) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_TRUE(r.out.starts_with("************* bad.o:\n")) << c.what;
        EXPECT_NE(r.out.find(c.printed), std::string::npos) << c.what << "\n" << r.out;
        // The banner of good.o must be there exactly when no read error is expected.
        EXPECT_EQ(r.out.find("************* good.o:") == std::string::npos, !clean) << c.what;
    }
}

TEST_F(Inspector, ResultFile) {
    file("a.o", make_object_bytes(kObject));
    Outcome r = run("-o list.txt a.o");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    // The result file must match what standard output gets without the option, byte for byte,
    // while standard output stays empty.
    EXPECT_EQ(slurp(dir + "/list.txt"), kDefaultListing);
    // The directory does not exist, so creating the file fails before any input is printed.
    r = run("-o nodir/list.txt a.o");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vinsp: can't create nodir/list.txt\n");
    EXPECT_EQ(r.out, "");
}

// Both options write to standard error and exit with 1. The option lines of the help text repeat
// the strings of the table in inspector_main in the same order, so a change there has to be made
// here too.
TEST_F(Inspector, HelpAndVersion) {
    Outcome r = run("-vers");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "VARNEL Software Object Inspector V4.5.3 - 01 Mar 2016 - Win32\n");
    r = run("-help");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "VARNEL Software Object Inspector V4.5.3\n"
                     "usage: vinsp [options] files\n"
                     "    -d    output data flows\n"
                     "    -h    output header\n"
                     "    -i    display info section\n"
                     "    -n    output sections\n"
                     "    -o*   result file name\n"
                     "    -r    output reloc flows\n"
                     "    -s    output symbol table\n"
                     "    -v    display file addresses\n"
                     "    -x    output debug symbols\n");
}

}  // namespace
