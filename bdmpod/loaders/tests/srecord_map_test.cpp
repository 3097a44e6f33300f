// The S-record and map-file loader: records, their errors, the map file and
// its sibling, and files made by independent tools.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>

#include "bdmpod/loaders/srecord_map.h"
#include "bdmpod/loaders/tests/loader_fixture.h"

namespace loader_test {
namespace {

using SRecordTest = LoaderTest;

// One entry of a map file, which can give a line, a symbol or both. File numbers start at 1; file
// 0 means no line, and an empty name means no symbol.
struct MapEntry {
    uint32_t address;
    uint8_t file;
    uint16_t line;
    std::string name;
};

// Builds a map file in memory: signature, marker byte, two-byte value, file count, file names,
// then entries up to the end of the file. The marker and value are parameters so that a test can
// spoil the header. The count is one byte, so at most 255 files fit.
std::string map_file(const std::vector<std::string>& files, const std::vector<MapEntry>& entries,
                     uint16_t value = 1, uint8_t marker = 0x1A)
{
    std::string s = kMapSignature;
    s += static_cast<char>(marker);
    s += static_cast<char>(value >> 8);
    s += static_cast<char>(value & 0xFF);
    s += static_cast<char>(files.size());
    // Adding the character '\0' to a std::string appends a real zero byte, which ends the name in
    // the file; a string literal "\0" would append nothing.
    for (const std::string& f : files)
        s += f + '\0';
    for (const MapEntry& e : entries) {
        for (int i = 0; i < 4; ++i)
            s += static_cast<char>(e.address >> (8 * i));
        s += static_cast<char>(e.file);
        s += static_cast<char>(e.line >> 8);
        s += static_cast<char>(e.line & 0xFF);
        s += e.name + '\0';
    }
    return s;
}

TEST_F(SRecordTest, RecordsAndTheirAddresses)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<Record> records;
    };
    // Multiples of 17 give 0x00, 0x11, 0x22 up to 0xFF, the bytes spelled out in the first case's
    // S1 line.
    std::vector<uint8_t> sixteen(16);
    for (size_t i = 0; i < 16; ++i)
        sixteen[i] = static_cast<uint8_t>(i * 17);
    // Checksums are not checked unless a test turns that on, so these lines need no right one. The
    // S2 line sums to 05+01+23+45+01 = 6F, whose complement is 90, yet it ends in 02 and loads.
    // Its count of 5 covers three address bytes, one data byte and the checksum.
    const Case cases[] = {
        {"S0 passed over, S1 of 16 bytes, S9 ends",
         "S00600004844521B\nS113000000112233445566778899AABBCCDDEEFF78\nS9030000FC\n", {{0, sixteen}}},
        {"a record without data is passed over in the same call", "S1031000EC\nS1041001AA40\n",
         {{0x1001, {0xAA}}}},
        {"S2 and S3 addresses", "S2050123450102\nS30712345678ABCD00\n",
         {{0x012345, {0x01}}, {0x12345678, {0xAB, 0xCD}}}},
        {"lower case and CR LF", "s1041001aa40\r\ns9030000fc\r\n", {{0x1001, {0xAA}}}},
        {"foreign lines between records", "hello\n\nS1041001AA40\nS5030001FB\n", {{0x1001, {0xAA}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("p.s19", c.text);
        Load load = LoadFile(kSRecordSlot, dir.file("p.s19"));
        EXPECT_EQ(load.error, 0) << load.error_text;
        EXPECT_EQ(load.records, c.records);
    }
}

// Each bad line stands between two good ones. One record is expected from the three lines, so an
// error ends the load and the good line after it is not delivered.
TEST_F(SRecordTest, MalformedRecords)
{
    struct Case {
        const char* name;
        std::string second;
        bool check;
        uint8_t error;
        const char* text;
        size_t records;
    };
    // In the second case the count 9 asks for two address bytes, six data bytes and a checksum,
    // but only five bytes follow; running off the line reports the same error as a bad digit. In
    // the last case 04+10+02+BB = D1, so the checksum would be 2E, not 00.
    const Case cases[] = {
        // A count below the address and checksum bytes has no data length.
        {"count below the address bytes", "S1021000", false, 8, "ERROR - An S-record line contains no data.", 1},
        {"count promising more than the line", "S1091000AABB00", false, 2,
         "ERROR - Invalid HEX character in S-Record file.", 1},
        {"no hexadecimal digit", "S1051000AAZZ00", false, 2, "ERROR - Invalid HEX character in S-Record file.", 1},
        {"count not hexadecimal", "S1G51000AABB00", false, 2, "ERROR - Invalid HEX character in S-Record file.", 1},
        // With checking on, the record still comes before the error.
        {"checksum", "S1041002BB00", true, 3, "ERROR - Invalid Checksum in S-Record file.", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The setting says skip, the table says check, so the value is turned round: 0 makes the
        // loader compare checksums.
        SetSkipSRecordChecksum(c.check ? 0 : 1);
        dir.write("p.s19", "S1041001AA40\n" + c.second + "\nS1041003CC1C\n");
        Load load = LoadFile(kSRecordSlot, dir.file("p.s19"));
        EXPECT_EQ(load.error, c.error);
        EXPECT_EQ(load.error_text, c.text);
        EXPECT_EQ(load.records.size(), c.records);
    }
    Load missing = LoadFile(kSRecordSlot, dir.file("none.s19"));
    EXPECT_EQ(missing.error, 1);
    EXPECT_EQ(missing.error_text, "ERROR - Neither MAP nor S-Record file " + dir.file("none.s19") + " exists.");
    // A file that is neither.
    dir.write("text.s19", "hello\n");
    // A file that exists but holds neither records nor a map gets the same error code as a file
    // that is missing.
    EXPECT_EQ(LoadFile(kSRecordSlot, dir.file("text.s19")).error, 1);
}

// An S-record of type `type` (1, 2, 3) with its count and checksum.
std::string srecord(int type, uint32_t address, const std::vector<uint8_t>& data)
{
    // The address takes two bytes in S1, three in S2 and four in S3.
    const int address_bytes = type + 1;
    // The count covers address, data and checksum but not itself. It must fit in one byte, so the
    // data may have at most 252, 251 or 250 bytes for types 1, 2 and 3; more would wrap the count.
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(data.size() + address_bytes + 1)};
    for (int i = address_bytes - 1; i >= 0; --i)
        bytes.push_back(static_cast<uint8_t>(address >> (8 * i)));
    bytes.insert(bytes.end(), data.begin(), data.end());
    uint8_t sum = 0;
    for (uint8_t b : bytes)
        sum = static_cast<uint8_t>(sum + b);
    // The checksum is the complement of the low byte of the sum, count included. For S1 at 0x1001
    // with the byte AA: 04+10+01+AA = BF, which gives 40.
    bytes.push_back(static_cast<uint8_t>(~sum));
    std::string line = "S" + std::to_string(type);
    char hex[3];
    for (uint8_t b : bytes) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        line += hex;
    }
    return line;
}

// Consecutive byte values that wrap after 255, so a shifted or lost byte within a record shows in
// the comparison.
std::vector<uint8_t> counting(size_t n, uint8_t from)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>(from + i);
    return bytes;
}

// A record holds up to 255 bytes: its line is read whole, however long,
// and only a line longer than the longest record is an error, which says
// so after the records before it were delivered.
TEST_F(SRecordTest, LongRecordsAreReadWholeAndALongerLineSaysSo)
{
    // The last two records are as long as their types allow: 251 + 3 + 1 and 250 + 4 + 1 both make
    // a count of 255. Either line has 2 + 2 * 256 = 514 characters.
    const std::vector<Record> records = {{0x1000, counting(200, 1)},
                                         {0x012345, counting(251, 2)},
                                         {0x12345678, counting(250, 3)}};
    const std::string text = srecord(1, 0x1000, records[0].bytes) + "\n" + srecord(2, 0x012345, records[1].bytes) +
                             "\n" + srecord(3, 0x12345678, records[2].bytes) + "\nS9030000FC\n";
    // The first line has 2 + 2 * (1 + 2 + 200 + 1) = 410 characters and a line end, so the second
    // starts at 411. Finding FF there proves that the record really has the largest count.
    ASSERT_EQ(text.find("S2FF"), 411u);  // the 514 characters of the longest record
    dir.write("long.s19", text);
    Load load = LoadFile(kSRecordSlot, dir.file("long.s19"));
    EXPECT_EQ(load.error, 0) << load.error_text;
    EXPECT_EQ(load.records, records);

    dir.write("longer.s19", srecord(1, 0x2000, {1, 2}) + "\n" + srecord(3, 0, counting(250, 0)) + "00\n" +
                                srecord(1, 0x3000, {3}) + "\n");
    Load longer = LoadFile(kSRecordSlot, dir.file("longer.s19"));
    EXPECT_EQ(longer.error, 9);
    EXPECT_EQ(longer.error_text, "ERROR - S-Record line longer than 514 characters.");
    EXPECT_EQ(longer.records, (std::vector<Record>{{0x2000, {1, 2}}}));
}

// GNU objcopy's records of up to 128 bytes load to the bytes it was given.
TEST_F(SRecordTest, IndependentRecordsLongerThanAShortStringLoad)
{
    if (!std::filesystem::exists("/usr/bin/m68hc11-objcopy"))
        GTEST_SKIP() << "m68hc11-objcopy is not installed";
    // As 13 is odd, the values run through all 256 bytes before they repeat, so digits of every
    // kind occur in the records.
    std::string image;
    for (int i = 0; i < 1000; ++i)
        image += static_cast<char>(i * 13 + 5);
    dir.write("image.bin", image);
    const std::string d = dir.path().string() + "/";
    RunTool(dir, "m68hc11-objcopy -I binary -O srec --srec-len=128 --change-addresses 0x4000 " + d + "image.bin " +
                     d + "image.s19");
    size_t longest = 0;
    std::istringstream lines(dir.read("image.s19"));
    for (std::string line; std::getline(lines, line);)
        longest = std::max(longest, line.size());
    // If the tool wrote short lines the test would pass without showing anything about long ones.
    ASSERT_GT(longest, 255u);
    Load load = LoadFile(kSRecordSlot, d + "image.s19");
    EXPECT_EQ(load.error, 0) << load.error_text;
    std::string loaded;
    uint32_t next = 0x4000;
    for (const Record& r : load.records) {
        // Each record must start where the one before ended, so a gap or an overlap is caught here
        // even if the joined bytes happen to agree.
        EXPECT_EQ(r.address, next);
        next += static_cast<uint32_t>(r.bytes.size());
        loaded.append(r.bytes.begin(), r.bytes.end());
    }
    EXPECT_EQ(loaded, image);
}

TEST_F(SRecordTest, TheMapGivesFilesLinesAndSymbols)
{
    dir.write("prog.s19", "S1041001AA40\n");
    // The five entries give, in turn, a line and a symbol, a line alone, a symbol alone, a symbol
    // whose line has no file, and a line whose file number 3 exceeds the two names. That leaves
    // two lines and three symbols.
    dir.write("prog.map", map_file({"src/main.c", "util.c"}, {
                                                                 {0x1001, 1, 10, "main"},
                                                                 {0x1005, 2, 3, ""},
                                                                 {0x2000, 0, 0, "counter"},
                                                                 {0x1009, 0, 7, "nofile"},
                                                                 {0x100B, 3, 7, ""},
                                                             }));
    // Named by either file, the other is found beside it, in any letter case.
    for (const char* name : {"prog.s19", "prog.map", "PROG.S19", "prog"}) {
        SCOPED_TRACE(name);
        // Without the reset each pass would add its two files and two lines to those of the pass
        // before, and the counts below would not hold.
        ResetLoaders();
        Load load = LoadFile(kSRecordSlot, dir.file(name));
        EXPECT_EQ(load.error, 0) << load.error_text;
        EXPECT_EQ(load.records, (std::vector<Record>{{0x1001, {0xAA}}}));
        EXPECT_EQ(CurrentDebugStore().files, (std::vector<std::string>{"src\\main.c", "util.c"}));
        std::vector<const DebugLine*> lines = Lines();
        ASSERT_EQ(lines.size(), 2u);  // no line without a file or with a file the map lacks
        EXPECT_EQ(lines[0]->address, 0x1001u);
        EXPECT_EQ(lines[0]->file_number, 1);
        EXPECT_EQ(lines[0]->line_number, 10);
        EXPECT_EQ(lines[1]->file_number, 2);
        ASSERT_EQ(SymbolsByName().size(), 3u);
        const DebugSymbol* main = FindSymbol("main");
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(main->address, 0x1001);
        // A map entry has no field for attribute, class or scope, so these are fixed values that
        // the loader gives every map symbol, not something read from the file.
        EXPECT_EQ(main->attribute, 0);
        EXPECT_EQ(main->class_byte, 1);
        EXPECT_EQ(main->scope_start, 0);
        EXPECT_EQ(main->scope_end, -1);
        std::vector<const DebugAddress*> index = AddressIndex();
        ASSERT_EQ(index.size(), 3u);
        // The index runs by address, so main at 0x1001 comes before nofile at 0x1009 and counter
        // at 0x2000.
        EXPECT_EQ(index[0]->symbol, main);
    }
    // A second load numbers its files after those the store holds.
    Load again = LoadFile(kSRecordSlot, dir.file("prog.map"));
    EXPECT_EQ(again.error, 0);
    // There is no reset before this load: the last pass of the loop left files 1 and 2, and the
    // same two names are stored again as 3 and 4 instead of being merged.
    EXPECT_EQ(GetSourceFileCount(), 4);
    std::set<int32_t> numbers;
    for (const DebugLine* l : Lines())
        numbers.insert(l->file_number);
    EXPECT_EQ(numbers, (std::set<int32_t>{1, 2, 3, 4}));
}

TEST_F(SRecordTest, OneFileOfThePairIsEnough)
{
    dir.write("code.s19", "S1041001AA40\n");
    Load code = LoadFile(kSRecordSlot, dir.file("code.s19"));
    EXPECT_EQ(code.error, 0);
    EXPECT_EQ(code.records.size(), 1u);
    // This map has no files and no S-record sibling. The load still succeeds, with a symbol but
    // without records.
    dir.write("symbols.map", map_file({}, {{0x10, 0, 0, "x"}}));
    Load map = LoadFile(kSRecordSlot, dir.file("symbols.map"));
    EXPECT_EQ(map.error, 0);
    EXPECT_TRUE(map.records.empty());
    EXPECT_NE(FindSymbol("x"), nullptr);
}

TEST_F(SRecordTest, BadMapFiles)
{
    struct Case {
        const char* name;
        std::string map;
        uint8_t error;
        size_t symbols;
    };
    // The last entry takes 4 + 1 + 2 + 2 = 9 bytes. Cutting three leaves six, which ends inside
    // its line number, so that entry is dropped without an error and the symbol "a" before it
    // stays.
    std::string good = map_file({"a.c"}, {{1, 1, 1, "a"}, {2, 1, 2, "b"}});
    const Case cases[] = {
        {"marker", map_file({}, {}, 1, 0x1B), 4, 0},
        {"value 0", map_file({}, {}, 0), 4, 0},
        {"file names cut short", good.substr(0, 32), 4, 0},
        {"an entry cut short is dropped", good.substr(0, good.size() - 3), 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetLoaders();
        dir.write("bad.map", c.map);
        Load load = LoadFile(kSRecordSlot, dir.file("bad.map"));
        EXPECT_EQ(load.error, c.error);
        EXPECT_EQ(SymbolsByName().size(), c.symbols);
        if (c.error == 4) {
            EXPECT_EQ(load.error_text, "ERROR - Invalid header in MAP file.");
        }
    }
    // Shorter than 27 bytes: no map at all.
    dir.write("short.map", std::string(kMapSignature));
    // The bare signature is too short to be taken for a map, hence error 1 for no usable file and
    // not error 4 for a bad header.
    EXPECT_EQ(LoadFile(kSRecordSlot, dir.file("short.map")).error, 1);
    // The store refusing a file, a line or a symbol.
    const std::pair<int, uint8_t> refusals[] = {{0, 5}, {1, 6}, {2, 7}};
    // One limit at a time is set to 0 while the others keep their usual values. The good map has a
    // file, lines and symbols, so it runs into whichever limit is closed, and the code tells
    // which.
    for (auto [what, code] : refusals) {
        ResetLoaders();
        SetStoreLimitsForTest(what == 0 ? 0 : kMaxSourceFiles, what == 1 ? 0 : kMaxLines, what == 2 ? 0 : kMaxSymbols);
        dir.write("bad.map", good);
        EXPECT_EQ(LoadFile(kSRecordSlot, dir.file("bad.map")).error, code);
    }
}

// A program built by the GNU tools: its S-records, and a map made from
// their symbol list and decoded line table.
TEST_F(SRecordTest, APairMadeFromIndependentToolsLoadsItsBytesLinesAndNames)
{
    for (const char* tool : {"m68hc11-as", "m68hc11-ld", "m68hc11-nm", "m68hc11-readelf", "m68hc11-objcopy"})
        if (!std::filesystem::exists(std::string("/usr/bin/") + tool))
            GTEST_SKIP() << tool << " is not installed";
    // The program has eight instructions, each on its own source line, which is where the eight
    // stored lines expected below come from.
    dir.write("prog.s", "        .text\n        .globl main\nmain:   ldaa #1\n        staa counter\n"
                        "loop:   inca\n        cmpa #10\n        bne loop\n        rts\n"
                        "        .globl helper\nhelper: ldab #2\n        rts\n"
                        "        .data\n        .globl counter\ncounter: .byte 0, 1, 2\n");
    // Code and data get addresses far apart, so that the loaded code can be told from the data by
    // address alone.
    dir.write("link.x", "SECTIONS { .text 0x8000 : { *(.text) } .data 0x1000 : { *(.data) } }\n");
    std::string d = dir.path().string() + "/";
    RunTool(dir, "m68hc11-as -m68hc12 --gdwarf2 -o " + d + "prog.o " + d + "prog.s");
    RunTool(dir, "m68hc11-ld -m m68hc12elf -N -T " + d + "link.x -o " + d + "prog.elf " + d + "prog.o 2>/dev/null");
    RunTool(dir, "m68hc11-objcopy -O srec " + d + "prog.elf " + d + "prog.s19");
    // The raw bytes of the code section, written by the tool itself, are what the loaded records
    // are compared with.
    RunTool(dir, "m68hc11-objcopy -O binary -j .text " + d + "prog.elf " + d + "text.bin");
    std::string symbols = RunTool(dir, "m68hc11-nm " + d + "prog.elf");
    std::string decoded = RunTool(dir, "m68hc11-readelf --debug-dump=decodedline " + d + "prog.elf");

    std::vector<std::string> files;
    std::vector<MapEntry> entries;
    std::map<std::string, uint32_t> names;
    std::regex row(R"(^(\S+)\s+(\d+)\s+0x([0-9a-f]+).*)");
    std::istringstream rows(decoded);
    for (std::string line; std::getline(rows, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, row))
            continue;
        // Looks up the file or adds it, then turns its position into a number from 1. The iterator
        // returned by insert stays usable even when the vector had to grow.
        auto f = std::find(files.begin(), files.end(), m[1].str());
        if (f == files.end())
            f = files.insert(files.end(), m[1].str());
        entries.push_back({static_cast<uint32_t>(std::stoul(m[3], nullptr, 16)),
                           static_cast<uint8_t>(f - files.begin() + 1), static_cast<uint16_t>(std::stoi(m[2])), ""});
    }
    std::istringstream syms(symbols);
    for (std::string line; std::getline(syms, line);) {
        std::istringstream words(line);
        std::string address, kind, name;
        // An undefined symbol has no address and so just two words on its line; the third read
        // then fails and the line is passed over.
        if (words >> address >> kind >> name && name.rfind("L0", 0) != 0) {  // not the assembler's local labels
            names[name] = static_cast<uint32_t>(std::stoul(address, nullptr, 16));
            entries.push_back({names[name], 0, 0, name});
        }
    }
    for (const char* name : {"main", "loop", "helper", "counter"})
        ASSERT_EQ(names.count(name), 1u) << name;
    // Eight lines and four names make at least twelve entries; fewer would mean that the tools'
    // text was not understood.
    ASSERT_GE(entries.size(), 12u);
    dir.write("prog.map", map_file(files, entries));

    Load load = LoadFile(kSRecordSlot, d + "prog.s19");
    ASSERT_EQ(load.error, 0) << load.error_text;
    std::string text = dir.read("text.bin");
    std::string loaded;
    for (const Record& r : load.records)
        if (r.address >= 0x8000)
            loaded.append(r.bytes.begin(), r.bytes.end());
    EXPECT_EQ(loaded, text);
    std::vector<const DebugLine*> lines = Lines();
    ASSERT_EQ(lines.size(), 8u);
    size_t i = 0;
    for (const MapEntry& e : entries)
        if (e.line != 0) {
            EXPECT_EQ(lines[i]->address, e.address);
            EXPECT_EQ(lines[i]->line_number, e.line);
            EXPECT_EQ(CurrentDebugStore().files.at(static_cast<size_t>(lines[i]->file_number - 1)), "prog.s");
            ++i;
        }
    for (const auto& [name, address] : names) {
        const DebugSymbol* s = FindSymbol(name);
        ASSERT_NE(s, nullptr) << name;
        // The store keeps addresses signed and the symbol list gave an unsigned one, so the cast
        // makes both sides alike.
        EXPECT_EQ(static_cast<uint32_t>(s->address), address);
    }
}

}  // namespace
}  // namespace loader_test
