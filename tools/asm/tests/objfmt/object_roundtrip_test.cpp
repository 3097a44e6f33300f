// Objects, linked files and libraries written by the library and read back:
// every record kind survives, the bytes are identical when written again, and
// the layout matches the format's offsets and sizes.
#include <gtest/gtest.h>

#include "tools/asm/object_reader.h"
#include "tools/asm/object_writer.h"
#include "tools/asm/relocation_flow.h"
#include "tools/asm/testing/object_builder.h"
#include "tools/common/be32.h"

#include <sys/stat.h>
#include <cstdlib>

namespace {

using Bytes = std::vector<uint8_t>;

// Reads bytes, checks they equal `expected` as a model, and that writing the
// model gives the same bytes again.
ObjectFile read_back(const Bytes& bytes, const ObjectFile& expected) {
    // The checks here are EXPECT because the ASSERT macros return without a value, which a
    // function returning an `ObjectFile` cannot do.
    ObjectFile file;
    ObjectReadResult r = read_object_file(bytes, file);
    EXPECT_TRUE(r) << r.detail;
    EXPECT_EQ(file, expected);
    EXPECT_EQ(object_bytes(file), bytes);
    return file;
}

// The test below depends on the order and number of these records: seven sections, six symbols and
// twelve debug records. Relocations name their targets by index, with the symbols counted after
// the sections, so `_printf`, the second symbol, is 7 + 2 = 9. Adding a section moves all symbol
// indices up by one.
const char* kEveryRecord = R"(
object proc 1 type 7
section .text code hilo data 16 00 00 86 01 CC 12 34 15 40 A7
reloc 1 1 9
reloc 1 15 9 ext 0
reloc 4 0 1
reloc 5 1 2 pc
reloc 8 15 10 ext 16
reloc 9 15 10 ext 17 5
section .data hilo data 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F
reloc 0 2 1
reloc 4 4 1 addend 0x123456
reloc 5 6 11 addend 0xABCDEF
reloc 6 7 11 addend 0x1234
reloc 8 10 11 addend 0x000001
reloc 9 11 11 addend 0x8000
reloc 11 15 11 ext 1 0x10
section .bss bss hilo reserve 100
section .bsct zpage hilo data AA
section abs1 abs bit at 0x4000 data 01
section .debug hilo
section .info. none
info "> a.o: 12 Dec 2026 05:10"
info "vam12 V4.7.8: -x"
xdef _main 0 .text
xref _printf
symbol _w 3 section 2 defined public weak
symbol _bit 0x20001 section abs1 defined public bit absolute
symbol local 5 section 1 defined code
symbol nine 9 absolute defined
debug call 0 1 "1,_main"
debug entry 0 1 "_main"
debug table 2 1 "t"
debug quit 3 1
debug line 4 1 "12"
debug endfn 5 1
debug start 6 1 "_main"
debug file 0 6 "x.c"
debug string 1 6 "s"
debug store 2 6 "st"
debug opt 3 6 "o"
debug 99 4 0 "unknown kind"
)";

TEST(ObjectRoundTrip, EveryRecordKindOfAnObject) {
    ObjectFile model = make_object(kEveryRecord);
    Bytes bytes = object_bytes(model);
    ObjectFile file = read_back(bytes, model);
    // Layout: header, table, then each section's data followed by its flow.
    uint32_t at = 28 + 40 * 7;
    for (const auto& s : file.sections) {
        // A bss section records its size of 100 but takes no room in the file, so `at` must not
        // move.
        if (s.is_bss()) {
            EXPECT_EQ(s.entry.data_offset, 0u);
            EXPECT_EQ(s.entry.data_size, 100u);
            EXPECT_EQ(s.entry.flow_offset, 0u);
            EXPECT_EQ(s.entry.flow_size, 0u);
            continue;
        }
        EXPECT_EQ(s.entry.data_offset, at) << s.name;
        at += s.entry.data_size;
        EXPECT_EQ(s.entry.flow_offset, at) << s.name;
        at += s.entry.flow_size;
    }
    // After the loop `at` is the end of the last flow, and the symbols must begin right there.
    EXPECT_EQ(file.header.symbol_offset, at);
    EXPECT_EQ(file.header.symbol_count, 6u);
    EXPECT_EQ(file.header.debug_offset, at + file.header.symbol_size);
    EXPECT_EQ(file.header.debug_count, 12u);
    // The debug records end exactly at the end of the file, so together with the checks above no
    // gap or extra byte can go unnoticed.
    EXPECT_EQ(file.header.debug_offset + file.header.debug_size, bytes.size());
    EXPECT_EQ(file.sections[4].entry.physical_address, 0x4000u);
    // Indices name sections 1..7, then the symbol records in order.
    auto relocations = flow_relocations(file.sections[0].flow);
    FlowTarget t = flow_target(file, relocations[0].index);  // 9: the second symbol
    EXPECT_EQ(t.kind, FlowTarget::symbol);
    // `number` counts from 0 within its own table: index 9 less the seven sections is the second
    // symbol, number 1.
    EXPECT_EQ(file.symbols[t.number].name, "_printf");
    t = flow_target(file, relocations[2].index);
    EXPECT_EQ(t.kind, FlowTarget::section);
    // Index 1 is the first section, number 0.
    EXPECT_EQ(file.sections[t.number].name, ".text");
    // Index 0 is taken by absolute values, which is why sections start at 1.
    EXPECT_EQ(flow_target(file, 0).kind, FlowTarget::absolute);
    // The two info records end up as lines in the data of the seventh section.
    EXPECT_EQ(info_section_lines(file.sections[6].data),
              (std::vector<std::string>{"> a.o: 12 Dec 2026 05:10", "vam12 V4.7.8: -x"}));
}

