// The ELF/DWARF loader: the file's checks and its program image, the DWARF
// readers' edge cases on files made by a small writer, the location
// expressions, and a program with hand-written DWARF 2 made by the GNU tools
// against what their readelf decodes.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include "bdmpod/loaders/elf_state.h"
#include "bdmpod/loaders/tests/elf_fixture.h"
#include "bdmpod/loaders/tests/loader_fixture.h"

namespace loader_test {
namespace {

namespace elf = bdmpod::loaders::elf;

// Tests built on this fixture go through the whole loader: an ElfImage is written to disk and
// loaded through the ELF slot, and the returned Load carries the error, its text and the records.
// Stored files, lines, symbols and types are then looked up separately.
class ElfTest : public LoaderTest {
protected:
    // Writes over the same p.elf on each call, so a test can change its image and load again.
    // Tests that look only at the records pass debug as false.
    Load load(const ElfImage& image, bool debug = true)
    {
        dir.write("p.elf", BuildElf(image));
        return LoadFile(kElfSlot, dir.file("p.elf"), debug);
    }
};

// A paddr of 0xFFFFFFFF stands for "same as vaddr". The type stays at its default of 1, which
// makes the segment loadable.
ElfSegment segment(uint32_t vaddr, size_t size, uint32_t paddr = 0xFFFFFFFF)
{
    ElfSegment s;
    s.vaddr = vaddr;
    s.paddr = paddr == 0xFFFFFFFF ? vaddr : paddr;
    // Each byte follows from its index and the segment's address, so a test can work out the
    // expected value at any offset. For vaddr 0x8000 the bytes run 00, 07, 0E and so on.
    for (size_t i = 0; i < size; ++i)
        s.bytes += static_cast<char>(i * 7 + vaddr);
    return s;
}

TEST_F(ElfTest, FileChecks)
{
    struct Case {
        const char* name;
        ElfImage image;
        uint8_t error;
        // True where exactly one host line is expected, equal to the error text; false where the
        // error comes back with the load and no line is told.
        bool told_at_once;
    };
    std::vector<Case> cases;
    // Every case gets a fresh image with one 16-byte segment at 0x8000, so a change made for one
    // case cannot leak into another.
    auto add = [&](const char* name, uint8_t error, bool at_once, auto change) {
        ElfImage image;
        image.segments.push_back(segment(0x8000, 16));
        change(image);
        cases.push_back({name, image, error, at_once});
    };
    add("64-bit", 8, true, [](ElfImage& i) { i.elf_class = 2; });
    add("little-endian", 5, true, [](ElfImage& i) { i.data = 1; });
    add("relocatable", 3, true, [](ElfImage& i) { i.type = 1; });
    add("no program headers", 6, true, [](ElfImage& i) { i.segments.clear(); });
    add("no loadable segment", 10, false, [](ElfImage& i) { i.segments[0].type = 4; });
    // The segment has a memory size of 16 but no file bytes, as uninitialised data has. It offers
    // nothing to load, so the error is the same 10 as with no loadable segment at all.
    add("a loadable segment without file bytes", 10, false, [](ElfImage& i) {
        i.segments[0].bytes.clear();
        i.segments[0].memsz_extra = 16;
    });
    // An ELF32 section header takes 40 bytes, so entries of 32 cannot hold one.
    add("short section header entries", 2, false, [](ElfImage& i) { i.shentsize = 32; });
    // The image has only the null section and the name table, so index 9 lies outside the section
    // table.
    add("name table index out of range", 2, false, [](ElfImage& i) { i.shstrndx = 9; });
    add("a name past the name table", 2, false, [](ElfImage& i) { i.name_offset_extra = 1000; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The line count below is per case, so lines told for earlier cases must go first.
        HostLines().clear();
        Load l = load(c.image);
        EXPECT_EQ(l.error, c.error);
        EXPECT_EQ(HostLines().size(), c.told_at_once ? 1u : 0u);
        if (c.told_at_once) {
            EXPECT_EQ(HostLines()[0], l.error_text);
        }
    }
    // The literal is split because E is a hex digit and would otherwise join the \x7F escape. Only
    // the fourth magic byte is wrong, and the 64 bytes are more than an ELF32 header needs, so the
    // file is not refused for being short.
    dir.write("bad.elf", "\x7F" "ELG" + std::string(60, '\x01'));
    HostLines().clear();
    Load bad = LoadFile(kElfSlot, dir.file("bad.elf"));
    EXPECT_EQ(bad.error, 2);
    EXPECT_EQ(bad.error_text, "ERROR - Invalid ELF header.");
    EXPECT_TRUE(HostLines().empty());
    // The extension elf is tried; the error names that name.
    ElfImage good;
    good.segments.push_back(segment(0x8000, 4));
    dir.write("prog.elf", BuildElf(good));
    // prog.abs is never written, so the load can succeed only through prog.elf.
    EXPECT_EQ(LoadFile(kElfSlot, dir.file("prog.abs")).error, 0);
    Load missing = LoadFile(kElfSlot, dir.file("none.abs"));
    EXPECT_EQ(missing.error, 1);
    EXPECT_EQ(missing.error_text, "ERROR - Load file " + dir.file("none.elf") + " does not exist.");
}

TEST_F(ElfTest, TheProgramImageComesInRecordsOfAtMost256Bytes)
{
    ElfImage image;
    // The segments are given out of address order and must come back sorted. 600 bytes split into
    // 256 + 256 + 88, while exactly 256 bytes give one record with no empty one after it.
    image.segments = {segment(0x9000, 256), segment(0x8000, 600), segment(0x1000, 0)};
    image.segments[2].memsz_extra = 32;  // no file bytes: no record
    Load l = load(image, false);
    ASSERT_EQ(l.error, 0) << l.error_text;
    std::vector<std::pair<uint32_t, size_t>> shape;
    for (const Record& r : l.records)
        shape.emplace_back(r.address, r.bytes.size());
    EXPECT_EQ(shape, (std::vector<std::pair<uint32_t, size_t>>{
                         {0x8000, 256}, {0x8100, 256}, {0x8200, 88}, {0x9000, 256}}));
    // The third record starts at offset 512 and holds 88 bytes, so its last byte is number 599 of
    // the segment: 599 * 7 + 0x8000 = 0x9061, kept as 0x61.
    EXPECT_EQ(l.records[2].bytes.back(), static_cast<uint8_t>(599 * 7 + 0x8000));
    EXPECT_EQ(l.records[3].bytes[0], static_cast<uint8_t>(0x9000));
    // Physical addresses once any segment's differs from its virtual one.
    image.segments = {segment(0x8000, 4), segment(0x1000, 2)};
    // Both segments still have equal physical and virtual addresses here, so this checks the order
    // only.
    EXPECT_EQ(load(image, false).records[0].address, 0x1000u);
    // One differing segment switches the whole image to physical addresses. The other segment's
    // paddr equals its vaddr, so its record stays at 0x1000 and now comes before 0x38000.
    image.segments[0].paddr = 0x38000;
    l = load(image, false);
    ASSERT_EQ(l.records.size(), 2u);
    EXPECT_EQ(l.records[0].address, 0x1000u);
    EXPECT_EQ(l.records[1].address, 0x38000u);
}

// The attribute order here fixes the order in which unit_with_variable() must write its values. A
// pair of zeros ends each attribute list, and the single zero at the end closes the table.
std::string compile_unit_abbreviations()
{
    // 1: compile unit (name string, low_pc, high_pc), with children; 2: a
    // variable (name strp, location block1).
    return Uleb(1) + Uleb(0x11) + "\x01" + Uleb(0x03) + Uleb(0x08) + Uleb(0x11) + Uleb(0x01) + Uleb(0x12) +
           Uleb(0x01) + std::string(2, '\0') + Uleb(2) + Uleb(0x34) + std::string(1, '\0') + Uleb(0x03) + Uleb(0x0E) +
           Uleb(0x02) + Uleb(0x0A) + std::string(2, '\0') + std::string(1, '\0');
}

// The length field counts what follows it: 2 bytes of version, 4 of abbreviation offset, 1 of
// address size and the body, so an empty body gives 7. The abbreviation offset is 0, so every unit
// uses the table from its start.
std::string unit(const std::string& body, uint16_t version = 2, uint8_t address_size = 4)
{
    std::string rest = Be16(version) + Be32(0) + static_cast<char>(address_size) + body;
    return Be32(static_cast<uint32_t>(rest.size())) + rest;
}

// A compile unit with one global variable named by .debug_str offset `name`.
std::string unit_with_variable(uint32_t name, uint32_t address)
{
    // After the unit's name and its range 0x8000 to 0x8100 comes the variable: a block of 5 bytes,
    // made of the addr operation (03) and a 4-byte address. The last zero ends the unit's
    // children.
    return unit(Uleb(1) + "u.c" + std::string(1, '\0') + Be32(0x8000) + Be32(0x8100) + Uleb(2) + Be32(name) + "\x05\x03" +
                Be32(address) + std::string(1, '\0'));
}

// Builds one line number program with its header. A file given as "2:b.h" belongs to directory 2,
// counted from 1; without a prefix the directory is 0. Several results can be joined to form a
// section of several units.
std::string line_program(const std::vector<std::string>& files, const std::string& program, uint16_t version = 2,
                         const std::vector<std::string>& directories = {}, uint8_t minimum_length = 1)
{
    std::string header;
    header += static_cast<char>(minimum_length);
    header += "\x01\xFB\x0E\x0A";  // is_stmt, line_base -5, line_range 14, opcode_base 10
    // Operand counts of the standard opcodes 1 to 9. The explicit size is needed because the
    // string starts with a zero byte and would otherwise come out empty.
    header += std::string("\x00\x01\x01\x01\x01\x00\x00\x00\x01", 9);
    for (const std::string& d : directories)
        header += d + '\0';
    // An empty string ends the directory list, and a second one further down ends the file list.
    // Both are written even when a list has no entries.
    header += '\0';
    for (size_t i = 0; i < files.size(); ++i) {
        std::string f = files[i];
        size_t directory = 0;
        // Only a single digit before the colon is understood, so directories 1 to 9 can be named
        // this way.
        if (f.size() > 2 && f[1] == ':') {
            directory = static_cast<size_t>(f[0] - '0');
            f = f.substr(2);
        }
        header += f + '\0' + Uleb(directory) + Uleb(0) + Uleb(0);
    }
    header += '\0';
    // The inner length counts the header bytes after itself, and the outer one everything after
    // itself, program included. Both are taken from the finished strings, so they stay right when
    // files or directories are added.
    std::string rest = Be16(version) + Be32(static_cast<uint32_t>(header.size())) + header + program;
    return Be32(static_cast<uint32_t>(rest.size())) + rest;
}

// An extended opcode: a zero, the length 5 (one opcode byte and four address bytes), then opcode
// 2.
std::string set_address(uint32_t a) { return std::string("\x00\x05\x02", 3) + Be32(a); }
const std::string kEndSequence("\x00\x01\x01", 3);

// The section order matters to callers that change the image afterwards: 0 is .text, 1
// .debug_abbrev, 2 .debug_info and 3 .debug_line. Without strings there is no .debug_str section
// at all.
ElfImage with_debug(const std::string& info, const std::string& line, const std::string& str = "")
{
    ElfImage image;
    image.segments.push_back(segment(0x8000, 16));
    image.sections.push_back({".text", image.segments[0].bytes, 1, 6, 0x8000});
    image.sections.push_back({".debug_abbrev", compile_unit_abbreviations()});
    image.sections.push_back({".debug_info", info});
    image.sections.push_back({".debug_line", line});
    if (!str.empty())
        image.sections.push_back({".debug_str", str});
    return image;
}

// Flattens the stored lines to address, file number and line number, in stored order, so that a
// comparison checks the order too.
std::vector<std::tuple<uint32_t, int32_t, int32_t>> line_rows()
{
    std::vector<std::tuple<uint32_t, int32_t, int32_t>> rows;
    for (const DebugLine* l : Lines())
        rows.emplace_back(l->address, l->file_number, l->line_number);
    return rows;
}

TEST_F(ElfTest, LinePrograms)
{
    std::string strings = std::string("first\0second\0", 13);
    std::string info = unit_with_variable(0, 0x1000);
    // Two units of three and two files: the second's file 1 is the store's 4.
    std::string lines =
        line_program({"a.c", "2:b.h", "c.h"},
                     set_address(0x8000) + "\x01" + "\x4B" + "\x04\x03" + "\x01" + kEndSequence, 2, {"inc", "sys\\"}) +
        line_program({"d.c", "e.c"},
                     set_address(0x8100) + "\x04\x02\x01" + std::string("\x00\x08\x03", 3) + "f.c" +
                         std::string("\x00\x00\x00\x00", 4) + "\x04\x03\x03" + Sleb(3) + "\x01" + kEndSequence);
    Load l = load(with_debug(info, lines, strings));
    ASSERT_EQ(l.error, 0) << l.error_text;
    EXPECT_EQ(CurrentDebugStore().files,
              (std::vector<std::string>{"a.c", "sys\\b.h", "c.h", "d.c", "e.c", "f.c"}));
    // Special opcode 75: address +4, line +4; a file defined in the program
    // counts on. A line at the same address as the one before goes before it.
    EXPECT_EQ(line_rows(), (std::vector<std::tuple<uint32_t, int32_t, int32_t>>{
                               {0x8000, 1, 1}, {0x8004, 3, 5}, {0x8004, 1, 5}, {0x8100, 6, 4}, {0x8100, 5, 1}}));
    // The unit's variable was named by the string at offset 0.
    const DebugSymbol* first = FindSymbol("first");
    // The checks below go through the pointer, so a failed lookup has to end the test here.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->address, 0x1000);
    EXPECT_EQ(first->attribute, 8);

    // A second load names its own files.
    ASSERT_EQ(load(with_debug(info, lines, strings)).error, 0);
    // Six files from each load: names already in the store are not shared between loads.
    EXPECT_EQ(GetSourceFileCount(), 12);
    int32_t highest = 0;
    for (const auto& row : line_rows())
        highest = std::max(highest, std::get<1>(row));
    // The highest row of one load uses file 6, so the second load's must use 6 + 6 = 12.
    EXPECT_EQ(highest, 12);
}

TEST_F(ElfTest, LineProgramDetails)
{
    std::string info = unit_with_variable(0, 0x1000);
    std::string strings = std::string("v\0", 2);
    struct Case {
        const char* name;
        std::string line;
        uint8_t error;
        std::vector<std::tuple<uint32_t, int32_t, int32_t>> rows;
        // Counts every host line told during the load, whether or not it also ends in an error.
        size_t warnings;
    };
    // In the first case the line register goes from 1 to 0, and opcode 15 adds 0 to both
    // registers, so neither row counts. An advance of 5 instructions of 2 bytes gives 0x800A.
    // const_add_pc adds what opcode 255 would, (255 - 10) / 14 = 17, hence 0x8011, and the fixed
    // advance of 0x100 then leads to 0x8111.
    const Case cases[] = {
        {"rows of line 0 add nothing", line_program({"a.c"}, set_address(0x8000) + "\x03" + Sleb(-1) + "\x01\x0F" + kEndSequence), 0, {}, 0},
        {"advance_pc counts minimum instruction lengths",
         line_program({"a.c"}, set_address(0x8000) + "\x02\x05\x01" + kEndSequence, 2, {}, 2), 0, {{0x800A, 1, 1}}, 0},
        {"const_add_pc and fixed_advance_pc",
         line_program({"a.c"}, set_address(0x8000) + "\x08\x01" + "\x09" + Be16(0x100) + "\x01" + kEndSequence), 0,
         {{0x8011, 1, 1}, {0x8111, 1, 1}}, 0},
        {"unknown extended opcodes are skipped by their length",
         line_program({"a.c"}, std::string("\x00\x03\x80\x01\x02", 5) + "\x01" + kEndSequence), 0, {{0, 1, 1}}, 0},
        {"a file register naming no file adds no row",
         line_program({"a.c"}, set_address(0x8000) + "\x04\x05\x01" + kEndSequence), 0, {}, 0},
        {"version 3", line_program({"a.c"}, kEndSequence, 3), 21, {}, 3},
        {"version 1", line_program({"a.c"}, kEndSequence, 1), 21, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // line_rows() is compared in full, so the store must hold this case's rows alone.
        ResetLoaders();
        HostLines().clear();
        Load l = load(with_debug(info, c.line, strings));
        EXPECT_EQ(l.error, c.error);
        EXPECT_EQ(line_rows(), c.rows);
        EXPECT_EQ(HostLines().size(), c.warnings);
    }
}

TEST_F(ElfTest, DebugSectionsAndUnits)
{
    std::string strings = std::string("name\0", 5);
    std::string lines = line_program({"a.c"}, kEndSequence);
    struct Case {
        const char* name;
        ElfImage image;
        // The two errors are kept apart because trouble in unit headers is already reported in
        // open_error, while trouble with the line sections shows up only in the final error.
        uint8_t open_error;
        uint8_t error;
        size_t warnings;
    };
    std::vector<Case> cases;
    auto add = [&](const char* name, uint8_t open_error, uint8_t error, size_t warnings, ElfImage image) {
        cases.push_back({name, image, open_error, error, warnings});
    };
    add("a good unit", 0, 0, 0, with_debug(unit_with_variable(0, 0x1000), lines, strings));
    add("unit version 3", 18, 18, 0, with_debug(unit("", 3), lines));
    add("a unit shorter than its header", 24, 24, 0, with_debug(Be32(3) + Be16(2) + "\x00", lines));
    // The length claims 300 bytes where only 7 follow.
    add("a unit running past the section", 24, 24, 0, with_debug(Be32(300) + Be16(2) + Be32(0) + "\x04", lines));
    // The abbreviation table defines codes 1 and 2 only.
    add("an abbreviation code the table lacks", 22, 22, 0, with_debug(unit(Uleb(9)), lines));
    add("an address size of 8", 24, 24, 0, with_debug(unit(Uleb(1), 2, 8), lines));
    {
        // This image is changed step by step, and add() takes it by value, so each case keeps the
        // state it was added with. The changes pile up: the case without abbreviations also has
        // the empty line section.
        ElfImage image = with_debug(unit_with_variable(0, 0x1000), lines, strings);
        // Index 3 is the line section of with_debug(). DWARF 1 called its section .line, which
        // gets an error of its own, unlike a name that is not known at all.
        image.sections[3].name = ".line";
        add("only DWARF 1 lines", 0, 19, 0, image);
        image.sections[3].name = ".lines";
        add("no lines", 0, 12, 0, image);
        image.sections[3] = {".debug_line", ""};
        add("an empty line section", 0, 0, 2, image);
        image.sections[1].name = ".other";
        add("no abbreviations", 0, 0, 2, image);
    }
    {
        ElfImage image = with_debug(unit_with_variable(0, 0x1000), lines);
        image.section_table = false;
        add("no section headers", 0, 0, 2, image);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetLoaders();
        HostLines().clear();
        Load l = load(c.image);
        EXPECT_EQ(l.open_error, c.open_error);
        EXPECT_EQ(l.error, c.error) << l.error_text;
        EXPECT_EQ(HostLines().size(), c.warnings);
        // Lost debug information must not cost the program: the 16-byte segment still arrives as
        // one record.
        if (c.error == 0) {
            EXPECT_EQ(l.records.size(), 1u);
        }
    }
    // The two warning lines without section headers.
    ResetLoaders();
    HostLines().clear();
    // Even with empty debug strings, with_debug() supplies a loadable segment, so the load gets as
    // far as the section headers.
    ElfImage bare = with_debug("", "");
    bare.section_table = false;
    load(bare);
    EXPECT_EQ(HostLines(), (std::vector<std::string>{"WARNING - ELF/DWARF file contains no section header table.",
                                                     "No debug information will be loaded."}));
}

// Location expressions evaluated directly, over the scope 0x8000-0x80FF.
class LocationTest : public LoaderTest {
protected:
    // The base class has to be set up first. An address size of 2 makes the addr operation and the
    // location list bounds read two bytes each.
    void SetUp() override
    {
        LoaderTest::SetUp();
        unit.address_size = 2;
    }
    // Takes ints so that the cases can list byte values without casts. The result is a copy of the
    // shared location table, so a later evaluation does not change it.
    std::vector<LocationRange> evaluate(std::initializer_list<int> bytes)
    {
        std::vector<uint8_t> e;
        for (int b : bytes)
            e.push_back(static_cast<uint8_t>(b));
        elf::EvaluateLocation(unit, e, 0x8000, 0x80FF);
        return elf::state.locations;
    }
    elf::Unit unit;
};

TEST_F(LocationTest, ExpressionsGiveKindsAndValues)
{
    struct Case {
        const char* name;
        std::initializer_list<int> bytes;
        int32_t kind;  // -1: no address
        int32_t value;
        int32_t reg;
    };
    // Kind 100 carries a fixed value, 2 a register number, and 99 an expression left for run time.
    // const2s reads FFFE as -2, and adding 5 gives 3. The branch jumps over one byte, the literal
    // 9, and ends with 7. A skip of -3 lands on itself, so evaluation must give up instead of
    // looping.
    const Case cases[] = {
        {"addr with a 2-byte address", {0x03, 0x12, 0x34}, 100, 0x1234, 0},
        {"reg3", {0x53}, 2, 0, 3},
        {"regx", {0x90, 0x21}, 2, 0, 33},
        {"breg5 4 is computed at run time", {0x75, 0x04}, 99, 0, 0},
        {"lit5 lit3 minus", {0x35, 0x33, 0x1C}, 100, 2, 0},
        {"lit5 lit3 gt compares top with second", {0x35, 0x33, 0x2B}, 100, 0, 0},
        {"const2s plus_uconst", {0x0B, 0xFF, 0xFE, 0x23, 0x05}, 100, 3, 0},
        {"div by zero gives 0", {0x35, 0x30, 0x1B}, 100, 0, 0},
        // 1 2 3, rot: 3 1 2, swap: 3 2 1, over: 3 2 1 2, pick 1: ... 2 1, dup, plus: 2
        {"pick, swap, rot, over, dup", {0x31, 0x32, 0x33, 0x17, 0x16, 0x14, 0x15, 0x01, 0x12, 0x22}, 100, 2, 0},
        {"bra taken over a literal", {0x31, 0x28, 0x00, 0x01, 0x39, 0x37}, 100, 7, 0},
        {"skip back past the start", {0x2F, 0xFF, 0xF0}, -1, 0, 0},
        {"skip forever", {0x2F, 0xFF, 0xFD}, -1, 0, 0},
        {"empty", {}, -1, 0, 0},
        {"drop on an empty stack", {0x13}, -1, 0, 0},
        {"minus with one value", {0x31, 0x1C}, -1, 0, 0},
        {"pick beyond the stack", {0x31, 0x15, 0x01}, -1, 0, 0},
        {"an operand cut short", {0x03, 0x12}, -1, 0, 0},
        {"piece cannot be evaluated", {0x93, 0x02}, 100, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<LocationRange> r = evaluate(c.bytes);
        // A negative kind expects no range at all, so there is no first element to look at.
        if (c.kind < 0) {
            EXPECT_TRUE(r.empty());
            continue;
        }
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].kind, c.kind);
        EXPECT_EQ(r[0].value, c.value);
        EXPECT_EQ(r[0].register_number, c.reg);
        EXPECT_EQ(r[0].low, 0x8000u);
        EXPECT_EQ(r[0].high, 0x80FFu);
    }
    // An expression left for run time keeps its bytes, since its value depends on registers.
    EXPECT_EQ(evaluate({0x75, 0x04})[0].expression, (std::vector<uint8_t>{0x75, 0x04}));
    // Each expression starts from an empty stack.
    evaluate({0x31, 0x32});
    // Had the 1 and 2 pushed before survived, the empty expression would have found a value and
    // given a range.
    EXPECT_TRUE(evaluate({}).empty());
}

TEST_F(LocationTest, FrameBasesAndLocationLists)
{
    // A frame base of two ranges: fbreg gives one frame-relative range each,
    // cut to the variable's scope.
    elf::state.frame_base = {{0x7F00, 0x8010, 0, 0, 0, 0, {0x55}, {}}, {0x8011, 0x9000, 0, 0, 0, 0, {0x56}, {}}};
    // Operation 91 is fbreg, and 7E is -2 as a signed LEB128 number.
    std::vector<LocationRange> r = evaluate({0x91, 0x7E});
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].kind, 98);
    // The first base range starts at 0x7F00 and the second ends at 0x9000; both are cut to the
    // scope 0x8000-0x80FF, while their meeting point at 0x8010 and 0x8011 stays.
    EXPECT_EQ(r[0].low, 0x8000u);
    EXPECT_EQ(r[0].high, 0x8010u);
    EXPECT_EQ(r[0].frame_base, std::vector<uint8_t>{0x55});
    EXPECT_EQ(r[0].expression, (std::vector<uint8_t>{0x91, 0x7E}));
    EXPECT_EQ(r[1].low, 0x8011u);
    EXPECT_EQ(r[1].high, 0x80FFu);
    // With no frame base there is nothing to be relative to, and the result falls back to one
    // fixed range of value 0.
    elf::state.frame_base.clear();
    r = evaluate({0x91, 0x7E});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].kind, 100);
    EXPECT_EQ(r[0].value, 0);

    // Location lists: ranges relative to the unit's low address, sorted,
    // cut to the scope; one past the scope is dropped.
    unit.low = 0x8000;
    unit.high = 0x80FF;
    // Lays out one list entry: two-byte begin and end offsets, a two-byte block length and the
    // expression. A one-byte expression makes an entry of 7 bytes.
    auto entry = [](uint16_t begin, uint16_t end, std::initializer_list<int> e) {
        std::vector<uint8_t> v = {static_cast<uint8_t>(begin >> 8), static_cast<uint8_t>(begin),
                                  static_cast<uint8_t>(end >> 8), static_cast<uint8_t>(end), 0,
                                  static_cast<uint8_t>(e.size())};
        for (int b : e)
            v.push_back(static_cast<uint8_t>(b));
        return v;
    };
    // A reference to the loader's own section bytes, so every change below alters what the next
    // evaluation reads.
    std::vector<uint8_t>& bytes = elf::state.location_bytes;
    bytes.clear();
    // The entry for 0x20 comes before the one for 0x00 to show the sorting, and the four zero
    // bytes are the pair of zero bounds that ends a list.
    for (auto part : {entry(0x20, 0x40, {0x52}), entry(0x00, 0x20, {0x03, 0x10, 0x00}), entry(0x200, 0x300, {0x50}),
                      std::vector<uint8_t>(4, 0)})
        bytes.insert(bytes.end(), part.begin(), part.end());
    elf::EvaluateLocationList(unit, 0, 0x8000, 0x80FF);
    r = elf::state.locations;
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].kind, 100);
    EXPECT_EQ(r[0].value, 0x1000);
    EXPECT_EQ(r[0].low, 0x8000u);
    // The end offset in the file is exclusive and the stored one inclusive: 0x8000 + 0x20 - 1 =
    // 0x801F.
    EXPECT_EQ(r[0].high, 0x801Fu);
    EXPECT_EQ(r[1].kind, 2);
    EXPECT_EQ(r[1].register_number, 2);
    EXPECT_EQ(r[1].low, 0x8020u);
    // Nothing in scope: one static range of value 0.
    elf::EvaluateLocationList(unit, 18, 0x8000, 0x80FF);
    // Offset 18 lies inside the third entry, which starts at 7 + 9 = 16. Read from there, the
    // bounds are 0x0300 and 0x0001, which give no range in the scope.
    ASSERT_EQ(elf::state.locations.size(), 1u);
    EXPECT_EQ(elf::state.locations[0].kind, 100);
    // Entries running past the section, or an offset beyond it, read nothing.
    bytes = entry(0x00, 0x20, {0x52});
    // The block length still says 1, but its byte is gone.
    bytes.resize(bytes.size() - 1);
    elf::EvaluateLocationList(unit, 0, 0x8000, 0x80FF);
    EXPECT_EQ(elf::state.locations.size(), 1u);
    EXPECT_EQ(elf::state.locations[0].kind, 100);
    // So close to the top of 32 bits, adding 16 to the offset would wrap round to 0, and a bounds
    // check on the sum would pass.
    elf::EvaluateLocationList(unit, 0xFFFFFFF0u, 0x8000, 0x80FF);
    EXPECT_EQ(elf::state.locations.size(), 1u);
    // More than 1001 ranges are cut with a message.
    bytes.clear();
    // The begin offsets run from 0 to 199, so every range lies within 0x8000-0x80C7 and none is
    // dropped by the scope. The limit alone brings 1100 down to 1001.
    for (int i = 0; i < 1100; ++i) {
        std::vector<uint8_t> e = entry(static_cast<uint16_t>(i % 200), static_cast<uint16_t>(i % 200 + 1), {0x30});
        bytes.insert(bytes.end(), e.begin(), e.end());
    }
    bytes.insert(bytes.end(), 4, 0);
    HostLines().clear();
    elf::EvaluateLocationList(unit, 0, 0x8000, 0x80FF);
    EXPECT_EQ(elf::state.locations.size(), 1001u);
    EXPECT_FALSE(HostLines().empty());
    // The tables are shared by all tests in the process, so they are released before the next one.
    elf::FreeTables();
}

