// The converter on small hand-built linked files: the reader, the ELF writer,
// the line programs, types, units, location lists and call frames.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include "tests/support/scratch_dir.h"
#include "tools/elfconv/tests/elf_view.h"

namespace {

using namespace elfconv_test;

using Bytes = std::vector<uint8_t>;

// DWARF attribute codes the tests read.
constexpr uint16_t kLocation = 0x02, kByteSize = 0x0b, kBitOffset = 0x0c, kBitSize = 0x0d, kStmtList = 0x10,
                   kLowPc = 0x11, kHighPc = 0x12, kUpperBound = 0x2f, kAddressClass = 0x33,
                   kCallingConvention = 0x36, kExternal = 0x3f, kFrameBase = 0x40, kType = 0x49, kUnitKind = 0x3120,
                   kConstValue = 0x1c, kMemberLocation = 0x38;

// A linked file of processor `number`/`type` with a code section at 0x8000
// (64 bytes), a data section, a bss section, an ".info." section, the debug
// blob and `records` (debug statements of the object builder).
std::string fixture(const Blob& blob, const std::string& records, const std::string& header = "linked proc 1 type 5",
                    const std::string& symbols = "") {
    // Sections are numbered in the order written here, from 1, and the records refer to those
    // numbers: .text is 1, .data 2, .bss 3, .info. 4 and .debug 5. Inserting or moving a section
    // line shifts them, so the 5 in every "debug file" record that uses this fixture and the
    // section numbers in the symbol lines would have to follow.
    return header + "\n"
                    "section .text code hilo at 0x8000 fill 64 0xa7\n"
                    "section .data at 0x1000 data 01 02 03 04\n"
                    "section .bss bss at 0x1100 reserve 4\n"
                    "section .info. data 41 00\n"
                    "section .debug data" + hex_bytes(blob.bytes()) + "\n"
                    "module t.o\n"
                    "msec 1 .text 0x8000\n"
                    "msec 2 .data 0x1000\n" +
           symbols + records;
}

// One function "main" of t.c from 0x8000 (line 10) to 0x8010 (entry at
// 0x8004) with line 11 at 0x8002.
std::string main_records(uint32_t descriptor, const std::string& entry = "-4.2", const std::string& start_mark = "") {
    // The descriptor is the offset write_unit returned inside the blob, and 5 is the .debug
    // section of fixture(). The start text reads file, "~", function, ":" and line, with
    // start_mark put right before the line: "+" gives "t.c~main:+10". In the entry "-4.2", 4
    // becomes the frame base offset and 2 is added to the offsets of stack parameters.
    return "debug file " + std::to_string(descriptor) + " 5 \"t.c\"\n"
           "debug start 0x8000 1 \"t.c~main:" + start_mark + "10\"\n"
           "debug entry 0x8004 1 \"t.c~main:" + entry + "\"\n"
           "debug line 0x8002 1 \"t.c:11\"\n"
           "debug endfn 0x8010 1 \"t.c:12\"\n";
}

// What readelf -a -w says on its error output about an ELF file ("" when
// it decodes everything quietly; "(no readelf)" when it is not installed).
std::string readelf_complaints(const Bytes& elf) {
    // A shell that cannot find the tool also returns a nonzero status, so one probe covers both a
    // missing and a broken readelf. The marker text differs from "", which lets the caller tell
    // "not checked" from "no complaints".
    if (std::system("m68hc11-readelf --version >/dev/null 2>&1") != 0) return "(no readelf)";
    test_support::ScratchDir dir("vdbconv-readelf");
    dir.write("t.elf", std::string(elf.begin(), elf.end()));
    // Normal output is thrown away and the error output goes to a file, since std::system gives
    // back just a status. The quotes keep a scratch path with spaces in one piece.
    std::string command = "m68hc11-readelf -a -w '" + dir.file("t.elf") + "' >/dev/null 2>'" + dir.file("err") + "'";
    int raw = std::system(command.c_str());
    std::string err = dir.read("err");
    // A run that is killed or exits nonzero without printing would otherwise return "" and pass as
    // quiet. The added word makes the result nonempty in that case.
    if (!WIFEXITED(raw) || WEXITSTATUS(raw) != 0) err += "(status)";
    return err;
}

// Besides the status, each conversion made through here has its output read by an independent
// decoder, so a test that looks at one section still notices damage in another. The checks are
// EXPECT because ASSERT needs a void function; after a failure the caller goes on with whatever
// bytes came back.
ConversionResult convert_ok(const std::string& description, ConverterOptions options = {}) {
    ConversionResult r = convert(description, options);
    EXPECT_EQ(r.status, 0) << r.stderr_text << r.stdout_text;
    std::string complaints = readelf_complaints(r.elf);
    if (complaints != "(no readelf)") {
        EXPECT_EQ(complaints, "");
    }
    return r;
}

// Checks that a failed conversion leaves no ELF bytes behind. Both streams are joined, error
// output first, so an exact comparison with one message also shows that nothing else was printed
// on either stream.
std::string failure_of(const std::string& description, ConverterOptions options = {}) {
    ConversionResult r = convert(description, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.elf.empty());
    return r.stderr_text + r.stdout_text;
}

// ---------------------------------------------------------------- header, processor, options

TEST(ConverterInput, HeaderAndProcessorFailures) {
    // The same builder makes an unlinked object when the description opens with "object", so the
    // file itself is well formed and the refusal comes from its kind.
    EXPECT_EQ(failure_of("object\nsection .text code data 00\n"), "#error vdbconv t.h12:0 File t.h12 not linked\n");
    Bytes bad = linked_file("linked\n");
    // One changed byte at the very start is enough for the format to be refused, before anything
    // later in the file matters.
    bad[0] = 0x12;
    ConversionResult r = convert_linked_file(bad, "t.h12", {});
    EXPECT_EQ(r.stderr_text, "#error vdbconv t.h12:0 Bad file format t.h12\n");
    // Ten bytes end inside the header, and the expected message is a read error, not the bad
    // format one, although the first byte is wrong here too.
    r = convert_linked_file(Bytes(10, 0xCD), "t.h12", {});
    EXPECT_EQ(r.stderr_text, "#error vdbconv t.h12:0 read error on file header (28)\n");

    std::string unknown = failure_of("linked proc 6 type 1\n");
    EXPECT_TRUE(unknown.starts_with("#error vdbconv t.h12:0 unsupported processor\nknown processors are:\n    68HC05\n"))
        << unknown;
    // Two heading lines plus 23 processor names, each ended by a newline.
    EXPECT_EQ(std::count(unknown.begin(), unknown.end(), '\n'), 2 + 23);
    // The first and the last occurrence are at the same place when a name is not listed twice.
    EXPECT_EQ(unknown.find("ColdFire"), unknown.rfind("ColdFire"));
    EXPECT_TRUE(unknown.ends_with("    Cortex-M\n    RX\n"));
}

TEST(ConverterInput, PagingOptionChecks) {
    ConverterOptions page9;
    page9.page = 9;
    // The processor is the one that accepts page 1 in other tests, so it is the value 9 that is
    // refused here.
    EXPECT_EQ(failure_of("linked proc 1 type 5\n", page9), "#error vdbconv t.h12:0 Illegal page# option value (1-7)\n");
    ConverterOptions page1;
    // Here the value is in range and the processor is the reason for the refusal, which gives a
    // different message from the one above.
    page1.page = 1;
    EXPECT_EQ(failure_of("linked proc 14 type 1\n", page1),
              "#error vdbconv t.h12:0 Illegal page# for selected processor\n");
    // Any value on an HCS08 input becomes 9 (its own scheme); bank options are dropped.
    page1.bank_shift = 14;
    // With a shift of 14 and a start of 0x8000 these options describe 16 KB banks. They stay in
    // the options so that the check below would notice if they took part in the address.
    page1.bank_start = 0x8000;
    ConversionResult r = convert_ok("linked proc 1 type 9\nsection .text code at 0x28000 logical 0x8000 fill 4 0\n", page1);
    ElfView elf(r.elf);
    // The expected address equals 0xA << 16 | 0x8000: the physical address 0x28000 divided by
    // 0x4000 gives 0xA, and the logical address supplies the low half.
    EXPECT_EQ(elf.section(".text")->addr, 0xA8000u);
}

// ---------------------------------------------------------------- reader

Conversion read_only(const std::string& description, ObjectFile& file, ConverterOptions options = {}) {
    // Runs the reader alone, so tests can look at the item tables that the later stages use,
    // before any ELF output exists.
    Conversion cv;
    cv.options = options;
    cv.input_name = "t.h12";
    // Static storage keeps the input bytes alive after the return, in case the file or the result
    // still refers to them. The next call overwrites them, so finish with one result before asking
    // for another.
    static Bytes bytes;
    bytes = linked_file(description);
    read_conversion_input(cv, bytes, file);
    return cv;
}

// Feeds one record of each text form through the reader and checks how the numbers, flags and
// owners are split out. The starts, entries and stores tables hold indexes into cv.items, while
// cv.lines holds its own elements, which is why the two are read differently below.
TEST(ConverterReader, DebugRecordTexts) {
    ObjectFile file;
    Conversion cv = read_only(
        "linked\nsection .text code at 0x8000 fill 64 0\n"
        "debug store 0x8000 1 \"1.0.x\"\n"  // before any start: dropped
        "debug start 0x8000 1 \"dir/a.c~f:+7-8\"\n"
        "debug entry 0x8002 1 \"dir/a.c~f:-6,+4.2.0\"\n"
        "debug store 0x8004 1 \"3.1.y\"\n"
        "debug line 0x8004 1 \"dir/a.c:9.5-10.2\"\n"
        "debug line 0x8010 1 \"dir/a.c:11\"\n"
        "debug endfn 0x8010 1 \"dir/a.c:12\"\n"
        "debug entry 0x8020 1 \"b.c~g:0x10.0\"\n",
        file);
    ASSERT_EQ(cv.starts.size(), 1u);
    const DebugItem& start = cv.items[cv.starts[0]];
    EXPECT_EQ(start.name, "f");
    EXPECT_EQ(start.file, "dir/a.c");
    // The "+" before the line number in "f:+7-8" is what sets this bit. The 7 itself turns up as
    // the line of the first element of cv.lines.
    EXPECT_EQ(start.flags, 0x40);
    ASSERT_EQ(cv.entries.size(), 2u);
    const DebugItem& entry = cv.items[cv.entries[0]];
    // The text "-6,+4.2.0" gives the four numbers 6, 4, 2 and 0 in order. The signs and the comma
    // do not change the values; the form with a comma shows up in the flags as 0x08.
    EXPECT_EQ(std::tuple(entry.n1, entry.n2, entry.n3, entry.n4, int(entry.flags)), std::tuple(6L, 4L, 2L, 0L, 0x08));
    // Numbers may be written in hexadecimal: 0x10 is 16. This entry for g is kept although g has
    // no start record.
    EXPECT_EQ(cv.items[cv.entries[1]].n1, 16);
    // Two store records went in. The one before the start has no function to belong to, so one is
    // left, and its owner is the index of the start item.
    ASSERT_EQ(cv.stores.size(), 1u);
    const DebugItem& store = cv.items[cv.stores[0]];
    EXPECT_EQ(std::tuple(store.n1, store.n2, store.letter, store.owner), std::tuple(3L, 1L, 'y', int(cv.starts[0])));
    // The line at the end of the function gives way to the endfn record.
    ASSERT_EQ(cv.lines.size(), 3u);
    EXPECT_EQ(std::tuple(int(cv.lines[0].kind), cv.lines[0].line), std::tuple(int(DK_START), 7L));
    // From "9.5-10.2" the line and column before the dash are kept, 9 and 5. The file is the whole
    // path before the last colon, with its directory.
    EXPECT_EQ(std::tuple(cv.lines[1].line, int(cv.lines[1].column), cv.lines[1].file), std::tuple(9L, 5, std::string("dir/a.c")));
    EXPECT_EQ(std::tuple(int(cv.lines[2].kind), cv.lines[2].line), std::tuple(int(DK_ENDFN), 12L));
}

TEST(ConverterReader, MalformedRecordsAreReadErrors) {
    // Each case appends records to the same small valid file, so the error can come from nothing
    // but the added text. The messages count debug records from 1.
    const std::string head = "linked\nsection .text code at 0x8000 fill 4 0\n";
    EXPECT_EQ(failure_of(head + "debug line 0x8000 1 \"t.c 10\"\n"),
              "#error vdbconv t.h12:0 read error on debug symbol 1: no \":\" in the text\n");
    // This text has a colon, so it passes the check of the case above and fails on the function
    // separator that a start record also needs.
    EXPECT_EQ(failure_of(head + "debug start 0x8000 1 \"t.c:main:10\"\n"),
              "#error vdbconv t.h12:0 read error on debug symbol 1: no \"~\" before the last \":\" in the text\n");
    // The first record is good and the second names section 9 of a file with one section. The
    // number 2 in the message shows that the reader got past the first record.
    EXPECT_EQ(failure_of(head + "debug line 0x8000 1 \"t.c:1\"\ndebug line 0x8000 9 \"t.c:10\"\n"),
              "#error vdbconv t.h12:0 read error on debug symbol 2: section 9 outside the section table\n");
    // A file record pointing outside the debug blob.
    EXPECT_EQ(failure_of(head + "section .debug data 00 00\ndebug file 0x100 2 \"t.c\"\n"),
              "#error vdbconv t.h12:0 read error  (4)\n");
    // Truncated: the object reader's checks.
    Bytes b = linked_file(head + "debug line 0x8000 1 \"t.c:1\"\n");
    // Cutting three bytes leaves the end of the file incomplete. The rest of the message is the
    // object reader's own, so the test compares the prefix alone.
    b.resize(b.size() - 3);
    EXPECT_TRUE(convert_linked_file(b, "t.h12", {}).stderr_text.starts_with("#error vdbconv t.h12:0 read error on linked file: "));
}

TEST(ConverterReader, DuplicateFilesAndEmptySymbolTable) {
    Blob blob;
    // A unit needs a symbol to be of use here: g has storage class 6 and type code 24, an int at
    // 0x1000. Both file records below point at the same descriptor.
    uint32_t d = write_unit(blob, "t.c", 0x8C, {}, {{"g", 6, 0x1000, 24}});
    std::string twice = "debug file " + std::to_string(d) + " 5 \"t.c\"\ndebug file " + std::to_string(d) + " 5 \"t.c\"\n";
    std::string description = fixture(blob, twice);
    // Counts the compile units of a result; adding the comparison adds 1 for a match and 0
    // otherwise.
    auto units = [](const ConversionResult& r) {
        size_t n = 0;
        for (const Die& die : ElfView(r.elf).dies()) n += die.tag == TAG_compile_unit;
        return n;
    };
    EXPECT_EQ(units(convert_ok(description)), 1u);
    ConverterOptions dup;
    // By default the second record for the same file is dropped, giving one unit. With this option
    // both are converted, giving two.
    dup.accept_duplicates = 1;
    EXPECT_EQ(units(convert_ok(description, dup)), 2u);

    // No symbols at all: no modules, no line program, the sections are still there.
    ConversionResult r = convert_ok("linked\nsection .text code at 0x8000 fill 4 0\ndebug line 0x8000 1 \"t.c:1\"\n");
    ElfView elf(r.elf);
    EXPECT_EQ(elf.section(".text")->size, 4u);
    EXPECT_EQ(elf.section(".debug_line")->size, 0u);
    EXPECT_EQ(elf.symbols().size(), 1u);  // the null symbol
}

// ---------------------------------------------------------------- ELF writer

TEST(ConverterElf, HeaderSectionsAndProgramHeaders) {
    // The blob stays empty, so there are no units and the offsets checked below depend on the
    // sections of fixture() alone.
    Blob blob;
    ConversionResult r = convert_ok(fixture(blob, "", "linked proc 1 type 5",
                                            "symbol __stext 0x8000 section 1 defined public\n"));
    const Bytes& e = r.elf;
    ElfView elf(e);
    // After the magic, class 1 means 32-bit and data encoding 2 means big-endian, the byte order
    // the u16 and u32 readings below rely on.
    const Bytes ident = {0x7F, 'E', 'L', 'F', 1, 2, 1, 8, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(e.begin(), e.begin() + 16), ident);
    EXPECT_EQ(elf.u16(16), 2);        // ET_EXEC
    EXPECT_EQ(elf.u16(18), 53);       // 68HC12
    EXPECT_EQ(elf.u32(20), 1u);
    EXPECT_EQ(elf.u32(24), 0x8000u);  // __stext
    // The program headers follow the 52-byte file header directly. The next two lines of sizes, 52
    // and 32, together with two headers put the first section at 52 + 2 * 32 = 116.
    EXPECT_EQ(elf.u32(28), 52u);
    EXPECT_EQ(elf.u32(36), 0u);
    EXPECT_EQ(elf.u16(40), 52);
    EXPECT_EQ(elf.u16(42), 32);
    EXPECT_EQ(elf.u16(44), 2);        // .text and .data; .bss and the .info. section have none
    EXPECT_EQ(elf.u16(46), 40);
    // null, .text, .data, .bss, then the eight sections of the converter; no ".info.".
    EXPECT_EQ(elf.u16(48), 3 + 9);
    // The section name table is the last section, index 11 of 12.
    EXPECT_EQ(elf.u16(50), 3 + 8);
    // The section header table, twelve entries of 40 bytes, is the last thing in the file with
    // nothing after it.
    EXPECT_EQ(elf.u32(32) + 12 * 40, e.size());
    std::vector<std::string> names;
    for (const ElfSection& s : elf.sections()) names.push_back(s.name);
    EXPECT_EQ(names, (std::vector<std::string>{"", ".text", ".data", ".bss", ".symtab", ".debug_line", ".debug_info",
                                               ".debug_abbrev", ".debug_loc", ".debug_frame", ".strtab", ".shstrtab"}));
    const ElfSection& bss = *elf.section(".bss");
    // Type 8 is a section without file contents, so it has a size of 4 but no offset. Flags 3 are
    // writable (1) plus allocated (2).
    EXPECT_EQ(std::tuple(bss.type, bss.offset, bss.size, bss.flags), std::tuple(8u, 0u, 4u, 3u));
    const ElfSection& text = *elf.section(".text");
    // Type 1 is a section with contents, and flags 6 are allocated (2) plus executable (4).
    EXPECT_EQ(std::tuple(text.type, text.flags, text.addr, text.offset), std::tuple(1u, 6u, 0x8000u, 52u + 2 * 32));
    EXPECT_EQ(text.bytes, Bytes(64, 0xA7));
    // The program headers: PT_LOAD, offset, vaddr, no paddr without -p, sizes, flags.
    auto phdr = [&](int i, int field) { return elf.u32(52 + 32 * size_t(i) + 4 * size_t(field)); };
    // The eight words of the first header. Offset 116 is where .text was found above, file and
    // memory size are both 64, and the flags word 1 is execute.
    EXPECT_EQ((std::vector<uint32_t>{phdr(0, 0), phdr(0, 1), phdr(0, 2), phdr(0, 3), phdr(0, 4), phdr(0, 5), phdr(0, 6), phdr(0, 7)}),
              (std::vector<uint32_t>{1, 116, 0x8000, 0, 64, 64, 1, 0}));
    // .data starts right behind the 64 bytes of .text, 116 + 64 = 180, without padding. Its flags
    // are 6, read (4) plus write (2).
    EXPECT_EQ(std::tuple(phdr(1, 1), phdr(1, 2), phdr(1, 6)), std::tuple(180u, 0x1000u, 6u));
    // Link 10 is .strtab, counting the names above from 0. The symbol table needs it to find its
    // names, so a change in the section order must carry over to this number.
    EXPECT_EQ(elf.section(".symtab")->link, 10u);
    EXPECT_EQ(elf.section(".debug_info")->link, 10u);

    ConverterOptions p;
    p.physical_address = 1;
    ElfView with_p(convert_ok(fixture(blob, ""), p).elf);
    // Word 3 of the first program header, at 52 + 3 * 4, is the physical address; it was 0 above
    // without the option.
    EXPECT_EQ(with_p.u32(52 + 12), 0x8000u);
}

// Symbols go in as global, local, global, local, so the expected order can only come from sorting
// them by binding. Within each group the input order is kept. ELF wants local symbols before
// global ones.
TEST(ConverterElf, SymbolTable) {
    Blob blob;
    uint32_t d = write_unit(blob, "t.c", 0x8C, {{"main", 6, 24, 0, {}}}, {});
    ConversionResult r = convert_ok(fixture(blob, main_records(d), "linked proc 1 type 5",
                                            "symbol _main 0x8000 section 1 defined public\n"
                                            "symbol _count 0x1002 section .data defined\n"
                                            "symbol _limit 0x40 defined public absolute\n"
                                            "symbol _other 0x1003 section .data defined\n"));
    ElfView elf(r.elf);
    std::vector<ElfSymbol> s = elf.symbols();
    // The four symbols of the description and the null symbol.
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(std::tuple(s[0].name, s[0].value, s[0].info, s[0].shndx), std::tuple(std::string(""), 0u, uint8_t(0), uint16_t(0)));
    // Locals first, then the globals; sh_info is the first global.
    EXPECT_EQ(std::tuple(s[1].name, s[1].value, s[1].info, s[1].shndx), std::tuple(std::string("_count"), 0x1002u, uint8_t(0x01), uint16_t(2)));
    EXPECT_EQ(s[2].name, "_other");
    // 0x12 is a global (1) function (2). The other symbols come out as data objects, type 1.
    EXPECT_EQ(std::tuple(s[3].name, s[3].info, s[3].shndx), std::tuple(std::string("_main"), uint8_t(0x12), uint16_t(1)));
    // 0xFFF1 is the reserved index for an absolute value, which belongs to no section.
    EXPECT_EQ(std::tuple(s[4].name, s[4].info, s[4].shndx), std::tuple(std::string("_limit"), uint8_t(0x11), uint16_t(0xFFF1)));
    EXPECT_EQ(elf.section(".symtab")->info, 3u);
}

// Section 3 of the input becomes section 2 of the output, because ".info." is left out and later
// sections move down. A symbol's section number must be mapped the same way or it would point at
// the wrong section.
TEST(ConverterElf, InfoSectionTakesNoNumber) {
    ConversionResult r = convert_ok("linked\nsection .text code at 0x8000 data 3d\nsection .info. data 41 00\n"
                                    "section .data at 0x1000 data 01\nsymbol _v 0x1000 section 3 defined public\n");
    ElfView elf(r.elf);
    EXPECT_EQ(elf.sections()[2].name, ".data");
    EXPECT_EQ(elf.symbols()[1].shndx, 2);
    EXPECT_EQ(elf.u16(44), 2);
}

// Walks through the ways the entry address is chosen: the symbol __stext when no option is given,
// a symbol named by the option, or a number given by the option.
TEST(ConverterElf, EntryAddress) {
    struct Case {
        std::string header, symbols;
        // Left empty, the converter falls back to __stext. This differs from "0", which is an
        // explicit address.
        std::optional<std::string> entry;
        uint32_t e_entry;
    };
    // __stext counts when it lies in a code section; in .data it gives 0. The name in the option
    // may belong to a local symbol, as start is not public. On the last processor the address
    // 0x8000 becomes 0x8001, while 0 stays 0 and keeps its meaning of no entry.
    const Case cases[] = {
        {"linked proc 1 type 5", "symbol __stext 0x8004 section 1 defined public\n", std::nullopt, 0x8004},
        {"linked proc 1 type 5", "symbol __stext 0x1000 section 2 defined public\n", std::nullopt, 0},  // in data
        {"linked proc 1 type 5", "symbol start 0x8008 section 1 defined\n", "start", 0x8008},
        {"linked proc 1 type 5", "", "0x8000", 0x8000},
        {"linked proc 14 type 1", "", "0x8000", 0x8001},  // Cortex-M: the Thumb bit
        {"linked proc 14 type 1", "", "0", 0},
    };
    Blob blob;
    for (const Case& c : cases) {
        ConverterOptions o;
        o.entry = c.entry;
        ElfView elf(convert_ok(fixture(blob, "", c.header, c.symbols), o).elf);
        // The header and symbols are printed on a failure, since the loop would otherwise not say
        // which case went wrong.
        EXPECT_EQ(elf.u32(24), c.e_entry) << c.header << " " << c.symbols;
    }
}

TEST(ConverterElf, NoSectionsStillGivesAConsistentFile) {
    ConversionResult r = convert_ok("linked\n");
    ElfView elf(r.elf);
    // The null section and the eight sections the converter adds itself.
    EXPECT_EQ(elf.sections().size(), 9u);
    EXPECT_EQ(elf.u16(44), 0);
    EXPECT_EQ(elf.u32(28), 0u);  // no program header table
}

// ---------------------------------------------------------------- line programs

// The program of the only unit, after its header.
Bytes line_program(const ElfView& elf) {
    // The length of the header is stored at offset 6, after the 4-byte unit length and the 2-byte
    // version, and counts from offset 10 on. With a length of 23 the program starts at byte 33.
    // The result runs to the end of the section, so it is right for a single unit.
    const ElfSection* s = elf.section(".debug_line");
    uint32_t header_length = load_target_u32(s->bytes.data() + 6, elf.little());
    return Bytes(s->bytes.begin() + 10 + header_length, s->bytes.end());
}

TEST(ConverterLines, SequenceBytes) {
    Blob blob;
    uint32_t d = write_unit(blob, "t.c", 0x8C, {{"main", 6, 24, 0, {}}}, {});
    // The entry record at 0x8004 adds no row: the expected program has rows at 0x8000 and 0x8002
    // and the end at 0x8010.
    ElfView elf(convert_ok(fixture(blob, main_records(d))).elf);
    const ElfSection* s = elf.section(".debug_line");
    ASSERT_NE(s, nullptr);
    // Header: version 2, minimum instruction length 1, default_is_stmt 0, line_base 0,
    // line_range 4, opcode_base 10, the standard lengths, no directories, one file.
    const Bytes header = {0, 2, 0, 0, 0, 23, 1, 0, 0, 4, 10, 0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 't', '.', 'c', 0, 0, 0, 0, 0};
    // The comparison skips the first four bytes, the unit length, which is checked on its own
    // below. That length does not count its own four bytes, hence the size minus 4.
    EXPECT_EQ(Bytes(s->bytes.begin() + 4, s->bytes.begin() + 4 + header.size()), header);
    EXPECT_EQ(elf.u32(s->offset), s->size - 4);
    // advance_pc 0x8000, advance_line 9, copy; special opcode 1 + 10 + 4 * 2 = 19; then
    // the end of the function: negate_stmt, advance_pc 0xE, advance_line 1, end_sequence.
    const Bytes program = {6, 2, 0x80, 0x80, 0x02, 3, 9, 1, 19, 6, 2, 0x0E, 3, 1, 0, 1, 1};
    EXPECT_EQ(line_program(elf), program);
}

// With line base 0 and range 4 a special opcode can advance the line by 0 to 3. The steps of +4
// and -1 lie just outside on either side.
TEST(ConverterLines, DeltasWithoutSpecialOpcodeAndMissingEnd) {
    Blob blob;
    uint32_t d = write_unit(blob, "t.c", 0x8C, {{"main", 6, 24, 0, {}}}, {});
    // Line +4 and line -1 take advance_pc, advance_line, copy; no endfn: the
    // sequence ends at the end of the module section (0x8040).
    std::string records = "debug file " + std::to_string(d) + " 5 \"t.c\"\n"
                          "debug start 0x8000 1 \"t.c~main:10\"\n"
                          "debug entry 0x8000 1 \"t.c~main:-0.0\"\n"
                          "debug line 0x8004 1 \"t.c:14\"\n"
                          "debug line 0x8006 1 \"t.c:13\"\n";
    ElfView elf(convert_ok(fixture(blob, records)).elf);
    // The byte 0x7F is -1 as a signed seven-bit number. The last advance is 0x8040 - 0x8006 =
    // 0x3A, and the line step is 0 because no endfn record supplies a closing line.
    const Bytes program = {6, 2, 0x80, 0x80, 0x02, 3, 9, 1,  // line 10 at 0x8000
                           2, 4, 3, 4, 1,                       // +4
                           2, 2, 3, 0x7F, 1,                    // -1
                           6, 2, 0x3A, 3, 0, 0, 1, 1};
    EXPECT_EQ(line_program(elf), program);
}

// Checks when a unit gets an address range and a statement list. The three inputs share the same
// blob and descriptor and differ in their records.
TEST(ConverterLines, UnitRanges) {
    Blob blob;
    uint32_t d = write_unit(blob, "t.c", 0x8C, {{"main", 6, 24, 0, {}}}, {});
    ElfView elf(convert_ok(fixture(blob, main_records(d))).elf);
    std::vector<Die> dies = elf.dies();
    const Die* unit = find_die(dies, TAG_compile_unit, "t.c");
    ASSERT_NE(unit, nullptr);
    // The range runs from the start record to the endfn record, 0x8000 to 0x8010, and not to the
    // end of .text at 0x8040.
    EXPECT_EQ(unit->at(kLowPc).number, 0x8000u);
    EXPECT_EQ(unit->at(kHighPc).number, 0x8010u);

    // Lines without a function start in the section: no inverted range.
    std::string no_start = "debug file " + std::to_string(d) + " 5 \"t.c\"\n"
                           "debug line 0x8004 1 \"t.c:3\"\ndebug endfn 0x8008 1 \"t.c:4\"\n";
    ElfView lines_only(convert_ok(fixture(blob, no_start)).elf);
    dies = lines_only.dies();
    unit = find_die(dies, TAG_compile_unit, "t.c");
    ASSERT_NE(unit, nullptr);
    // The two attributes are independent: line records without a start record still give a line
    // program, and the unit points to it without claiming a range.
    EXPECT_FALSE(unit->has(kLowPc));
    EXPECT_TRUE(unit->has(kStmtList));

    // A module without lines: no program, so the unit has no statement list.
    std::string no_lines = "debug file " + std::to_string(d) + " 5 \"t.c\"\n";
    ElfView bare(convert_ok(fixture(blob, no_lines)).elf);
    EXPECT_EQ(bare.section(".debug_line")->size, 0u);
    dies = bare.dies();
    unit = find_die(dies, TAG_compile_unit, "t.c");
    ASSERT_NE(unit, nullptr);
    EXPECT_FALSE(unit->has(kStmtList));
}

// One source file with code in two sections, the second paged. The file record says 3 here because
// this description has its own section list, in which .debug comes third.
TEST(ConverterLines, FileOverTwoCodeSections) {
    Blob blob;
    uint32_t d = write_unit(blob, "t.c", 0x8C, {{"near", 6, 24, 0, {}}, {"far", 6, 24, 0, {}}}, {});
    std::string description =
        "linked proc 1 type 5\n"
        "section .text code at 0x4000 fill 16 0xa7\n"
        "section .ftext code at 0xc0000 logical 0x8000 fill 16 0xa7\n"
        "section .debug data" + hex_bytes(blob.bytes()) + "\n"
        "module t.o\nmsec 1 .text 0x4000\nmsec 2 .ftext 0xc0000 0x8000\n"
        "debug file " + std::to_string(d) + " 3 \"t.c\"\n"
        "debug start 0x4000 1 \"t.c~near:1\"\ndebug entry 0x4000 1 \"t.c~near:-0.0\"\ndebug endfn 0x4008 1 \"t.c:2\"\n"
        "debug start 0x8000 2 \"t.c~far:+5\"\ndebug entry 0x8000 2 \"t.c~far:-0.0\"\ndebug endfn 0x8008 2 \"t.c:6\"\n";
    ElfView elf(convert_ok(description).elf);
    std::vector<Die> dies = elf.dies();
    const Die* unit = find_die(dies, TAG_compile_unit, "t.c");
    ASSERT_NE(unit, nullptr);
    // The code lies at 0x4000 and at 0xC0000, so no single low and high address describes it, and
    // the range is left out.
    EXPECT_FALSE(unit->has(kLowPc));
    EXPECT_TRUE(unit->has(kStmtList));
    // Two sequences in one program; the paged function at its physical address.
    EXPECT_EQ(find_die(dies, TAG_subprogram, "far")->at(kLowPc).number, 0xC0000u);
    const Bytes program = line_program(elf);
    const Bytes end_sequence = {0x00, 0x01, 0x01};
    size_t sequences = 0;
    // Steps over each match of the three-byte extended opcode that ends a sequence; moving on by 3
    // keeps a match from being counted again.
    for (auto at = program.begin(); (at = std::search(at, program.end(), end_sequence.begin(), end_sequence.end())) != program.end(); at += 3)
        ++sequences;
    EXPECT_EQ(sequences, 2u);
}

// ---------------------------------------------------------------- types

// Converts one unit whose globals are `globals` (at 0x1000 and up) and returns its entries.
std::vector<Die> globals_dies(Blob& blob, const std::vector<BlobSymbol>& globals,
                              const std::string& header = "linked proc 1 type 5", ConverterOptions o = {}) {
    // Calls convert directly, so readelf does not run on these results. The caller first writes
    // the type details into the blob and passes their offsets in the symbols; the unit is appended
    // after them, so the offsets stay valid.
    uint32_t d = write_unit(blob, "t.c", 0x8C, {}, globals);
    ConversionResult r = convert(fixture(blob, "debug file " + std::to_string(d) + " 5 \"t.c\"\n", header), o);
    EXPECT_EQ(r.status, 0) << r.stderr_text << r.stdout_text;
    return ElfView(r.elf).dies();
}

// Follows the type reference of an entry by comparing it with the offsets of the others. The entry
// must have a type. The reference returned points into dies, which must outlive it; when nothing
// matches, the test fails and the entry itself is returned so that the caller has something to
// read.
const Die& type_of(const std::vector<Die>& dies, const Die& d) {
    uint32_t offset = uint32_t(d.at(kType).number);
    for (const Die& t : dies)
        if (t.offset == offset) return t;
    ADD_FAILURE() << "no entry at " << offset;
    return d;
}

// Two variables of the same type code must lead to one shared base type entry, and its size
// depends on the processor for the same code 24.
TEST(ConverterTypes, BaseTypesOncePerUnitAndSizesPerProcessor) {
    struct Case {
        std::string header;
        uint32_t code;
        uint32_t bit_info_word;  // _Bool: bit number in bits 8-15
        std::string name;
        uint64_t byte_size;
    };
    const Case cases[] = {
        {"linked proc 1 type 5", 24, 0, "int", 2},
        {"linked proc 3 type 0", 24, 0, "int", 4},     // 68000: 32-bit int
        {"linked proc 1 type 5", 43, 0, "float", 4},   // "float" of code 43 has its size
        {"linked proc 1 type 5", 1, 0x0501, "_Bool", 1},  // one byte whatever the bit number
    };
    for (const Case& c : cases) {
        Blob blob;
        uint32_t info = 0;
        if (c.bit_info_word) {
            // An info of 0 means no details, as in the cases above, so a word is written first to
            // move the real details to a nonzero offset. The other tests that write details do the
            // same.
            blob.word(0);
            info = blob.word(c.bit_info_word);
        }
        std::vector<Die> dies = globals_dies(blob, {{"a", 6, 0x1000, c.code, info}, {"b", 6, 0x1002, c.code, info}}, c.header);
        size_t base_types = 0;
        for (const Die& d : dies) base_types += d.tag == TAG_base_type;
        EXPECT_EQ(base_types, 1u) << c.name;
        const Die& a = type_of(dies, *find_die(dies, TAG_variable, "a"));
        const Die& b = type_of(dies, *find_die(dies, TAG_variable, "b"));
        // Equal offsets show that both variables refer to the same entry and not to two alike.
        EXPECT_EQ(a.offset, b.offset);
        EXPECT_EQ(a.name(), c.name);
        EXPECT_EQ(a.at(kByteSize).number, c.byte_size) << c.header << " " << c.name;
    }
}

// The word 0x0501 describes bit 5. DWARF counts the offset from the most significant bit of the
// byte, so 8 - 5 - 1 = 2. The same word on the processor of the test above gives a plain one-byte
// type.
TEST(ConverterTypes, BitDescribedBoolOnStm8) {
    Blob blob;
    blob.word(0);
    uint32_t info = blob.word(0x0501);
    std::vector<Die> dies = globals_dies(blob, {{"flag", 6, 0x40, 1, info}}, "linked proc 6 type 3");
    const Die& t = type_of(dies, *find_die(dies, TAG_variable, "flag"));
    EXPECT_EQ(std::tuple(t.at(kByteSize).number, t.at(kBitSize).number, t.at(kBitOffset).number),
              std::tuple(1u, 1u, 2u));
}

// A type code holds the base type in its low bits and two bits for each level from the top: 01
// pointer, 10 function, 11 array. So 0x60000018 is a pointer to a function returning type 24, int,
// and 0xF0000018 an array of arrays of int. The details are one word for each level.
TEST(ConverterTypes, PointersArraysAndFunctions) {
    Blob blob;
    blob.word(0);
    uint32_t far_pointer = blob.word(0x3000);
    uint32_t near_pointer = blob.word(0x1000);
    // The symbol keeps the offset of the first word; the second dimension is found because it
    // follows directly. No other word may come between the two.
    uint32_t matrix = blob.word(3);
    blob.word(4);
    uint32_t function_pointer = blob.word(0);
    blob.word(0);
    std::vector<Die> dies = globals_dies(blob, {{"fp", 6, 0x1000, 0x40000018, far_pointer},
                                                {"np", 6, 0x1004, 0x40000008, near_pointer},
                                                {"m", 6, 0x1006, 0xF0000018, matrix},
                                                {"pf", 6, 0x1020, 0x60000018, function_pointer}});
    const Die& fp = type_of(dies, *find_die(dies, TAG_variable, "fp"));
    // The word 0x3000 leads to address class 1 and four bytes, 0x1000 below to class 0 and one
    // byte. The size of a pointer thus comes from its detail word and not from the processor
    // alone.
    EXPECT_EQ(std::tuple(fp.tag, fp.at(kAddressClass).number, fp.at(kByteSize).number), std::tuple(uint16_t(TAG_pointer_type), 1u, 4u));
    EXPECT_EQ(type_of(dies, fp).name(), "int");
    const Die& np = type_of(dies, *find_die(dies, TAG_variable, "np"));
    EXPECT_EQ(std::tuple(np.at(kAddressClass).number, np.at(kByteSize).number), std::tuple(0u, 1u));
    EXPECT_EQ(type_of(dies, np).name(), "signed char");
    // int[3][4]: 24 bytes, upper bound 2, of an array of 4 ints.
    const Die& m = type_of(dies, *find_die(dies, TAG_variable, "m"));
    EXPECT_EQ(std::tuple(m.tag, m.at(kByteSize).number), std::tuple(uint16_t(TAG_array_type), 24u));
    // The entries are listed with children right after their parent, so the bounds of an array are
    // the next entry.
    auto subrange_after = [&](const Die& array) {
        for (size_t i = 0; i + 1 < dies.size(); ++i)
            if (dies[i].offset == array.offset) return dies[i + 1];
        return array;
    };
    EXPECT_EQ(subrange_after(m).at(kUpperBound).number, 2u);
    const Die& row = type_of(dies, m);
    // A row is 4 ints of 2 bytes, 8 bytes, and three rows make the 24 of the whole. Bounds are one
    // less than the count, so 4 gives 3.
    EXPECT_EQ(std::tuple(row.tag, row.at(kByteSize).number), std::tuple(uint16_t(TAG_array_type), 8u));
    EXPECT_EQ(subrange_after(row).at(kUpperBound).number, 3u);
    const Die& pf = type_of(dies, *find_die(dies, TAG_variable, "pf"));
    const Die& fn = type_of(dies, pf);
    EXPECT_EQ(fn.tag, TAG_subroutine_type);
    EXPECT_EQ(type_of(dies, fn).name(), "int");
}

// Runs the same types with both bit field numberings; the loop value should change one number, the
// bit offset of f.
TEST(ConverterTypes, AggregatesBitFieldsEnumerationsAndTypedefs) {
    for (bool reverse : {false, true}) {
        Blob blob;
        blob.word(0);
        // The low byte is the width, 5, and the next byte the lowest bit, 3.
        uint32_t field_info = blob.word((3 << 8) | 5);  // bits 3-7 of a 16-bit container
        uint32_t record = blob.aggregate("pt", {{"x", 9, 0, 24}, {"y", 9, 2, 24}, {"f", 9, 4, 25, field_info}}, 6);
        // Two steps lead to the members: the symbol refers to this word, and the word holds the
        // offset of the aggregate record.
        uint32_t struct_info = blob.word(record);
        uint32_t colours = blob.aggregate("colour", {{"red", 12, 0, 24}, {"blue", 12, 5, 24}}, 0);
        uint32_t enum_info = blob.word(colours);
        ConverterOptions o;
        o.reverse_bitfields = reverse;
        std::vector<Die> dies = globals_dies(blob, {{"origin", 6, 0x1000, 72, struct_info},
                                                    {"other", 6, 0x1010, 72, struct_info},
                                                    {"c", 6, 0x1020, 77, enum_info},
                                                    {"pt_t", 17, 0, 72, struct_info}},
                                             "linked proc 1 type 5", o);
        const Die& s = type_of(dies, *find_die(dies, TAG_variable, "origin"));
        EXPECT_EQ(std::tuple(s.tag, s.name(), s.at(kByteSize).number), std::tuple(uint16_t(TAG_structure_type), std::string("pt"), 6u));
        // Variables and the typedef built on the same record share one structure entry, so the
        // members are written once.
        EXPECT_EQ(type_of(dies, *find_die(dies, TAG_variable, "other")).offset, s.offset);
        EXPECT_EQ(type_of(dies, *find_die(dies, TAG_typedef, "pt_t")).offset, s.offset);
        const Die* y = find_die(dies, TAG_member, "y");
        ASSERT_NE(y, nullptr);
        // The location is an operation that adds the constant 2 to the address of the structure.
        EXPECT_EQ(y->at(kMemberLocation).block, (Bytes{0x23, 0x02}));
        const Die* f = find_die(dies, TAG_member, "f");
        ASSERT_NE(f, nullptr);
        // Counted from the top of the 16-bit container the offset is 16 - 3 - 5 = 8. With the
        // reversed option the bit number 3 is used as it is.
        EXPECT_EQ(std::tuple(f->at(kByteSize).number, f->at(kBitSize).number, f->at(kBitOffset).number),
                  std::tuple(2u, 5u, reverse ? 3u : 16u - 3u - 5u));
        EXPECT_EQ(type_of(dies, *f).name(), "unsigned int");
        const Die& e = type_of(dies, *find_die(dies, TAG_variable, "c"));
        // The aggregate record gives the enumeration a size of 0, yet the entry has 2 bytes, the
        // size of an int on this processor.
        EXPECT_EQ(std::tuple(e.tag, e.name(), e.at(kByteSize).number), std::tuple(uint16_t(TAG_enumeration_type), std::string("colour"), 2u));
        EXPECT_EQ(find_die(dies, TAG_enumerator, "blue")->at(kConstValue).number, 5u);
    }
}

// A structure with a pointer to itself, which must end in a reference back to the same entry
// instead of an endless descent, and a type code the converter does not know.
TEST(ConverterTypes, SelfReferenceAndUnknownType) {
    Blob blob;
    blob.word(0);
    // The record needs the offset of these details, and the details need the offset of the record.
    // So the details are written first with a zero in the second word, at + 4, and that word is
    // patched once the record exists.
    uint32_t pointer_info = blob.here();
    blob.word(0);   // pointer level
    blob.word(0);   // the aggregate record, patched below
    uint32_t record = blob.aggregate("node", {{"next", 9, 0, 0x40000048, pointer_info}}, 2);
    blob.patch_word(pointer_info + 4, record);
    uint32_t struct_info = blob.word(record);
    std::vector<Die> dies = globals_dies(blob, {{"head", 6, 0x1000, 72, struct_info}});
    const Die& node = type_of(dies, *find_die(dies, TAG_variable, "head"));
    const Die& next = type_of(dies, *find_die(dies, TAG_member, "next"));
    EXPECT_EQ(next.tag, TAG_pointer_type);
    // Going head, structure, member, pointer and back arrives at the entry it left from.
    EXPECT_EQ(type_of(dies, next).offset, node.offset);

    Blob unknown;
    uint32_t d = write_unit(unknown, "t.c", 0x8C, {}, {{"u", 6, 0x1000, 65}});
    // This message is checked on standard output, so the test uses convert and reads that stream,
    // where failure_of would join both.
    ConversionResult r = convert(fixture(unknown, "debug file " + std::to_string(d) + " 5 \"t.c\"\n"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.stdout_text, "Type not found (101)!!\n");
}

// ---------------------------------------------------------------- functions and variables

std::vector<Die> function_dies(const std::vector<BlobSymbol>& symbols, const std::string& entry = "-4.2",
                               const std::string& start_mark = "", ConverterOptions o = {},
                               const std::string& header = "linked proc 1 type 5", uint32_t return_type = 24) {
    // Builds a file with the single function main holding the given symbols, converts it with the
    // records of main_records and returns its entries. A test varies the entry text, the "+" mark,
    // the options or the return type and leaves the rest at the defaults.
    Blob blob;
    uint32_t d = write_unit(blob, "t.c", 0x8C, {{"main", 6, return_type, 0, symbols}}, {});
    ConversionResult r = convert(fixture(blob, main_records(d, entry, start_mark), header), o);
    EXPECT_EQ(r.status, 0) << r.stderr_text << r.stdout_text;
    return ElfView(r.elf).dies();
}

TEST(ConverterUnits, FunctionFrameAndCallingConvention) {
    std::vector<Die> dies = function_dies({{"n", 2, 2, 24}});
    const Die* f = find_die(dies, TAG_subprogram, "main");
    ASSERT_NE(f, nullptr);
    // Register 15 plus 4, where 4 is the first number of "-4.2".
    EXPECT_EQ(f->at(kFrameBase).block, (Bytes{0x7F, 0x04}));
    EXPECT_EQ(f->at(kCallingConvention).number, 1u);
    EXPECT_EQ(f->at(kExternal).number, 1u);
    EXPECT_EQ(std::tuple(f->at(kLowPc).number, f->at(kHighPc).number), std::tuple(0x8000u, 0x8010u));
    // An offset from the frame base: the parameter's own 2 plus the 2 of the entry record give 4.
    EXPECT_EQ(find_die(dies, TAG_formal_parameter, "n")->at(kLocation).block, (Bytes{0x91, 0x04}));

    ConverterOptions page1;
    page1.page = 1;
    // Both conditions hold here, the "+" mark on the start record and the page option. The
    // convention changes to 0x40 and the parameter lies one byte further, at 2 + 2 + 1 = 5.
    dies = function_dies({{"n", 2, 2, 24}}, "-4.2", "+", page1);
    EXPECT_EQ(find_die(dies, TAG_subprogram, "main")->at(kCallingConvention).number, 0x40u);
    EXPECT_EQ(find_die(dies, TAG_formal_parameter, "n")->at(kLocation).block, (Bytes{0x91, 0x05}));
    // A paged function without +page keeps the normal convention.
    dies = function_dies({}, "-4.2", "+");
    EXPECT_EQ(find_die(dies, TAG_subprogram, "main")->at(kCallingConvention).number, 1u);
    // void: the subprogram entry without a type.
    dies = function_dies({}, "-4.2", "", {}, "linked proc 1 type 5", 80);
    EXPECT_FALSE(find_die(dies, TAG_subprogram, "main")->has(kType));
}

TEST(ConverterUnits, StorageClasses) {
    // Listed as the compiler lists them; a function's list is written from the last.
    std::vector<Die> dies = function_dies({{"a", 2, 2, 24},
                                           {"b", 2, 2, 24},    // a twin of a: b becomes the variable
                                           {"r", 7, 0, 24},    // in registers: frame size 2, so on the stack
                                           {"k", 3, 2, 24},    // stack local
                                           {"reg", 4, 0, 32},  // register long
                                           {"s", 1, 0x1000, 24},
                                           {"e", 8, 0x1002, 24}});
    // Follows the result of find_die without a check, so the named entry must exist with that
    // exact tag.
    auto location = [&](uint16_t tag, const char* name) { return find_die(dies, tag, name)->at(kLocation).block; };
    EXPECT_EQ(location(TAG_formal_parameter, "a"), (Bytes{0x91, 0x04}));
    ASSERT_NE(find_die(dies, TAG_variable, "b"), nullptr);
    EXPECT_EQ(location(TAG_variable, "b"), (Bytes{0x91, 0x04}));
    EXPECT_EQ(location(TAG_formal_parameter, "r"), (Bytes{0x91, 0x00}));
    // 0x7E is -2 as a signed seven-bit number: locals are stored with a positive offset and lie
    // below the frame base.
    EXPECT_EQ(location(TAG_variable, "k"), (Bytes{0x91, 0x7E}));
    // A long takes two registers, written as two pieces of two bytes each, register 3 and then
    // register 7.
    EXPECT_EQ(location(TAG_variable, "reg"), (Bytes{0x53, 0x93, 0x02, 0x57, 0x93, 0x02}));
    // A static variable has a fixed address, 0x1000 in four bytes, most significant first.
    EXPECT_EQ(location(TAG_variable, "s"), (Bytes{0x03, 0, 0, 0x10, 0}));
    // Storage class 8 is written as a variable with the external flag cleared, unlike the globals
    // of class 6.
    EXPECT_EQ(find_die(dies, TAG_variable, "e")->at(kExternal).number, 0u);
    // Written in list order from the last: e, s, reg, k, r, b, a.
    std::vector<std::string> order;
    for (const Die& d : dies)
        if (d.tag == TAG_variable || d.tag == TAG_formal_parameter) order.push_back(d.name());
    EXPECT_EQ(order, (std::vector<std::string>{"e", "s", "reg", "k", "r", "b", "a"}));

    // Frame size 0: the register parameter is in D for the whole function.
    dies = function_dies({{"r", 7, 0, 24}}, "-0.0");
    EXPECT_EQ(location(TAG_formal_parameter, "r"), (Bytes{0x53}));
}

// The function helper is in the debug blob but has no start record, so no address is known for it
// and no entry is written. The global of the same unit must survive this.
TEST(ConverterUnits, UnitsWithoutFunctionsAndScopesWithoutStart) {
    Blob blob;
    uint32_t d = write_unit(blob, "t.c", 0x8C, {{"helper", 1, 24, 0, {}}}, {{"g", 6, 0x1000, 24}});
    ConversionResult r = convert_ok(fixture(blob, "debug file " + std::to_string(d) + " 5 \"t.c\"\n"));
    std::vector<Die> dies = ElfView(r.elf).dies();
    ASSERT_NE(find_die(dies, TAG_variable, "g"), nullptr);
    EXPECT_EQ(find_die(dies, TAG_variable, "g")->at(kExternal).number, 1u);
    EXPECT_EQ(find_die(dies, TAG_subprogram, "helper"), nullptr);
}

// The unit kind 0x8D instead of 0x8C makes this an XGATE unit within a program for another core,
// so the register numbers below belong to the unit and not to the processor in the file header.
TEST(ConverterUnits, XgateUnitOfAnS12xProgram) {
    Blob blob;
    uint32_t d = write_unit(blob, "t.c", 0x8D, {{"main", 6, 24, 0, {{"p", 2, 2, 24}}}}, {});
    ConversionResult r = convert_ok(fixture(blob, main_records(d), "linked proc 1 type 7"));
    std::vector<Die> dies = ElfView(r.elf).dies();
    const Die* unit = find_die(dies, TAG_compile_unit, "t.c");
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->at(kUnitKind).text, "XGATE");
    // The register number is too large for the short form with the register in the opcode, so it
    // follows as an operand: register 0x27 plus 4. The parameter below uses register 0x21 plus 2 +
    // 2.
    EXPECT_EQ(find_die(dies, TAG_subprogram, "main")->at(kFrameBase).block, (Bytes{0x92, 0x27, 0x04}));
    EXPECT_EQ(find_die(dies, TAG_formal_parameter, "p")->at(kLocation).block, (Bytes{0x92, 0x21, 0x04}));
}

TEST(ConverterUnits, FunctionWithoutEntryRecord) {
    Blob blob;
    uint32_t d = write_unit(blob, "t.c", 0x8C, {{"main", 6, 24, 0, {}}}, {});
    std::string records = "debug file " + std::to_string(d) + " 5 \"t.c\"\n"
                          "debug start 0x8000 1 \"t.c~main:10\"\n"
                          "debug endfn 0x8010 1 \"t.c:12\"\n";
    // The frame of a function comes from its entry record, so a start without one stops the
    // conversion. The message has a form of its own, without the "#error" prefix and the file
    // position.
    EXPECT_EQ(failure_of(fixture(blob, records)), "vdbconv: !PANIC missing entry for function main\n");
}

// ---------------------------------------------------------------- location lists and frames

struct LocEntry {
    // The range is half open, with addresses counted from the low address of the unit. The
    // comparison operator lets whole lists be compared in one check.
    uint32_t begin, end;
    Bytes expression;
    bool operator==(const LocEntry&) const = default;
};

// Reads the list at an offset of .debug_loc until the pair of zeros that ends it, or the end of
// the section. Each range is two 4-byte addresses, a 2-byte length and that many bytes of
// expression.
std::vector<LocEntry> location_list(const ElfView& elf, uint32_t offset) {
    std::vector<LocEntry> out;
    const Bytes& b = elf.section(".debug_loc")->bytes;
    for (size_t at = offset; at + 8 <= b.size();) {
        uint32_t begin = load_target_u32(b.data() + at, elf.little()), end = load_target_u32(b.data() + at + 4, elf.little());
        at += 8;
        if (begin == 0 && end == 0) break;
        size_t n = load_target_u16(b.data() + at, elf.little());
        out.push_back({begin, end, Bytes(b.begin() + at + 2, b.begin() + at + 2 + n)});
        at += 2 + n;
    }
    return out;
}

// The parameters r and q mirror each other: r, class 5, is on the stack until the entry record and
// then in a register, while q, class 7, starts in the register and moves to the stack. The switch
// is at 0x8008, which is 8 from the start of the unit.
TEST(ConverterLocations, RegisterParameterLists) {
    ConverterOptions loc;
    loc.location_lists = 1;
    Blob blob;
    // The function starts at 0x8004 in a unit whose range starts at 0x8000 (another function first).
    uint32_t d = write_unit(blob, "t.c", 0x8C,
                            {{"first", 6, 24, 0, {}}, {"main", 6, 24, 0, {{"r", 5, 0, 24, 0, 3}, {"q", 7, 0, 24}}}}, {});
    std::string records = "debug file " + std::to_string(d) + " 5 \"t.c\"\n"
                          "debug start 0x8000 1 \"t.c~first:1\"\n"
                          "debug entry 0x8000 1 \"t.c~first:-0.0\"\n"
                          "debug endfn 0x8004 1 \"t.c:2\"\n"
                          "debug start 0x8004 1 \"t.c~main:10\"\n"
                          "debug entry 0x8008 1 \"t.c~main:-4.2\"\n"
                          "debug line 0x8008 1 \"t.c:11\"\n"
                          "debug endfn 0x8024 1 \"t.c:12\"\n";
    ConversionResult r = convert_ok(fixture(blob, records), loc);
    ElfView elf(r.elf);
    std::vector<Die> dies = elf.dies();
    // The start of first, not of main, is the base of the offsets below. So main begins at 4 and
    // ends at 0x8024 - 0x8000 = 0x24.
    EXPECT_EQ(find_die(dies, TAG_compile_unit, "t.c")->at(kLowPc).number, 0x8000u);
    const Die* rp = find_die(dies, TAG_formal_parameter, "r");
    ASSERT_NE(rp, nullptr);
    // Offsets from the unit's low address: [4, 8) on the stack home 3 + 2, [8, 0x24) in D.
    EXPECT_EQ(location_list(elf, uint32_t(rp->at(kLocation).number)),
              (std::vector<LocEntry>{{4, 8, {0x91, 0x05}}, {8, 0x24, {0x53}}}));
    const Die* qp = find_die(dies, TAG_formal_parameter, "q");
    EXPECT_EQ(location_list(elf, uint32_t(qp->at(kLocation).number)),
              (std::vector<LocEntry>{{4, 8, {0x53}}, {8, 0x24, {0x91, 0x00}}}));
    // No byte follows the last list.
    EXPECT_EQ(elf.section(".debug_loc")->size, 2 * (2 * 8 + 3 + 4 + 8u));

    // Without -loc the section is empty but present.
    ElfView plain(convert_ok(fixture(blob, records)).elf);
    ASSERT_NE(plain.section(".debug_loc"), nullptr);
    EXPECT_EQ(plain.section(".debug_loc")->size, 0u);
}

// Covers a function whose entry coincides with its start, and store records that move a local
// while the function runs.
TEST(ConverterLocations, EmptyFirstRangeAndStoreLetters) {
    ConverterOptions loc;
    loc.location_lists = 1;
    Blob blob;
    uint32_t d = write_unit(blob, "t.c", 0x8C, {{"main", 6, 24, 0, {{"r", 5, 0, 24, 0, 3}, {"k", 3, 2, 24}}}}, {});
    // The entry is the start: the first range is empty and left out, so the
    // list does not begin with two zero words. The local k (number -2) moves
    // to register x at 0x8006 and back to the stack at 0x800a.
    std::string records = "debug file " + std::to_string(d) + " 5 \"t.c\"\n"
                          "debug start 0x8000 1 \"t.c~main:10\"\n"
                          "debug entry 0x8000 1 \"t.c~main:-4.2\"\n"
                          "debug store 0x8006 1 \"-2.0.x\"\n"
                          "debug store 0x800a 1 \"-2.0.s\"\n"
                          "debug line 0x8000 1 \"t.c:10\"\n"
                          "debug endfn 0x8010 1 \"t.c:12\"\n";
    ElfView elf(convert_ok(fixture(blob, records), loc).elf);
    std::vector<Die> dies = elf.dies();
    // The one remaining range covers the whole function, 0 to 0x10. A range of 0 to 0 in front of
    // it would read as the end of the list and hide it.
    EXPECT_EQ(location_list(elf, uint32_t(find_die(dies, TAG_formal_parameter, "r")->at(kLocation).number)),
              (std::vector<LocEntry>{{0, 0x10, {0x53}}}));
    // Register letters have no numbering on the HC12: that range has an empty expression.
    EXPECT_EQ(location_list(elf, uint32_t(find_die(dies, TAG_variable, "k")->at(kLocation).number)),
              (std::vector<LocEntry>{{0, 6, {0x91, 0x7E}}, {6, 0xA, {}}, {0xA, 0x10, {0x91, 0x7E}}}));
    // Without -loc the same local keeps its frame location.
    std::vector<Die> plain = ElfView(convert_ok(fixture(blob, records)).elf).dies();
    EXPECT_EQ(find_die(plain, TAG_variable, "k")->at(kLocation).block, (Bytes{0x91, 0x7E}));
}

// Compares the whole section byte by byte: one common entry with the rules at the start of any
// function, then one entry for main.
TEST(ConverterFrames, Stm8FrameDescription) {
    Blob blob;
    uint32_t d = write_unit(blob, "t.c", 0x8C, {{"main", 6, 24, 0, {}}}, {});
    std::string records = "debug file " + std::to_string(d) + " 5 \"t.c\"\n"
                          "debug start 0x8000 1 \"t.c~main:10\"\n"
                          "debug entry 0x8003 1 \"t.c~main:-0.5\"\n"
                          "debug endfn 0x8040 1 \"t.c:12\"\n";
    ElfView elf(convert_ok(fixture(blob, records, "linked proc 6 type 3")).elf);
    const Bytes& f = elf.section(".debug_frame")->bytes;
    Bytes cie = {0, 0, 0, 0x2F, 0xFF, 0xFF, 0xFF, 0xFF, 1};
    for (char c : std::string("VARNEL SOFTWARE CFA ")) cie.push_back(uint8_t(c));
    // After the end of the text come the alignment factors 1 and 1 and the return address column
    // 6. The frame address is then register 1 plus 0, the return address is saved at offset 0, and
    // registers 0 to 5 are undefined. The length 0x2F counts 4 + 1 + 20 + 22 bytes.
    Bytes tail = {0, 1, 1, 6, 0x0D, 1, 0x0E, 0, 0x86, 0, 7, 0, 7, 1, 7, 2, 7, 3, 7, 4, 7, 5};
    cie.insert(cie.end(), tail.begin(), tail.end());
    // The entry covers 0x40 bytes from 0x8000. 0x43 advances by 3 to the entry record at 0x8003,
    // where the offset becomes 5, the second number of "-0.5". 0x7D advances by 61 more, 3 + 61 =
    // 64, to the end of the function, where both offsets return to 0.
    Bytes fde = {0, 0, 0, 0x16, 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0x40,
                 0x43, 0x0E, 0x05, 0x86, 0x05, 0x7D, 0x0E, 0x00, 0x86, 0x00};
    Bytes want = cie;
    want.insert(want.end(), fde.begin(), fde.end());
    // Comparing everything at once also shows that no padding stands between the two entries or
    // after them.
    EXPECT_EQ(f, want);
    // Other families: empty.
    EXPECT_EQ(ElfView(convert_ok(fixture(blob, records)).elf).section(".debug_frame")->size, 0u);
}

}  // namespace