TEST(ObjectRoundTrip, LayoutEdgeCases) {
    // Only ".info." used: symbol and debug offsets both at the end of its flow.
    {
        ObjectFile model = make_object("object\ninfo \"> e.o: 12 Dec 2026 05:10\"\n");
        Bytes bytes = object_bytes(model);
        ObjectFile file = read_back(bytes, model);
        const auto& e = file.sections[0].entry;
        EXPECT_EQ(e.flow_offset, e.data_offset + e.data_size);
        EXPECT_EQ(file.header.symbol_offset, e.flow_offset + e.flow_size);
        EXPECT_EQ(file.header.debug_offset, file.header.symbol_offset);
        // With neither symbols nor debug records, both offsets equal the file size.
        EXPECT_EQ(file.header.debug_offset, bytes.size());
    }
    // A bss section of 100 bytes stores nothing.
    {
        ObjectFile model = make_object("object\nsection .bss bss hilo reserve 100\n");
        Bytes bytes = object_bytes(model);
        // Only the header and one table entry, 68 bytes; the reserved 100 show up in the entry
        // alone.
        EXPECT_EQ(bytes.size(), 28u + 40u);
        read_back(bytes, model);
    }
    // An empty section: both offsets at the current position, sizes 0.
    {
        ObjectFile model = make_object("object\nsection .data hilo\nsection .text code data 01\n");
        ObjectFile file = read_back(object_bytes(model), model);
        // 28 + 2 * 40 = 108 is the first byte after the table. The empty section takes no room, so
        // `.text` starts at the same offset.
        EXPECT_EQ(file.sections[0].entry.data_offset, 108u);
        EXPECT_EQ(file.sections[0].entry.flow_offset, 108u);
        EXPECT_EQ(file.sections[1].entry.data_offset, 108u);
    }
    // A weak three-letter name: length byte 4, a blank first, 11 bytes counted.
    {
        ObjectFile model = make_object("object\nsection .text code data 00\n"
                                       "symbol abc 0 section 1 defined public weak\n"
                                       "debug line 0 1 \"1\"\n");
        Bytes bytes = object_bytes(model);
        ObjectFile file = read_back(bytes, model);
        uint32_t at = file.header.symbol_offset;
        // The length byte is the last of the 7 bytes that precede the name. It counts the blank
        // too, so "abc" is stored with 4.
        EXPECT_EQ(bytes[at + 6], 4);
        EXPECT_EQ(std::string(bytes.begin() + at + 7, bytes.begin() + at + 11), " abc");
        // 7 bytes of head and 4 of name.
        EXPECT_EQ(file.header.symbol_size, 11u);
        EXPECT_EQ(file.header.debug_offset, at + 11);
        // The blank exists only in the file: reading turns it into the `weak` flag and gives the
        // name back without it.
        EXPECT_TRUE(file.symbols[0].weak);
        EXPECT_EQ(file.symbols[0].name, "abc");
    }
}