// A program with hand-written DWARF 2, made by the GNU tools: what the
// loader stores is what readelf decodes.
TEST_F(ElfTest, HandWrittenDwarfLoadsAsReadelfDecodesIt)
{
    for (const char* tool : {"m68hc11-as", "m68hc11-ld", "m68hc11-readelf", "m68hc11-objcopy"})
        if (!std::filesystem::exists(std::string("/usr/bin/") + tool))
            GTEST_SKIP() << tool << " is not installed";
    std::string fixtures = std::string(VT_SOURCE_DIR) + "/bdmpod/loaders/tests/fixtures/";
    std::string d = dir.path().string() + "/";
    RunTool(dir, "m68hc11-as -m68hc12 -o " + d + "p.o " + fixtures + "dwarf2.s");
    RunTool(dir, "m68hc11-ld -m m68hc12elf -N -T " + fixtures + "dwarf2.x -o " + d + "p.elf " + d + "p.o");
    // Writes the raw bytes of .text, as an independent copy to hold the loaded records against.
    RunTool(dir, "m68hc11-objcopy -O binary -j .text " + d + "p.elf " + d + "text.bin");
    std::string decoded = RunTool(dir, "m68hc11-readelf --debug-dump=decodedline " + d + "p.elf");
    std::string info = RunTool(dir, "m68hc11-readelf --debug-dump=info " + d + "p.elf");

    Load l = LoadFile(kElfSlot, d + "p.elf");
    ASSERT_EQ(l.error, 0) << l.error_text;
    std::string text;
    // Records below 0x8000 are left out because text.bin holds only .text.
    for (const Record& r : l.records)
        if (r.address >= 0x8000)
            text.append(r.bytes.begin(), r.bytes.end());
    EXPECT_EQ(text, dir.read("text.bin"));

    // Lines: readelf's rows with a line number, files by their names.
    std::vector<std::tuple<uint32_t, std::string, int32_t>> expected, got;
    // Captures file name, line number and hex address. Headings and rows without a number in the
    // line column do not match and are passed over.
    std::regex row(R"(^(\S+)\s+(\d+)\s+0x([0-9a-f]+).*)");
    std::istringstream rows(decoded);
    for (std::string line; std::getline(rows, line);) {
        std::smatch m;
        if (std::regex_match(line, m, row))
            expected.emplace_back(std::stoul(m[3], nullptr, 16), m[1].str(), std::stoi(m[2]));
    }
    for (const DebugLine* x : Lines()) {
        std::string file = CurrentDebugStore().files.at(static_cast<size_t>(x->file_number - 1));
        // Stored names carry their directory, as in inc\defs.h, while the decoded rows are
        // compared by bare name. A name without a backslash stays whole, since npos + 1 is 0.
        got.emplace_back(x->address, file.substr(file.find_last_of('\\') + 1), x->line_number);
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(CurrentDebugStore().files, (std::vector<std::string>{"main.c", "inc\\defs.h"}));

    // Entry offsets by name, from readelf.
    std::map<std::string, uint32_t> offsets;
    std::regex die(R"(^ <\d+><([0-9a-f]+)>: Abbrev Number: \d+ \((DW_TAG_\w+)\))");
    // Accepts a name held in the entry itself as well as one that readelf marks as an indirect
    // string.
    std::regex name(R"(^\s+<[0-9a-f]+>\s+DW_AT_name\s+: (?:\(indirect string.*\): )?(\S+))");
    std::istringstream dies(info);
    uint32_t current = 0;
    std::string tag;
    for (std::string line; std::getline(dies, line);) {
        std::smatch m;
        if (std::regex_search(line, m, die)) {
            current = static_cast<uint32_t>(std::stoul(m[1], nullptr, 16));
            tag = m[2];
            offsets[tag] = current;  // the last of each tag
        } else if (std::regex_search(line, m, name)) {
            // A name line belongs to the entry heading read last, so current must be set before
            // it. Names and tags share one map, which lets unnamed pointer and array types be
            // found by their tag.
            offsets[m[1].str()] = current;
        }
    }
    // The loader numbers a type by its entry's offset plus 1000. at() throws if readelf listed no
    // such name.
    auto type = [&](const std::string& n) { return FindType(static_cast<int32_t>(offsets.at(n) + 1000)); };
    ASSERT_NE(type("int"), nullptr);
    EXPECT_EQ(type("int")->type_code, 4);
    EXPECT_EQ(type("int")->more->byte_size, 2u);
    EXPECT_EQ(type("char")->type_code, 3);
    const DebugType* pointer = type("DW_TAG_pointer_type");
    EXPECT_EQ(pointer->type_code, 'O');
    EXPECT_EQ(pointer->more->referenced_type, offsets.at("char") + 1000);
    const DebugType* array = type("DW_TAG_array_type");
    EXPECT_EQ(array->type_code, 'Z');
    EXPECT_EQ(array->more->member_types, (std::vector<uint32_t>{3, 4}));
    // 3 * 4 elements of 2 bytes each.
    EXPECT_EQ(array->more->total_size, 24u);
    EXPECT_EQ(array->more->element_type, offsets.at("int") + 1000);
    const DebugType* point = type("point");
    EXPECT_EQ(point->type_code, 'S');
    EXPECT_EQ(point->more->names, (std::vector<std::string>{"x", "y"}));
    // Member positions stay as location bytes: 23 is plus_uconst, so x is at offset 0 and y at
    // offset 2.
    EXPECT_EQ(point->more->member_data, (std::vector<std::vector<uint32_t>>{{0x23, 0}, {0x23, 2}}));
    EXPECT_EQ(type("point_t")->type_code, 'T');
    EXPECT_EQ(type("point_t")->more->referenced_type, offsets.at("point") + 1000);
    const DebugType* colour = type("colour");
    EXPECT_EQ(colour->type_code, 'N');
    EXPECT_EQ(colour->more->names, (std::vector<std::string>{"red", "green"}));
    EXPECT_EQ(colour->more->enum_values, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(colour->more->byte_size, 1u);

    // Functions at their start addresses, with their procedure types.
    const DebugSymbol* main = FindSymbol("main");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->attribute, 4);
    EXPECT_EQ(main->address, 0x8000);
    EXPECT_EQ(main->type_number, static_cast<int32_t>(offsets.at("main") + 1000));
    EXPECT_EQ(main->scope_start, 0x8000);
    // The scope reaches beyond main's own 9 bytes, 0x8000-0x8008, and takes in helper at 0x8009.
    EXPECT_EQ(main->scope_end, 0x800B);
    EXPECT_EQ(type("main")->type_code, 'X');
    EXPECT_EQ(type("main")->more->byte_size, 9u);
    EXPECT_EQ(type("main")->more->procedure_value, offsets.at("int") + 1000);
    EXPECT_EQ(FindSymbol("helper")->address, 0x8009);
    // Globals at their addresses (the static one local), the parameter
    // relative to the frame base, a register local, a location list.
    EXPECT_EQ(FindSymbol("counter")->attribute, 8);
    EXPECT_EQ(FindSymbol("counter")->address, 0x1000);
    EXPECT_EQ(FindSymbol("hidden")->attribute, 1);
    EXPECT_EQ(FindSymbol("hidden")->address, 0x1001);
    const DebugSymbol* p = FindSymbol("p");
    EXPECT_EQ(p->attribute, 98);
    EXPECT_EQ(p->more->bytes, (std::vector<uint8_t>{0x91, 0x7E}));
    // The frame base travels with the parameter: 55 is register 5, and the expression above is an
    // offset of -2 from it.
    EXPECT_EQ(p->extra_info->bytes, std::vector<uint8_t>{0x55});
    EXPECT_EQ(p->scope_start, 0x8000);
    EXPECT_EQ(p->scope_end, 0x8008);
    const DebugSymbol* r = FindSymbol("r");
    EXPECT_EQ(r->attribute, 2);
    EXPECT_EQ(r->class_byte, 2);
    EXPECT_EQ(r->address, 2);
    const DebugSymbol* s = FindSymbol("s");
    EXPECT_EQ(s->attribute, 97);
    // The list's two ranges meet without a gap: a register up to 0x8003, then the fixed address
    // 0x1001 from 0x8004 on.
    ASSERT_EQ(s->locations.size(), 2u);
    EXPECT_EQ(s->locations[0].kind, 2);
    EXPECT_EQ(s->locations[0].low, 0x8000u);
    EXPECT_EQ(s->locations[0].high, 0x8003u);
    EXPECT_EQ(s->locations[1].value, 0x1001);
    EXPECT_EQ(s->locations[1].low, 0x8004u);
    std::vector<std::string> indexed;
    for (const DebugAddress* a : AddressIndex())
        indexed.push_back(a->symbol->name);
    // The order is by address, and r comes first because its register number 2 is its address. The
    // parameter p and the location-list variable s are not indexed.
    EXPECT_EQ(indexed, (std::vector<std::string>{"r", "counter", "hidden", "main", "helper"}));
}

}  // namespace
}  // namespace loader_test
