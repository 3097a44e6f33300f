// The reader refuses linked files and libraries whose counts, offsets, sizes,
// name lengths or indices point outside the file or its tables; short files
// say how many bytes the failing read wanted.
#include <gtest/gtest.h>

#include "tools/asm/object_reader.h"
#include "tools/asm/testing/object_builder.h"
#include "tools/common/be32.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Works on a copy and never changes the length, so a case differs from the good file only in the
// given bytes. `at()` throws if a case names an offset beyond the end.
Bytes patched(Bytes bytes, size_t at, std::initializer_list<uint8_t> values) {
    for (uint8_t v : values) bytes.at(at++) = v;
    return bytes;
}

TEST(ObjectReader, ShortFilesAndKinds) {
    Bytes object = make_object_bytes("object\nsection .text code data 01\nsection .data data 02\n");
    ObjectFile file;
    // One byte less than the 28-byte header.
    ObjectReadResult r = read_object_file(Bytes(object.begin(), object.begin() + 27), file);
    EXPECT_EQ(r.status, ObjectReadStatus::short_file);
    EXPECT_EQ(r.wanted, 28u);
    // The header is complete, but the table of two 40-byte entries lacks its last byte. The wanted
    // count of 80 shows that the table is asked for as a whole.
    r = read_object_file(Bytes(object.begin(), object.begin() + 28 + 79), file);
    EXPECT_EQ(r.status, ObjectReadStatus::short_file);
    EXPECT_EQ(r.wanted, 80u);
    // 0xCE is the first byte of a library, which is no object either.
    for (uint8_t kind : {0x00, 0xCE, 0x9D, 0xC2}) {
        r = read_object_file(patched(object, 0, {kind}), file);
        EXPECT_EQ(r.status, ObjectReadStatus::bad_magic) << int(kind);
    }
    Bytes library = library_bytes(make_library({{"a.o", "object\n"}}));
    LibraryFile lib;
    EXPECT_EQ(read_library_file(object, lib).status, ObjectReadStatus::bad_magic);
    EXPECT_EQ(read_object_file(library, file).status, ObjectReadStatus::bad_magic);
    // One byte less than the 16 bytes that precede the directory.
    EXPECT_EQ(read_library_file(Bytes(library.begin(), library.begin() + 15), lib).status,
              ObjectReadStatus::short_file);
}

TEST(ObjectReader, DamagedLinkedFiles) {
    Bytes good = make_object_bytes(R"(
linked
section .text code at 0xC000 data 3D
module a.o
msec 1 .text 0xC000
xdef _main 0xC000 1
)");
    ObjectFile file;
    // The offsets below are taken from this model, so the test cannot go on without it.
    ASSERT_TRUE(read_object_file(good, file));
    const uint32_t symbols = file.header.symbol_offset;  // the module record comes first
    const uint32_t records = file.modules[0].offset;     // its one section record
    // The offsets hit single fields. At `symbols` lies the four-byte offset of the module's
    // records and at +5 their count; at `records` lies the segment number and at +1 the name
    // length; 28 + 16 is the data offset in the first section entry.
    struct Case {
        const char* what;
        size_t at;
        std::initializer_list<uint8_t> values;
    } cases[] = {
        {"module records beyond the file", symbols, {0x00, 0x01, 0x00, 0x00}},
        {"module record count beyond the file", symbols + 5, {200}},
        {"module section name length 15", records + 1, {0x0F}},
        {"module section of a segment outside the table", records, {2}},
        {"data offset 0 with a size", 28 + 16, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        ObjectReadResult r = read_object_file(patched(good, c.at, c.values), file);
        EXPECT_EQ(r.status, ObjectReadStatus::bad_format) << c.what;
    }
    // The removed mark is bit 7 of the name-length byte.
    ASSERT_TRUE(read_object_file(patched(good, records + 1, {0x85}), file));
    // 0x85 is 0x80 plus 5, the length of ".text", so the name must come back whole with the mark
    // taken off.
    EXPECT_TRUE(file.modules[0].sections[0].removed);
    EXPECT_EQ(file.modules[0].sections[0].name, ".text");
}

TEST(ObjectReader, DamagedLibraries) {
    Bytes good = library_bytes(make_library({
        {"a.o", "object\nsection .text code data 01\nxdef _a 0 1\n"},
        {"b.o", "object\nsection .text code data 02\nxdef _b 0 1\n"},
    }));
    LibraryFile lib;
    ASSERT_TRUE(read_library_file(good, lib));
    // A member starts with a four-byte size and a name length byte, then the name. With "a.o" the
    // object begins at `first` + 5 + 3, and its section table 28 bytes later. The directory holds
    // two entries of 5 + 2 bytes, 14 in all, so the size of 15 in the cases is one too many.
    const uint32_t first = lib.modules[0].header_offset;
    struct Case {
        const char* what;
        size_t at;
        std::initializer_list<uint8_t> values;
    } cases[] = {
        {"module count above the members", 4, {0, 0, 0, 3}},
        {"entry count above the directory", 8, {0, 0, 0, 3}},
        {"directory size beyond the file", 12, {0, 1, 0, 0}},
        {"directory size not matching its entries", 12, {0, 0, 0, 15}},
        {"entry pointing between members", 16, {0, 0, 0, 1}},
        {"entry name beyond the directory", 16 + 4, {40}},
        {"member size beyond the file", first, {0, 1, 0, 0}},
        {"member name beyond the file", first + 4, {255}},
        {"member that is not an object", first + 5 + 3, {0xCD}},
        {"member with a bad table", first + 5 + 3 + 28 + 1, {0x0F}},
    };
    for (const auto& c : cases) {
        ObjectReadResult r = read_library_file(patched(good, c.at, c.values), lib);
        EXPECT_EQ(r.status, ObjectReadStatus::bad_format) << c.what;
        // A refusal must also explain itself, not just carry the status.
        EXPECT_FALSE(r.detail.empty()) << c.what;
    }
    // Member offsets count from the member's object.
    ASSERT_TRUE(read_library_file(good, lib));
    // An offset taken from the start of the library would deliver other bytes than the second
    // member's 02.
    EXPECT_EQ(lib.modules[1].object.sections[0].data, Bytes{0x02});
    EXPECT_EQ(lib.directory[1].module, 1u);
}

}  // namespace