TEST(ObjectRoundTrip, LinkedFileWithModules) {
    ObjectFile model = make_object(R"D(
linked proc 1 type 7
section .text code hilo at 0xC000 data 3D 3D
section .data hilo init at 0x1000 logical 0x8000 data 01 02 03
section .bss bss hilo at 0x2000 reserve 0x40
section .info. nocontents
module ""
msec 2 .data 0x1000 0x1000
module "a.o"
msec 1 .text 0xC000
msec 3 .bss 0x2000
msec 1 .unused 0 removed
module "lib.h12(b.o)"
xdef _main 0xC000 1
symbol "a.o:loc" 0xC001 section 1 defined code
debug line 0xC000 1 "3"
)D");
    Bytes bytes = object_bytes(model);
    ObjectFile file = read_back(bytes, model);
    // Module section records right after the section table, then the data.
    uint32_t table_end = 28 + 40 * 4;
    // A module section record takes 24 bytes. The three modules have 1, 3 and 0 of them, so with
    // the table ending at 28 + 160 = 188 their offsets are 188, 212 and 284.
    EXPECT_EQ(file.modules[0].offset, table_end);
    EXPECT_EQ(file.modules[1].offset, table_end + 24);
    // The last module has no records, yet its offset is still set: it is the place where the next
    // record would go, which is also where the data begins.
    EXPECT_EQ(file.modules[2].offset, table_end + 4 * 24);
    EXPECT_EQ(file.sections[0].entry.data_offset, table_end + 4 * 24);
    // Linked files carry no flow here, so the offset is 0 and not the current position as in
    // objects.
    EXPECT_EQ(file.sections[0].entry.flow_offset, 0u);
    // Bit 7 of the length byte is set for `.data`, the section given with init and a logical
    // address; 5 is the length of its name.
    EXPECT_EQ(file.sections[1].entry.name_length, 0x80 | 5);
    EXPECT_EQ(file.sections[3].entry.data_offset, 0u);
    // Modules are symbol records as well: three of them, then the xdef and the local symbol.
    EXPECT_EQ(file.header.symbol_count, 5u);
    EXPECT_TRUE(file.modules[1].sections[2].removed);
    // Indices run through 4 sections and 3 modules first, and counting starts at 1, so symbol 0
    // has index 8.
    EXPECT_EQ(file.symbol_index(0), 4u + 3u + 1u);
    // The module record head: value = offset, flags 0, section byte = count.
    uint32_t at = file.header.symbol_offset + 7;
    // The first module has an empty name, so its record is only the 7-byte head and the record of
    // "a.o" begins at +7.
    EXPECT_EQ(load_be32(&bytes[at]), table_end + 24);
    EXPECT_EQ(bytes[at + 4], 0);
    EXPECT_EQ(bytes[at + 5], 3);
}

// Bytes stored after a section's data of a linked file (a byte map) are kept
// apart from the data, follow it in the file and read back as they were.
TEST(ObjectRoundTrip, TrailingBytesOfLinkedSections) {
    ObjectFile model = make_object(R"(
linked proc 7 type 0
section .text code hilo at 0x100 data AA BB CC
section .const code hilo at 0x200 data 11 22
section .data hilo at 0x300 data 01
xdef entry 0x101 1
)");
    model.sections[0].trailer = {0, 1, 0};
    model.sections[1].trailer = {1, 0};
    Bytes bytes = object_bytes(model);
    ObjectFile file = read_back(bytes, model);
    uint32_t text = file.sections[0].entry.data_offset;
    EXPECT_EQ(file.sections[0].entry.data_size, 3u);
    // Three data bytes, then the three trailing bytes, with nothing in between.
    EXPECT_EQ(Bytes(bytes.begin() + text, bytes.begin() + text + 6), (Bytes{0xAA, 0xBB, 0xCC, 0, 1, 0}));
    // Each start includes the trailer before it: 3 + 3 = 6, then 6 + 2 + 2 = 10, and the single
    // byte of `.data` ends at 11, where the symbols begin.
    EXPECT_EQ(file.sections[1].entry.data_offset, text + 6);
    EXPECT_EQ(file.sections[2].entry.data_offset, text + 10);
    EXPECT_EQ(file.header.symbol_offset, text + 11);
    EXPECT_TRUE(file.sections[2].trailer.empty());
}

