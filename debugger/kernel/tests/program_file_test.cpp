// Program files by their first byte: S-records and Intel hex, raw images,
// refused kinds, and the toolchain's object and linked files with their
// sections, chunked writes, section symbols and symbol table.
#include "debugger/kernel/tests/load_fixture.h"

#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/object_loader.h"
#include "debugger/kernel/program_file.h"
#include "debugger/kernel/target_memory.h"

namespace {

using load_test::LoadTest;
using ProgramFiles = LoadTest;

// Starts from 0xDEADBEEF so that a name the symbol table does not hold shows up as that value,
// while a symbol defined as 0 still reads as 0. The tests rely on this to tell an undefined symbol
// from a zero one.
uint32_t symbol(const char* name)
{
    uint32_t value = 0xDEADBEEF;
    getsymbolvalue(name, &value);
    return value;
}

// Joins the bytes as lowercase hex pairs without separators, so A1 A2 compares as "a1a2". The
// address is the one the load writes to, page included, as in 0x3E8000.
std::string bytes_at(const FakeTargetLayer& target, uint32_t address, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += FormatToString("%+02hi", {target.byte(address + static_cast<uint32_t>(i))});
    return text;
}

TEST_F(ProgramFiles, SRecordsLoadTheirDataAndTheEndRecordGivesText)
{
    // The count byte covers address, data and checksum: S1 with 0x13 is 2 + 16 + 1 bytes, S2 with
    // 08 is 3 + 4 + 1 and S3 with 09 is 4 + 4 + 1. The CRLF ending and the $ line must not disturb
    // the records around them.
    std::string text =
        "S00F000068656C6C6F202020202000003C\n"
        "S1130000000102030405060708090A0B0C0D0E0F74\r\n"
        "$ a comment line\n"
        "S2083E8000A1A2A3A4AA\n"
        "S30900001000B1B2B3B4FF\n"
        "S5030003F9\n"
        "S804004000BB\n"
        "S1050200EEEE00\n";  // after the end record: never read
    std::string out = load(write("p.s19", text));
    EXPECT_EQ(bytes_at(target, 0, 16), "000102030405060708090a0b0c0d0e0f");
    EXPECT_EQ(bytes_at(target, 0x3E8000, 4), "a1a2a3a4");
    EXPECT_EQ(bytes_at(target, 0x1000, 4), "b1b2b3b4");
    EXPECT_EQ(target.byte(0x200), 0xEE);
    // One write for each of the S1, S2 and S3 records before the end record. The header, the
    // comment line and the S5 count add none.
    EXPECT_EQ(target.writes().size(), 3u);
    EXPECT_EQ(target.loadWriteFlags, 3);
    // The S8 record carries 004000, which becomes .text, the printed entry point and the cached
    // pc.
    EXPECT_EQ(symbol(".text"), 0x4000u);
    EXPECT_EQ(LoadFormat(), LOAD_FORMAT_SRECORD);
    EXPECT_EQ(out, "T: 0x4000\n[Error] no debug symbol table\nentry point at 0x4000   \n\n");
    EXPECT_EQ(TheRegisterCache().pc, 0x4000);
}

TEST_F(ProgramFiles, IntelHexLoadsTypeZeroAndStopsAtAnyOtherType)
{
    // The first record has length 10, address 0100 and type 00. The type 01 record ends the load,
    // so the FF bytes meant for 0x200 must not replace the 0xEE found there.
    load(write("p.hex", ":10010000000102030405060708090A0B0C0D0E0F67\n:00000001FF\n:02020000FFFFFE\n"));
    EXPECT_EQ(bytes_at(target, 0x100, 16), "000102030405060708090a0b0c0d0e0f");
    EXPECT_EQ(target.byte(0x200), 0xEE);
    EXPECT_EQ(symbol(".text"), 0u);
    EXPECT_EQ(LoadFormat(), LOAD_FORMAT_INTEL_HEX);

    // An extended linear address record first: nothing is loaded.
    target.log.clear();
    // Type 04 is not data, so it stops the load like an end record would. The address of the data
    // record behind it is never used, and .text is still defined, as 0.
    load(write("q.hex", ":020000040000FA\n:10010000000102030405060708090A0B0C0D0E0F67\n"));
    EXPECT_TRUE(target.writes().empty());
    EXPECT_EQ(symbol(".text"), 0u);
}

TEST_F(ProgramFiles, ABadTextLineAbandonsTheLoadWithARecordError)
{
    // Put before some of the bad lines so that the error comes after a data record. The tables
    // must be empty then too, not just when the first line fails.
    const char* good = "S1050000AABB00\n";
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"an empty line", std::string(good) + "\nS9030000FC\n"},
        {"an unknown first character", std::string(good) + "X123\n"},
        {"a count below 3", "S1020000FD\n"},
        {"a count above the line", "S1130000AABB\n"},
        {"a data byte that is no number", "S1050000GG0000\n"},
        {"an address that is cut", "S10500\n"},
        {"an end record without its address", std::string(good) + "S903\n"},
        {"an Intel hex length above the line", ":10010000AABB\n"},
        {"an Intel hex record without its type", ":0001000\n"},
        {"a lone S", "S"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frame.output.clear();
        std::string out = load(write("bad.s19", c.text));
        EXPECT_NE(out.find("read error S-record/Hex"), std::string::npos) << out;
        // A bad file is reported and the debugger goes on: no exit code may be recorded.
        EXPECT_TRUE(frame.exitCodes.empty());
        EXPECT_TRUE(tablesEmpty());
        EXPECT_EQ(out.find("entry point"), std::string::npos) << out;
    }
}