// Sections that share or overlap their data never get the same trailing
// bytes twice: all trailers together stay within the file.
TEST(ObjectRoundTrip, TrailersOfSharedDataStayWithinTheFile) {
    ObjectFile model = make_object("linked proc 7 type 0\n"
                                   "section a code at 0x100 data 01 02\n"
                                   "section b code at 0x200 data 03 04\n"
                                   "section c code at 0x300 data 05 06\n");
    // The long trailer gives the file many bytes that follow the last section's data and could be
    // claimed more than once.
    model.sections[2].trailer.assign(200, 7);
    Bytes bytes = object_bytes(model);
    // Every section entry now points at the first section's data.
    uint32_t first = load_be32(&bytes[28 + 16]);
    // 16 is the place of the data offset within a 40-byte entry.
    for (size_t i = 1; i < 3; ++i) store_be32(&bytes[28 + 40 * i + 16], first);
    ObjectFile file;
    ASSERT_TRUE(read_object_file(bytes, file));
    size_t total = 0;
    for (const ObjectSection& s : file.sections) total += s.trailer.size();
    // The file has 28 + 120 + 206 = 354 bytes. If each of the three sections took the 204 bytes
    // after its own two, the sum would be 612.
    EXPECT_LE(total, bytes.size());
    // Stricter than the limit above: with shared data no section gets a trailer at all.
    for (const ObjectSection& s : file.sections) EXPECT_TRUE(s.trailer.empty()) << s.name;
    // What was read writes and reads back the same.
    ObjectFile again;
    ASSERT_TRUE(read_object_file(object_bytes(file), again));
    // Compared with `file` and not `model`, because the changed offsets gave a different model.
    EXPECT_EQ(again, file);
}

TEST(ObjectRoundTrip, Library) {
    LibraryFile model = make_library({
        {"a.o", "object\nsection .text code data 01\nxdef _a 0 1\nxdef _a2 0 1\nxref _b\n"},
        {"b.o", "object\nsection .text code data 02 03\nxdef _b 1 1\n"},
    }, true);
    Bytes bytes = library_bytes(model);
    LibraryFile file;
    ObjectReadResult r = read_library_file(bytes, file);
    ASSERT_TRUE(r) << r.detail;
    EXPECT_EQ(file, model);
    EXPECT_EQ(library_bytes(file), bytes);
    EXPECT_EQ(bytes[0], 0xCE);
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(load_be32(&bytes[4]), 2u);
    EXPECT_EQ(load_be32(&bytes[8]), 3u);
    uint32_t directory_size = load_be32(&bytes[12]);
    // An entry takes 5 bytes plus its name. The names `_a`, `_a2` and `_b` make 15 + 7 = 22; the
    // xref of `_b` in the first member adds no entry.
    EXPECT_EQ(directory_size, 3u * 5 + 2 + 3 + 2);
    ASSERT_EQ(file.directory.size(), 3u);
    EXPECT_EQ(file.directory[2].symbol, "_b");
    // Modules count from 0 here, so this is "b.o".
    EXPECT_EQ(file.directory[2].module, 1u);
    // The first member header follows the directory; its object follows its name.
    EXPECT_EQ(file.modules[0].header_offset, 16 + directory_size);
    // Four bytes of size, one of name length and the three of "a.o" lie between the member header
    // and the object: 38 + 8 = 46.
    EXPECT_EQ(file.modules[0].base_offset, 16 + directory_size + 5 + 3);
    EXPECT_EQ(bytes[file.modules[0].base_offset], 0xCC);
    // The directory points at the member header, not at the object behind it.
    EXPECT_EQ(file.directory[0].offset, file.modules[0].header_offset);
}

TEST(ObjectRoundTrip, SectionNamesAreCutToFourteen) {
    ObjectFile model = make_object("linked\nsection abcdefghijklmnop data 01\n"
                                   "module a.o\nmsec 1 abcdefghijklmnop 0\n");
    ObjectFile file;
    ASSERT_TRUE(read_object_file(object_bytes(model), file));
    // The result is not compared with `model`, which still has the 16-letter name.
    EXPECT_EQ(file.sections[0].name, "abcdefghijklmn");
    EXPECT_EQ(file.sections[0].entry.name_length, 14);
    // Module section records are cut at the same length, so their names still agree with the
    // section table.
    EXPECT_EQ(file.modules[0].sections[0].name, "abcdefghijklmn");
}

TEST(ObjectRoundTrip, WriterRefusesWhatTheFormatCannotHold) {
    struct Case {
        const char* what;
        ObjectFile file;
    } cases[] = {
        {"symbol name of 256", [] {
             // The length is stored in one byte, so 255 is the longest name.
             ObjectFile f = make_object("object\n");
             f.symbols.push_back({0, SF_DEFINED, 0, false, std::string(256, 'x')});
             return f;
         }()},
        {"weak symbol name of 255", [] {
             // One letter less than above, but the blank that marks a weak name brings the stored
             // length to 256 again.
             ObjectFile f = make_object("object\n");
             f.symbols.push_back({0, SF_DEFINED, 0, true, std::string(255, 'x')});
             return f;
         }()},
        {"256 sections", [] {
             // One more than a single byte can number.
             ObjectFile f = make_object("object\n");
             f.sections.resize(256);
             return f;
         }()},
        {"module records in an object", make_object("object\nmodule a.o\n")},
        {"library kind", [] { ObjectFile f = make_object("object\n"); f.magic = 0xCE; return f; }()},
        {"bss section with data", make_object("object\nsection .bss bss data 01\n")},
        {"trailing bytes in an object", [] {
             // Only linked files can have trailing bytes; the same section in an object is
             // refused.
             ObjectFile f = make_object("object\nsection .text code data 01\n");
             f.sections[0].trailer = {0};
             return f;
         }()},
        {"trailing bytes without data", [] {
             // A trailer follows data, and this section has none to follow.
             ObjectFile f = make_object("linked\nsection .text code at 0x100\n");
             f.sections[0].trailer = {0};
             return f;
         }()},
    };
    for (const auto& c : cases) {
        Bytes bytes;
        std::string error;
        EXPECT_FALSE(write_object_bytes(c.file, bytes, error)) << c.what;
        // A refusal must leave the output empty, so a caller never gets part of a file, and must
        // give a reason.
        EXPECT_TRUE(bytes.empty()) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

}  // namespace

namespace {

TEST(ObjectFiles, WrittenWholeOrNotAtAll) {
    // An array and not a pointer to a literal, because `mkdtemp` writes the chosen name over the X
    // characters.
    char pattern[] = "/tmp/vtobj_test_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    std::string dir = pattern;
    Bytes bytes = make_object_bytes("object\nsection .text code data 01 02\n");
    // The backslash has to be taken as a separator: read back below as "/a.o", the file would not
    // be found if the backslash had become part of its name.
    std::string path = dir + "\\a.o";  // either separator
    ASSERT_TRUE(write_file_bytes(path, bytes));
    Bytes back;
    ASSERT_TRUE(read_file_bytes(dir + "/a.o", back));
    EXPECT_EQ(back, bytes);
    struct stat st {};
    ASSERT_EQ(::stat((dir + "/a.o").c_str(), &st), 0);
    // `umask` can be read only by setting it, so the old value is put back at once. With a mask of
    // 022 the expected mode is 0644; a file left with the 0600 of a private temporary file would
    // fail.
    mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    EXPECT_FALSE(write_file_bytes(dir + "/missing/b.o", bytes));
    EXPECT_FALSE(write_file_bytes(dir, bytes)) << "a directory is not replaced";
    EXPECT_FALSE(read_file_bytes(dir + "/missing.o", back));
    EXPECT_FALSE(read_file_bytes(dir, back));
    // The listing goes next to the directory, not into it, or it would list itself. `-A` also
    // shows names that begin with a dot.
    std::system(("ls -A " + dir + " > " + dir + ".list").c_str());
    Bytes listing;
    ASSERT_TRUE(read_file_bytes(dir + ".list", listing));
    // Checked after the failed writes, so leftovers of those would show as well.
    EXPECT_EQ(std::string(listing.begin(), listing.end()), "a.o\n") << "no temporary file left";
    std::system(("rm -rf " + dir + " " + dir + ".list").c_str());
}

}  // namespace

namespace {

// The attribute and debug-kind tables hold the rows of the format.
TEST(ObjectFormatTables, Rows) {
    const char* keywords[] = {"bss", "hilo", "even", "zpage", "abs", "bit", "long", "code"};
    auto attributes = section_attribute_names();
    ASSERT_EQ(attributes.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        // The position in the table is the bit number: "bss" is 1, "hilo" is 2 and "code" is 128.
        EXPECT_EQ(attributes[i].bit, 1u << i);
        EXPECT_STREQ(attributes[i].keyword, keywords[i]);
    }
    // The word shown in listings can differ from the keyword, which is "abs" for this row.
    EXPECT_STREQ(attributes[4].listing_word, "absolute");
    const std::pair<int, const char*> kinds[] = {
        {0, "call"},  {1, "entry"},  {2, "table"},   {4, "quit"},   {8, "line"},  {16, "endfn"},
        {32, "start"}, {64, "file"}, {65, "string"}, {66, "store"}, {128, "opt"}};
    // Comparing the sizes catches a row added to the table but missing here, which the loop alone
    // would not notice.
    ASSERT_EQ(debug_kind_names().size(), std::size(kinds));
    for (const auto& [kind, word] : kinds) EXPECT_EQ(debug_kind_word(uint8_t(kind)), word);
    // A number without a row gives an empty word and no failure.
    EXPECT_EQ(debug_kind_word(3), "");
    EXPECT_EQ(relocation_kinds().size(), 16u);
    EXPECT_EQ(relocation_kinds()[8].data_bytes, 1u);
    EXPECT_EQ(relocation_kinds()[9].data_bytes, 2u);
}

}  // namespace