TEST_F(ProgramFiles, RawImagesLoadAtZeroInBlocksOf32)
{
    // The bytes count up from 1, so the first one matches none of the other kinds and the file is
    // taken as raw. Its 100 bytes split into three blocks of 32 and a rest of 4 at 0x60.
    std::vector<uint8_t> image(100);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i + 1);
    std::string out = load(write("p.bin", image));
    EXPECT_EQ(target.writes(), (std::vector<std::string>{"W 0x0 32", "W 0x20 32", "W 0x40 32", "W 0x60 4"}));
    EXPECT_EQ(symbol(".text"), 0u);
    EXPECT_EQ(symbol(".tsize"), 100u);
    EXPECT_EQ(LoadFormat(), LOAD_FORMAT_RAW);
    EXPECT_EQ(out.substr(0, out.find("entry")), "[Error] ***** absolute *****A: 0x0(100)\n[Error] no debug symbol table\n");
}

// Records whose addresses the chip does not have end the load, naming the
// record: its bytes would land on another address, their page bits dropped.
TEST_F(ProgramFiles, RecordsBeyondTheChipEndTheLoad)
{
    // Two ways to miss the chip: a page it does not have, as in 0x7F3000, or a record that starts
    // inside and runs out. Four bytes at 0xFFBFFE end at 0xFFC001, past the window's last address
    // 0xFFBFFF, and four at 0xFFFE pass 0xFFFF.
    struct Case {
        const char* record;
        const char* message;
    } cases[] = {
        {"S2087F3000A1A2A3A4BE", "S2 record at 0x7f3000 (line 2): no such address on the chip"},
        {"S30912343000A1A2A3A4F6", "S3 record at 0x12343000 (line 2): no such address on the chip"},
        {"S208FFBFFEA1A2A3A4B1", "S2 record at 0xffbffe (line 2): no such address on the chip"},  // past the window
        {"S107FFFEA1A2A3A471", "S1 record at 0xfffe (line 2): no such address on the chip"},      // past 0xFFFF
        {":04FFFE00A1A2A3A475", "Intel hex record at 0xfffe (line 2): no such address on the chip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        target.log.clear();
        frame.output.clear();
        std::string out = load(write("far.s19", std::string("S1050000AABB95\n") + c.record + "\nS9030000FC\n"));
        EXPECT_EQ(out.substr(0, out.find('\n')), std::string("[Error] ") + c.message);
        EXPECT_EQ(target.writes(), std::vector<std::string>{"W 0x0 2"});
        EXPECT_TRUE(tablesEmpty());
    }
    // The last page's window and the top of the CPU's map are the chip's.
    target.log.clear();
    // Both records end exactly on the limit: 0xFFBFFC + 3 is 0xFFBFFF and 0xFFFC + 3 is 0xFFFF.
    load(write("edge.s19", "S208FFBFFCA1A2A3A4B3\nS107FFFCA1A2A3A473\nS9030000FC\n"));
    EXPECT_EQ(target.writes(), (std::vector<std::string>{"W 0xffbffc 4", "W 0xfffc 4"}));
}

// A raw image is written from 0 through the CPU's 64 KB: one larger than
// that is refused before any write, however large it is.
TEST_F(ProgramFiles, RawImagesLargerThanTheChipAreRefused)
{
    // One byte too many, then pop_back() leaves the 65536 that just fit: 2048 blocks of 32, the
    // last at 0xFFE0.
    std::vector<uint8_t> image(CPU_ADDRESS_SPACE + 1, 0xE0);
    std::string out = load(write("big.bin", image));
    EXPECT_EQ(out, "[Error] " + dir.file("big.bin") + ": 65537 bytes are more than the chip's memory map (65536 bytes) "
                   "takes as a raw image\n");
    EXPECT_TRUE(target.writes().empty());
    EXPECT_TRUE(tablesEmpty());
    image.pop_back();
    load(write("whole.bin", image));
    EXPECT_EQ(target.writes().size(), CPU_ADDRESS_SPACE / 32);
    EXPECT_EQ(target.writes().back(), "W 0xffe0 32");
}

TEST_F(ProgramFiles, ElfFilesAndOldFormatsAreRefusedBeforeAnyWrite)
{
    std::vector<uint8_t> elf = {0x7F, 'E', 'L', 'F', 1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(load(write("p.elf", elf)), "[Error] Unsupported ELF format \n");
    // One of these first bytes is enough for the refusal; the zeros after it only fill the file.
    for (uint8_t first : {0x9D, 0xC2, 0xC3}) {
        frame.output.clear();
        EXPECT_EQ(load(write("p.old", std::vector<uint8_t>{first, 0, 0, 0})), "[Error] Unsupported Old V3 format \n");
    }
    EXPECT_TRUE(target.writes().empty());
    EXPECT_TRUE(frame.exitCodes.empty());
    EXPECT_TRUE(tablesEmpty());
}

TEST_F(ProgramFiles, ALinkedFileDefinesTheSectionSymbolsAndPrintsItsSections)
{
    // The name does not matter, the first byte does.
    std::string path = write("prog.s19", make_object_bytes(R"(
linked
section .text code at 0xC000 fill 4096 0x3D
section .data at 0x1000 data 01 02 03
section .data at 0x1100 data 04
section .info. data 41 00
)"));
    // The D: figures combine both .data sections: the address of the first and 3 + 1 = 4 bytes,
    // although a gap lies between them. .info. has no address and appears neither here nor in the
    // section list.
    std::string out = load(path);
    EXPECT_EQ(out.substr(0, out.find('\n') + 1), "    T: 0xc000 (4096)  D: 0x1000 (4)\n");
    EXPECT_EQ(symbol(".text"), 0xC000u);
    EXPECT_EQ(symbol(".tsize"), 0x1000u);
    EXPECT_EQ(symbol(".data"), 0x1000u);
    EXPECT_EQ(symbol(".dsize"), 4u);
    // The file has no .bsct or .bss section, so their size symbols stay undefined instead of
    // becoming 0.
    EXPECT_EQ(symbol(".zsize"), 0xDEADBEEFu);
    EXPECT_EQ(symbol(".bsize"), 0xDEADBEEFu);
    EXPECT_EQ(LoadFormat(), LOAD_FORMAT_OBJECT);
    EXPECT_EQ(target.byte(0xCFFF), 0x3D);
    EXPECT_EQ(target.byte(0x1100), 0x04);
    std::vector<std::string> sections;
    for (LoadedSection* s = Tables().sections; s != nullptr; s = s->next)
        sections.push_back(s->name + FormatToString(" 0x%hl %l", {s->physical, s->size}));
    // The list runs by ascending address, not in file order: .text comes first in the file and
    // last here.
    EXPECT_EQ(sections, (std::vector<std::string>{".data 0x1000 3", ".data 0x1100 1", ".text 0xc000 4096"}));

    frame.output.clear();
    load(write("z.h12", make_object_bytes("linked\nsection .bsct at 0x40 data 01 02\nsection .bss bss at 0x50 reserve 9\n")));
    // Missing .text and .data still print as 0x0 (0), while Z: appears because there is a .bsct
    // section. The .bss section shows in its symbols but not in this line.
    EXPECT_EQ(frame.output.substr(0, frame.output.find('\n') + 1), "    T: 0x0 (0)  D: 0x0 (0)  Z: 0x40 (2)\n");
    EXPECT_EQ(symbol(".zpage"), 0x40u);
    EXPECT_EQ(symbol(".zsize"), 2u);
    EXPECT_EQ(symbol(".bss"), 0x50u);
    EXPECT_EQ(symbol(".bsize"), 9u);
}

TEST_F(ProgramFiles, SectionsGoToTheirPagedAddressesInChunks)
{
    // The page comes from the physical address in units of 0x4000: 0xF8000 / 0x4000 is 0x3E, and
    // offset 0 in the window at 0x8000 gives 0x3E8000. A logical address of 0x4000 changes
    // nothing. The larger fills show the chunks: 40 bytes go as six of 6 and one of 4, 3000 as
    // five of 512 and one of 440.
    struct Case {
        const char* section;
        std::vector<std::string> writes;
    } cases[] = {
        {"section .ftext at 0xF8000 logical 0x8000 fill 4 1", {"W 0x3e8000 4"}},
        {"section .fdata at 0xF8000 logical 0x4000 fill 4 1", {"W 0x3e8000 4"}},
        {"section .data at 0x1000 fill 4 1", {"W 0x1000 4"}},
        {"section .data at 0x1000 fill 40 1",
         {"W 0x1000 6", "W 0x1006 6", "W 0x100c 6", "W 0x1012 6", "W 0x1018 6", "W 0x101e 6", "W 0x1024 4"}},
        {"section .data at 0x1000 fill 7 1", {"W 0x1000 7"}},
        {"section .text at 0x4000 fill 3000 1",
         {"W 0x4000 512", "W 0x4200 512", "W 0x4400 512", "W 0x4600 512", "W 0x4800 512", "W 0x4a00 440"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        target.log.clear();
        load(write("p.h12", make_object_bytes(std::string("linked\n") + c.section + "\n")));
        EXPECT_EQ(target.writes(), c.writes);
    }
    // The chunk is an eighth of the size at 16 and at 2048, and 512 as soon as the size passes
    // 2048.
    EXPECT_EQ(LoadChunkSize(16), 2u);
    EXPECT_EQ(LoadChunkSize(2048), 256u);
    EXPECT_EQ(LoadChunkSize(2049), 512u);
}

TEST_F(ProgramFiles, SymbolsOfThePageWindowTakeTheirSectionsPage)
{
    std::string path = write("p.h12", make_object_bytes(R"(
linked
section .text at 0x4000 data 01 02
section .ftext at 0x0F4000 logical 0x8000 data 03
symbol _far 0x9000 section 2 defined public
symbol _near 0x4001 section 1 defined public
symbol _abs 0x9000 defined public absolute
symbol _ref 0x0 referenced public
)"));
    load(path, "/S");
    EXPECT_TRUE(target.writes().empty());  // /S writes nothing
    // Section 2 lies at 0x0F4000, and 0xF4000 / 0x4000 is page 0x3D, which goes above the 16-bit
    // value 0x9000. _near is outside the window and keeps its value; _abs is inside it but belongs
    // to no section, so it gets no page.
    EXPECT_EQ(symbol("_far"), 0x3D9000u);
    EXPECT_EQ(symbol("_near"), 0x4001u);
    EXPECT_EQ(symbol("_abs"), 0x9000u);
    EXPECT_EQ(rensym("_far")->kind, SYMBOL_KIND_DEFINED);
    EXPECT_EQ(rensym("_far")->section, 2);
    // A symbol that is referenced but not defined is still entered, with kind 0.
    EXPECT_EQ(rensym("_ref")->kind, 0);
    EXPECT_EQ(rensym("_ref")->symbolFlags, SF_REFERENCED | SF_PUBLIC);
    // The next load without /S writes again.
    load(path);
    EXPECT_EQ(target.writes().size(), 2u);
}

TEST_F(ProgramFiles, InitialisationRecordsMoveTheirSectionsAndSectionsOfOneAddressKeepTheirOrder)
{
    load(write("p.h12", make_object_bytes(R"(
linked
section .data init at 0x1000 data 01 02
section .idata at 0x1000 data 03
section .text at 0x4000 data 04
module ""
msec 1 .data 0x5000
)")));
    std::vector<std::string> sections;
    for (LoadedSection* s = Tables().sections; s != nullptr; s = s->next)
        sections.push_back(s->name + FormatToString(" 0x%hl 0x%hl", {s->physical, s->lastPhysical}));
    // msec 1 moves the first section from 0x1000 to 0x5000, yet it stays ahead of .idata: the
    // order follows the addresses before the move, and equal ones keep their file order. The last
    // address is inclusive, so two bytes end at 0x5001.
    EXPECT_EQ(sections, (std::vector<std::string>{".data 0x5000 0x5001", ".idata 0x1000 0x1000", ".text 0x4000 0x4000"}));
}

TEST_F(ProgramFiles, ABrokenObjectFileIsAReadErrorThatLeavesNothing)
{
    std::vector<uint8_t> good = make_object_bytes(R"(
linked
section .text at 0x4000 data 01 02 03 04
section .ftext at 0x0F4000 logical 0x8000 data 05
module ""
msec 1 .text 0x4000
xdef _main 0x4000 1
debug line 0x9000 2 f.c:3
)");
    // Its line outside every function ends the debugger, not a read error.
    ASSERT_TRUE(load(write("ok.h12", good)).find("read error") == std::string::npos);
    // Drops the exit code left by the load above, or the check for none in the loop would fail.
    frame.exitCodes.clear();
    ObjectFile model;
    ASSERT_TRUE(read_object_file(good, model));
    // The offsets are read from the parsed file, so the patches below hit the right records when
    // the layout shifts. Sections count from 1, which makes 0 invalid, and 9 is beyond the two
    // sections here.
    const size_t records = model.modules[0].offset;
    const size_t debug = model.header.debug_offset;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"a file cut inside its symbols", std::vector<uint8_t>(good.begin(), good.end() - 12)},
        {"a file cut inside its header", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"an initialisation record of section 0", [&] { auto b = good; b[records] = 0; return b; }()},
        {"a debug record of a section beyond the table", [&] { auto b = good; b[debug + 5] = 9; return b; }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frame.output.clear();
        target.log.clear();
        std::string out = load(write("bad.h12", c.bytes));
        EXPECT_NE(out.find("read error"), std::string::npos) << out;
        EXPECT_TRUE(tablesEmpty());
        EXPECT_TRUE(frame.exitCodes.empty());
    }
}

TEST_F(ProgramFiles, AFailedSectionWriteFailsTheLoad)
{
    // A section of 40 bytes goes in chunks of 6, so the second write falls in the middle of it.
    // The log then holds just the first chunk.
    target.failLoadWriteAt = 2;
    std::string out = load(write("p.h12", make_object_bytes("linked\nsection .text at 0x4000 fill 40 1\nxdef _a 0x4000 1\n")));
    EXPECT_NE(out.find("Error loading segment: .text"), std::string::npos) << out;
    EXPECT_EQ(target.writes(), (std::vector<std::string>{"W 0x4000 6"}));
    EXPECT_TRUE(tablesEmpty());
    // The extensions hear of the load's start, not of a good end.
    ASSERT_EQ(extensions.loadNotifications.size(), 1u);
    EXPECT_EQ(extensions.loadNotifications[0].back(), '0');
}

}  // namespace
