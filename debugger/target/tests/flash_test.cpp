// Flash and EEPROM programming end to end: each family's RAM routine files
// (built into the program directory) loaded through the target layer, the
// pod library and the simulated USB pod into a simulated chip of that
// family, whose controllers they program register by register.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "debugger/kernel/run_state.h"
#include "debugger/target/flash_dialog.h"
#include "debugger/target/flash_dispatch.h"
#include "debugger/target/flash_family_hc12.h"
#include "debugger/target/flash_family_hcs12.h"
#include "debugger/target/flash_file.h"
#include "debugger/target/flash_routine_runner.h"
#include "debugger/target/flash_routines/routine_file.h"
#include "debugger/target/load_writes.h"
#include "debugger/target/memory_access.h"
#include "debugger/target/pod_library.h"
#include "debugger/target/tests/target_fixture.h"
#include "sim/sim_models.h"

namespace {

// A contiguous run of image bytes at a paged address.
struct Area {
    uint32_t paged;
    size_t count;
};

struct FamilyCase {
    const char* chip;
    uint32_t ram;        // RAMFORPROG
    uint8_t pageA, pageB;
    const char* programTimeout;  // the time-out text of a program run ("" when there is none)
    const char* eraseTimeout;
};

std::ostream& operator<<(std::ostream& os, const FamilyCase& c) { return os << c.chip; }

const FamilyCase cases[] = {
    {"DP256", 0x2000, 0x30, 0x3C, "Time Out on Flash Programming. Aborting ... ",
     "Time Out on Flash Erase. (Block Starting at Page: 0x3c). Aborting ... "},
    {"DB128", 0x2000, 0x38, 0x3D, "Time Out on Flash Programming. Aborting ... ",
     "Time Out on Flash Erase. (Block Starting at Page: 0x3c). Aborting ... "},
    {"DJ64", 0x400, 0x3C, 0x3D, "Time Out on Flash Programming. Aborting ... ",
     "Time Out on Flash Erase. (Block Starting at Page: 0x3c). Aborting ... "},
    {"9S12E256", 0x2000, 0x30, 0x38, "Time Out on Flash Programming. Aborting ... ",
     "Time Out on Flash Erase. (Block Starting at Page: 0x30). Aborting ... "},
    {"9S12XX512", 0x2000, 0x20, 0x2A, "Time Out on Flash Programming. Aborting ... ",
     "Time Out on Flash Erase. (Block Starting at Page: 0x38). Aborting ... "},
    {"TK144", 0x2000, 0, 5, "Time Out on Flash Write. Aborting .... ", "Time Out on Flash Erase. Aborting .... "},
    {"TK144A", 0x2000, 1, 6, "Time Out on Flash Programming. Aborting ... ",
     "Time Out on Flash Erase. (Block Starting at Page: 0x0). Aborting ... "},
    {"DT128", 0x2000, 2, 4, "Time Out on Flash Programming. Aborting ... ",
     "Time Out on Flash Erase. (Block Starting at Page: 0x0). Aborting ... "},
    {"KD128", 0x2000, 2, 4, "Time Out on Flash Programming. Aborting ... ",
     "Time Out on Flash Erase. (Block Starting at Page: 0). Aborting ... "},
    {"K128", 0x2000, 0, 5, "Time Out on Flash Programming. Aborting ... ",
     "Time Out on Flash Erase. (Block Starting at Page: 0). Aborting ... "},
    {"A4", 0x800, 0x00, 0x10, "", "Time Out on Flash Erase.  Aborting ... "},
};

class FlashTest : public TargetLayerTest {
protected:
    SimPodRack::Unit& chip_pod(const char* chip, uint32_t ram)
    {
        host.set("TARGET", "CHIP", chip);
        host.set("FLASH", "RAMFORPROG", std::to_string(ram));
        host.set("TARGET", "EXECMODE", "ISTEP");
        host.set("TARGET", "KD128", "YES");
        host.set("TARGET", "K128", "YES");
        SimPodRack::Unit& unit = rack->add_usb_pod(pod_test::usb_personality(), *find_chip_model(chip));
        reenumerate_all_port_types();
        EXPECT_EQ(ConnectTarget(), 1) << frame.output;
        SetFlashRoutineDirectory(VT_BIN_DIR);
        return unit;
    }
    void TearDown() override
    {
        SetFlashRoutineDirectory("");
        TargetLayerTest::TearDown();
    }
    // The file of the areas: S1 records for CPU addresses, S2 for paged or
    // physical ones, 48 bytes a record.
    std::string write_file(const std::vector<Area>& areas, bool physical, const std::string& name = "image.s19")
    {
        std::string path = (dir.path() / name).string();
        std::ofstream out(path);
        out << "S00600004844521B\n";
        for (const Area& a : areas)
            for (size_t done = 0; done < a.count; done += 48) {
                const size_t n = std::min<size_t>(48, a.count - done);
                const uint32_t paged = a.paged + static_cast<uint32_t>(done);
                const uint32_t at = file_address(paged, physical);
                const bool s1 = at <= 0xFFFF;
                char line[160];
                int len = std::snprintf(line, sizeof line, s1 ? "S1%02X%04X" : "S2%02X%06X",
                                        static_cast<unsigned>(n + (s1 ? 3 : 4)), at);
                unsigned sum = static_cast<unsigned>(n + (s1 ? 3 : 4)) + (at & 0xFF) + ((at >> 8) & 0xFF) + (at >> 16);
                for (size_t i = 0; i < n; ++i) {
                    const uint8_t b = image_byte(paged + static_cast<uint32_t>(i));
                    len += std::snprintf(line + len, sizeof line - static_cast<size_t>(len), "%02X", b);
                    sum += b;
                }
                std::snprintf(line + len, sizeof line - static_cast<size_t>(len), "%02X", ~sum & 0xFF);
                out << line << "\n";
            }
        out << "S9030000FC\n";
        return path;
    }
    static uint32_t file_address(uint32_t paged, bool physical)
    {
        if (!physical)
            return paged;
        return (paged >> 16) * 0x4000 + (paged & 0x3FFF);
    }
    static uint8_t image_byte(uint32_t paged) { return static_cast<uint8_t>(paged * 7 + (paged >> 16) * 13 + 1); }
    std::vector<Area> image_areas(const FamilyCase& c, bool paged) const
    {
        std::vector<Area> areas = {
            {static_cast<uint32_t>(c.pageA) << 16 | 0x8000, 40},
            {static_cast<uint32_t>(c.pageB) << 16 | 0x8101, 36},   // odd start, odd end
            {static_cast<uint32_t>(c.pageA) << 16 | 0x8230, 144},  // pieces across row boundaries
        };
        if (paged)
            areas.push_back({0xC100, 20});  // the fixed top page (block 0 of the HCS12 chips)
        return areas;
    }
};

class FamilyFlashTest : public FlashTest, public ::testing::WithParamInterface<FamilyCase> {};

TEST_P(FamilyFlashTest, AFileProgrammedEqualsTheImageThenVerifies)
{
    const FamilyCase& c = GetParam();
    SimPodRack::Unit& unit = chip_pod(c.chip, c.ram);
    for (bool paged : {true, false}) {
        SCOPED_TRACE(paged ? "paged" : "physical");
        ASSERT_EQ(EraseFlash(), 1) << frame.output;
        const std::vector<Area> areas = image_areas(c, paged);
        const std::string file = write_file(areas, !paged);
        FlashFileChoices choices;
        choices.paged = paged;
        uint32_t programmed = 0;
        ASSERT_EQ(ProgramSRecordFile(file, choices, [&](uint64_t, uint32_t bytes) { programmed = bytes; }), 1)
            << ::testing::PrintToString(frame.errorBoxes) << frame.output;
        size_t total = 0;
        for (const Area& a : areas) {
            total += a.count;
            for (uint32_t i = 0; i < a.count; ++i)
                ASSERT_EQ(unit.target.chip().read_paged(a.paged + i), image_byte(a.paged + i))
                    << std::hex << a.paged + i;
            // The neighbours of an odd area are written back as they were.
            EXPECT_EQ(unit.target.chip().read_paged(a.paged - 1), 0xFF);
            EXPECT_EQ(unit.target.chip().read_paged(a.paged + static_cast<uint32_t>(a.count)), 0xFF);
        }
        EXPECT_EQ(programmed, total);
        EXPECT_TRUE(frame.errorBoxes.empty()) << frame.errorBoxes.front();

        host.infoBoxes.clear();
        VerifyRange range;
        range.physical = !paged;
        EXPECT_EQ(VerifySrecordFile(file, range), 1);
        EXPECT_EQ(host.infoBoxes, std::vector<std::string>{"Verify Successfull"});

        // One byte of the flash changed behind the debugger's back.
        const uint32_t at = areas[1].paged + 3;
        unit.target.chip().load_physical((at >> 16) * 0x4000 + (at & 0x3FFF), 0x00);
        EXPECT_EQ(VerifySrecordFile(file, range), 0);
        char line[96];
        std::snprintf(line, sizeof line, "Error at: 0x%x Target:0x0 File:0x%x ", file_address(at, !paged),
                      image_byte(at));
        EXPECT_EQ(frame.errorBoxes, std::vector<std::string>{line});
        frame.errorBoxes.clear();
    }
}

// Routine files that never finish: every entry sets its stack and loops.
TEST_P(FamilyFlashTest, ARoutineThatNeverFinishesTimesOut)
{
    const FamilyCase& c = GetParam();
    SimPodRack::Unit& unit = chip_pod(c.chip, c.ram);
    unit.target.max_cycles_per_call = 500;  // the loop costs no host time
    const RoutineRecord loop0{0x000, {0xCF, 0x00, 0x00, 0x20, 0xFE}};
    for (const char* name : {"flash.sr", "tflash.sr", "jflash.sr", "eflash.sr", "pflash.sr", "amd29f.sr"}) {
        const std::string file = name;
        const uint16_t marker = file == "amd29f.sr" ? 0x100 : file == "pflash.sr" || file == "eflash.sr" ? 0x200 : 0x180;
        const char letter = file == "flash.sr" ? '3' : 'U';
        std::vector<RoutineRecord> records{loop0};
        for (uint32_t entry : {0x080u, 0x0C0u, 0x100u, 0x120u})
            if (entry != marker)
                records.push_back({entry, {0xCF, 0x00, 0x00, 0x20, 0xFE}});
        records.push_back({marker, {0x00, static_cast<uint8_t>(letter)}});
        std::ofstream((dir.path() / name).string()) << write_routine_file(records, name);
    }
    SetFlashRoutineDirectory(dir.path().string());

    const int64_t start = clock.now_micros();
    EXPECT_EQ(EraseFlash(), 0);
    ASSERT_FALSE(frame.errorBoxes.empty());
    EXPECT_EQ(frame.errorBoxes.front(), c.eraseTimeout);
    EXPECT_GE(clock.now_micros() - start, 5'000'000);
    frame.errorBoxes.clear();
    if (*c.programTimeout != '\0') {
        const uint8_t data[4] = {1, 2, 3, 4};
        EXPECT_EQ(ProgramFlash(data, static_cast<uint32_t>(c.pageA) << 16 | 0x8000, 1), 0);
        ASSERT_FALSE(frame.errorBoxes.empty());
        EXPECT_EQ(frame.errorBoxes.front(), c.programTimeout);
    }
    // The target was stopped: it is in background mode again.
    EXPECT_TRUE(unit.target.active());
}

INSTANTIATE_TEST_SUITE_P(Families, FamilyFlashTest, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.chip); });

// A protected area gives the family's error, and the file stops there with
// failure (what came before stays programmed).
struct ProtectedCase {
    const char* chip;
    uint32_t ram;
    uint32_t before;  // an area programmed first
    uint32_t area;    // paged address inside the protected part
    void (*protect)(FlashFileChoices&, SimPodRack::Unit&);
};
std::ostream& operator<<(std::ostream& os, const ProtectedCase& c) { return os << c.chip; }

const ProtectedCase protected_cases[] = {
    // High list "16k": the top 16 KB of block 0.
    {"DP256", 0x2000, 0x3C8000, 0xC100,
     [](FlashFileChoices& c, SimPodRack::Unit&) { c.protection[0] = Hcs12ProtectionByte(4, 0); }},
    {"TK144", 0x2000, 0x78000, 0x7B000, [](FlashFileChoices& c, SimPodRack::Unit&) { c.protectBlocks[3] = true; }},
    {"DT128", 0x2000, 0x78000, 0x7B000, [](FlashFileChoices& c, SimPodRack::Unit&) { c.protectBoot = true; }},
    {"KD128", 0x2000, 0x78000, 0x7B000, [](FlashFileChoices& c, SimPodRack::Unit&) { c.protectBoot = true; }},
    {"A4", 0x800, 0x108000, 0x14B000,
     [](FlashFileChoices&, SimPodRack::Unit& u) { u.target.chip().faults.protected_sectors = 1u << 5; }},
};

class ProtectedFlashTest : public FlashTest, public ::testing::WithParamInterface<ProtectedCase> {};

TEST_P(ProtectedFlashTest, AProtectedAreaGivesTheFamilysErrorAndTheFileFails)
{
    const ProtectedCase& pc = GetParam();
    SimPodRack::Unit& unit = chip_pod(pc.chip, pc.ram);
    FlashFileChoices choices;
    choices.paged = true;
    pc.protect(choices, unit);
    const std::string file = write_file({{pc.before, 8}, {pc.area, 8}, {pc.area + 0x100, 8}}, false);
    EXPECT_EQ(ProgramSRecordFile(file, choices), 0);
    char line[64];
    std::snprintf(line, sizeof line, "0x%x", pc.area);
    EXPECT_EQ(frame.errorBoxes, (std::vector<std::string>{std::string(" Error While Programming Flash in area ") + line}));
    EXPECT_EQ(unit.target.chip().read_paged(pc.before), image_byte(pc.before));
    EXPECT_EQ(unit.target.chip().read_paged(pc.area + 0x100), 0xFF);
}

INSTANTIATE_TEST_SUITE_P(Families, ProtectedFlashTest, ::testing::ValuesIn(protected_cases),
                         [](const auto& info) { return std::string(info.param.chip); });

struct EepromCase {
    const char* chip;
    uint32_t ram, eeprom;
};
std::ostream& operator<<(std::ostream& os, const EepromCase& c) { return os << c.chip; }

class EepromTest : public FlashTest, public ::testing::WithParamInterface<EepromCase> {};

TEST_P(EepromTest, EepromIsProgrammedAndErasedByItsFamilysRoutines)
{
    const EepromCase& ec = GetParam();
    SimPodRack::Unit& unit = chip_pod(ec.chip, ec.ram);
    const std::vector<uint8_t> data = {0x11, 0x22, 0x33, 0x44, 0x55};
    ASSERT_EQ(ProgramEeprom(data, ec.eeprom + 3, 1), 1) << frame.output;
    for (size_t i = 0; i < data.size(); ++i)
        EXPECT_EQ(unit.target.chip().read_paged(ec.eeprom + 3 + static_cast<uint32_t>(i)), data[i]);
    EXPECT_EQ(unit.target.chip().read_paged(ec.eeprom + 2), 0xFF);
    ASSERT_EQ(EraseEeprom(), 1) << frame.output;
    EXPECT_EQ(unit.target.chip().read_paged(ec.eeprom + 4), 0xFF);
    EXPECT_TRUE(frame.errorBoxes.empty()) << frame.errorBoxes.front();
}

INSTANTIATE_TEST_SUITE_P(Families, EepromTest,
                         ::testing::Values(EepromCase{"DP256", 0x2000, 0x400}, EepromCase{"TK144", 0x2000, 0x800},
                                           EepromCase{"DT128", 0x2000, 0x800}, EepromCase{"KD128", 0x2000, 0x800},
                                           EepromCase{"A4", 0x800, 0x1000}),
                         [](const auto& info) { return std::string(info.param.chip); });

TEST_F(FlashTest, EepromDataForAChipWithoutEepromOperationsIsReportedNotDropped)
{
    chip_pod("9S12E256", 0x2000);
    const uint8_t data[2] = {1, 2};
    EXPECT_EQ(EraseEeprom(), 1);
    EXPECT_EQ(ProgramEeprom(data, 0x400, 1), 0);
    EXPECT_EQ(frame.errorBoxes, std::vector<std::string>{" No EEPROM Programming on This Chip: 0x400 Not Written "});
}

// The HCS12X's flash controller programs a program's fixed pages and its
// paged code through the 512 KB family's routines (the 9S12XX512's), as the
// kit links it: byte for byte, and erased again by the erase of all flash.
TEST_F(FlashTest, TheHcs12xFlashTakesAProgramThroughTheFamilysRoutines)
{
    host.set("TARGET", "CHIP", "9S12XX512");
    host.set("FLASH", "RAMFORPROG", "0x2000");
    host.set("TARGET", "EXECMODE", "ISTEP");
    SimPodRack::Unit& unit = rack->add_usb_pod(pod_test::usb_personality(), chip_model_of(ChipVariant::HCS12X));
    reenumerate_all_port_types();
    ASSERT_EQ(ConnectTarget(), 1) << frame.output;
    SetFlashRoutineDirectory(VT_BIN_DIR);
    const std::vector<Area> areas = {{0x4000, 100}, {0xE08000, 64}, {0xF7A001, 33}, {0xC100, 20}};
    ASSERT_EQ(EraseFlash(), 1) << frame.output;
    for (const Area& a : areas) {
        std::vector<uint8_t> data(a.count);
        for (size_t i = 0; i < a.count; ++i)
            data[i] = image_byte(a.paged + static_cast<uint32_t>(i));
        ASSERT_EQ(ProgramFlash(data, a.paged, 1), 1) << std::hex << a.paged << frame.output;
    }
    EXPECT_TRUE(frame.errorBoxes.empty()) << frame.errorBoxes.front();
    for (const Area& a : areas)
        for (size_t i = 0; i < a.count; ++i)
            ASSERT_EQ(unit.target.chip().read_paged(a.paged + static_cast<uint32_t>(i)),
                      image_byte(a.paged + static_cast<uint32_t>(i)))
                << std::hex << a.paged + i;
    ASSERT_EQ(EraseFlash(), 1) << frame.output;
    for (const Area& a : areas)
        EXPECT_EQ(unit.target.chip().read_paged(a.paged), 0xFF) << std::hex << a.paged;
}

// With the default options (both erases and the reset on load), a
// program's RAM bytes load on every chip model: the EEPROM erase starts
// where the register block leaves the EEPROM free, a chip whose EEPROM the
// registers hide or that has none erases none, and RAM where other chips
// have their EEPROM is written as RAM.
class DefaultLoadTest : public FlashTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DefaultLoadTest, ARamProgramLoads)
{
    const char* chip = GetParam();
    host.set("TARGET", "CHIP", chip);
    host.set("TARGET", "EXECMODE", "ISTEP");
    host.set("TARGET", "KD128", "YES");
    host.set("TARGET", "K128", "YES");
    host.set("OPTIONS", "ERASEFLASHONLOAD", "YES");
    host.set("OPTIONS", "ERASEEEPROMONLOAD", "YES");
    SimPodRack::Unit& unit = rack->add_usb_pod(pod_test::usb_personality(), *find_chip_model(chip));
    reenumerate_all_port_types();
    ASSERT_EQ(ConnectTarget(), 1) << frame.output;
    SetFlashRoutineDirectory(VT_BIN_DIR);
    const uint32_t at = Options().ramForProgramming + 0x300;
    std::vector<uint8_t> data(64);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(0x5A ^ i);
    BeginProgramLoad();
    SetNewBlockFlag();
    EXPECT_EQ(WriteLoadMemory(data, at), 1) << frame.output;
    EndProgramLoad();
    EXPECT_TRUE(frame.errorBoxes.empty()) << frame.errorBoxes.front();
    EXPECT_TRUE(host.questions.empty()) << host.questions.front();
    for (size_t i = 0; i < data.size(); ++i)
        ASSERT_EQ(chip_byte(unit, static_cast<uint16_t>(at + i)), data[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(Models, DefaultLoadTest,
                         ::testing::Values("TK144", "TK144A", "KD128", "A4", "K128", "DT128", "DP256", "DB128", "DJ64",
                                           "DJ128", "A128", "A256", "9S12XX64", "9S12XX128", "9S12WQ384", "9S12XX512",
                                           "9S12C32", "9S12E256"),
                         [](const auto& info) { return std::string(info.param); });

// A load that erases the flash holding the security byte (0xFF0F), from an
// image that does not set that byte, programs it unsecured: the next reset
// leaves the chip open and the next load meets no secured chip. An image
// that sets the byte itself (at its CPU or its paged address) keeps its
// value.
class SecurityByteLoadTest : public FlashTest, public ::testing::WithParamInterface<FamilyCase> {
protected:
    // Loads the vectors and, when given, the security byte and a RAM block;
    // then resets.
    void load(SimPodRack::Unit& unit, std::optional<uint32_t> security_at,
              std::optional<std::pair<uint32_t, std::vector<uint8_t>>> ram = std::nullopt)
    {
        const std::vector<uint8_t> vectors = {0xC0, 0x00, 0xC0, 0x00, 0xC0, 0x00, 0xC0, 0x00};
        BeginProgramLoad();
        if (ram) {
            SetNewBlockFlag();
            ASSERT_EQ(WriteLoadMemory(ram->second, ram->first), 1) << frame.output;
        }
        SetNewBlockFlag();
        ASSERT_EQ(WriteLoadMemory(vectors, 0xFFF8), 1) << frame.output;
        if (security_at) {
            SetNewBlockFlag();
            const uint8_t secured = 0xFF;
            ASSERT_EQ(WriteLoadMemory({&secured, 1}, *security_at), 1) << frame.output;
        }
        EndProgramLoad();
        unit.target.reset(true);
    }
};

TEST_P(SecurityByteLoadTest, ALoadThatErasesTheSecurityByteProgramsItUnsecured)
{
    host.set("OPTIONS", "ERASEFLASHONLOAD", "YES");
    host.set("OPTIONS", "RESETONLOAD", "YES");
    SimPodRack::Unit& unit = chip_pod(GetParam().chip, GetParam().ram);
    const std::optional<SecurityByte> sb = FlashSecurityByte();
    ASSERT_TRUE(sb);
    load(unit, std::nullopt);
    EXPECT_TRUE(frame.errorBoxes.empty()) << frame.errorBoxes.front();
    EXPECT_EQ(chip_byte(unit, 0xFF0F), 0xFE);
    EXPECT_FALSE(unit.target.is_secured());
    EXPECT_EQ(chip_byte(unit, 0xFFF8), 0xC0);
    // Loaded again: no question about a secured chip. The image's program
    // in the RAM the programming routine takes is there after the load.
    std::vector<uint8_t> program(ROUTINE_RAM_SPAN);
    for (size_t i = 0; i < program.size(); ++i)
        program[i] = static_cast<uint8_t>(i * 7 + 3);
    const uint32_t ram = Options().ramForProgramming;
    load(unit, std::nullopt, std::make_pair(ram, program));
    EXPECT_TRUE(host.questions.empty()) << host.questions.front();
    EXPECT_EQ(chip_byte(unit, 0xFF0F), 0xFE);
    std::vector<uint8_t> back(program.size());
    for (size_t i = 0; i < back.size(); ++i)
        back[i] = chip_byte(unit, static_cast<uint16_t>(ram + i));
    EXPECT_EQ(back, program);
    // The image's own security byte stands, wherever it is written.
    // (After the first, the load meets a secured chip and unsecures it.)
    for (uint32_t at : {sb->address, sb->pagedAddress}) {
        SCOPED_TRACE(at);
        host.answers = {true};
        load(unit, at);
        EXPECT_EQ(chip_byte(unit, 0xFF0F), 0xFF);
        EXPECT_TRUE(unit.target.is_secured());
    }
}

// The HCS12 families (the chips with a security byte).
INSTANTIATE_TEST_SUITE_P(Families, SecurityByteLoadTest, ::testing::ValuesIn(cases, cases + 5),
                         [](const auto& info) { return std::string(info.param.chip); });

// "Erase Block 0 (Pages 6,7)" (box 119) erases pages 6 and 7 and leaves
// "Block 3 (Pages 0,1)" alone, on both row-flash families; DP256 box 120
// erases block 1 (pages 0x38-0x3B) and leaves block 0.
class EraseBoxTest : public FlashTest {
protected:
    void check(const char* chip, uint32_t kept, uint32_t erased, const std::function<int()>& erase)
    {
        SimPodRack::Unit& unit = chip_pod(chip, 0x2000);
        const uint8_t data[2] = {0x12, 0x34};
        ASSERT_EQ(ProgramFlash(data, kept, 1), 1) << frame.output;
        ASSERT_EQ(ProgramFlash(data, erased, 1), 1) << frame.output;
        ASSERT_EQ(erase(), 1) << frame.output;
        EXPECT_EQ(unit.target.chip().read_paged(kept), 0x12);
        EXPECT_EQ(unit.target.chip().read_paged(erased), 0xFF);
    }
};

TEST_F(EraseBoxTest, Dt128)
{
    check("DT128", 0x008000, 0x068000, [] { return Tk144aEraseFlashBlocks({true, false, false, false}, false); });
}

TEST_F(EraseBoxTest, Kd128)
{
    check("KD128", 0x008000, 0x068000, [] { return Kd128EraseFlashBlocks({true, false, false, false}, false); });
    EXPECT_FALSE(PllSwitchedOn());
}

TEST_F(EraseBoxTest, Dp256)
{
    check("DP256", 0x3C8000, 0x388000, [] {
        const uint8_t open[4] = {0xA4, 0xA4, 0xA4, 0xA4};
        const bool boxes[4] = {false, true, false, false};
        return Hcs12EraseFlashBlocks(Hcs12LayoutOfModel(7), boxes, open);
    });
}

// The dialog's commands: their refusals leave it open; Program erases the
// checked blocks, then programs only the bytes of the address window.
TEST_F(FlashTest, TheFlashDialogsRefusalsAndAWindowedProgram)
{
    SimPodRack::Unit& unit = chip_pod("DT128", 0x2000);
    FlashDialogState s = OpenFlashDialog();
    EXPECT_TRUE(s.erase[0] && s.protect[0]);  // 119 and 115 checked
    EXPECT_FALSE(s.paged);
    s.erase = {};
    EXPECT_FALSE(FlashDialogErase(s));
    s.select = true;
    s.from = "0x8000";
    EXPECT_FALSE(FlashDialogProgram(s));
    s.to = "0x80ff";
    EXPECT_FALSE(FlashDialogProgram(s));
    s.file = (dir.path() / "none.s19").string();
    EXPECT_FALSE(FlashDialogProgram(s));
    EXPECT_EQ(frame.errorBoxes, (std::vector<std::string>{"Nothing to Erase !! ", "Missing From/to Addresses",
                                                          "Missing File Name", "Can't Locate: " + s.file}));
    EXPECT_EQ(host.get("FLASH", "FILE"), s.file);

    // A record spanning 0x80F0-0x810F gives its first 16 bytes; box 119
    // erases pages 6 and 7 first.
    const uint8_t old[2] = {0x55, 0xAA};
    ASSERT_EQ(ProgramFlash(old, 0x068000, 1), 1);
    s.file = write_file({{0x80F0, 32}}, false);
    s.paged = true;
    s.erase[0] = true;
    s.protect[0] = false;
    std::vector<std::string> texts;
    EXPECT_TRUE(FlashDialogProgram(s, [&](std::string_view t) { texts.emplace_back(t); }));
    EXPECT_EQ(texts, (std::vector<std::string>{"Erasing Flash ...", "Erasing Flash ... DONE"}));
    EXPECT_EQ(unit.target.chip().read_paged(0x068000), 0xFF);
    EXPECT_EQ(unit.target.chip().read_paged(0x80EF), 0xFF);
    EXPECT_EQ(unit.target.chip().read_paged(0x80F0), image_byte(0x80F0));
    EXPECT_EQ(unit.target.chip().read_paged(0x80FF), image_byte(0x80FF));
    EXPECT_EQ(unit.target.chip().read_paged(0x8100), 0xFF);
    EXPECT_EQ(OpenFlashDialog().paged, true);  // the address kind is kept
}

TEST_F(FlashTest, TheKd128DialogRefusesToEraseTheProtectedBootBlock)
{
    chip_pod("KD128", 0x2000);
    const FlashDialogState s = OpenFlashDialog();  // 115 and 119 checked
    EXPECT_FALSE(FlashDialogErase(s));
    EXPECT_FALSE(FlashDialogProgram(s));
    EXPECT_EQ(frame.errorBoxes, (std::vector<std::string>{"Can't Erase Block Zero with Boot Protect ",
                                                          "Can't Erase Block Zero with Boot Protect "}));
}

// Records as the file programming reads them: S0 skipped, an S5 count
// record between S1 records holds no data, a record whose count runs past
// its line or a line that is no record ends the file with failure, and
// what came before stays programmed.
TEST_F(FlashTest, FileRecordsAndTheirFaults)
{
    SimPodRack::Unit& unit = chip_pod("DT128", 0x2000);
    struct Case {
        const char* text;
        int result;
        const char* error;
    } cases[] = {
        {"S00600004844521B\nS1078000112233440C\nS5030002FA\nS1058010AABB35\nS9030000FC\nS1058020CCDD00\n", 1, ""},
        {"S1078040112233440C\nS10F8050AABB\nS1058060CCDD00\n", 0, "Record is NOT MOTOROLA S-records"},
        {"S1078080112233440C\nS1\n", 0, "Record is NOT MOTOROLA S-records"},
        {"S10780A0112233440C\n:10000000\n", 0, "Record is NOT MOTOROLA S-records"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string path = (dir.path() / "records.s19").string();
        std::ofstream(path) << c.text;
        frame.errorBoxes.clear();
        FlashFileChoices choices;
        choices.paged = true;
        EXPECT_EQ(ProgramSRecordFile(path, choices), c.result);
        EXPECT_EQ(frame.errorBoxes, *c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{});
    }
    EXPECT_EQ(unit.target.chip().read_paged(0x8003), 0x44);
    EXPECT_EQ(unit.target.chip().read_paged(0x8011), 0xBB);
    EXPECT_EQ(unit.target.chip().read_paged(0x8020), 0xFF);  // after the end record
    EXPECT_EQ(unit.target.chip().read_paged(0x8040), 0x11);  // before the short record
    EXPECT_EQ(unit.target.chip().read_paged(0x8060), 0xFF);
    EXPECT_EQ(unit.target.chip().read_paged(0x80A3), 0x44);
}

// The PLL around KD128 runs: switched on once (a second SetPll touches
// nothing), put back as it was; one that never locks is reported and the
// programming goes on.
TEST_F(FlashTest, ThePllIsSwitchedOnOnceAndRestored)
{
    SimPodRack::Unit& unit = chip_pod("KD128", 0x2000);
    auto reg = [&](uint16_t offset) { return unit.target.bus().read8(offset); };
    const uint8_t synr = reg(0x38), pllcr = reg(0x39), clksel = reg(0x3D);
    ASSERT_EQ(SetPll(), 1);
    EXPECT_EQ(reg(0x39), 0x20);
    EXPECT_EQ(reg(0x3D) & 0x80, 0x80);
    unit.target.bus().write8(0x38, 0x07);  // a change the second call must leave
    EXPECT_EQ(SetPll(), 0);
    EXPECT_EQ(reg(0x38), 0x07);
    RestorePll();
    EXPECT_FALSE(PllSwitchedOn());
    EXPECT_EQ(reg(0x38), synr);
    EXPECT_EQ(reg(0x39) & 0x20, pllcr & 0x20);
    EXPECT_EQ(reg(0x3D) & 0x80, clksel & 0x80);

    unit.target.chip().faults.pll_lock_polls = -1;
    const uint8_t data[4] = {1, 2, 3, 4};
    EXPECT_EQ(ProgramFlash(data, 0x018000, 1), 1);
    EXPECT_EQ(frame.errorBoxes, std::vector<std::string>{"COULD NOT SET THE PLL "});
    EXPECT_FALSE(PllSwitchedOn());
    EXPECT_EQ(unit.target.chip().read_paged(0x018003), 4);
}

// The A4's program runs have no time limit: only Escape ends one that
// never finishes, and the area fails.
TEST_F(FlashTest, AnA4ProgramRunEndsOnlyByEscapeAndFails)
{
    SimPodRack::Unit& unit = chip_pod("A4", 0x800);
    unit.target.max_cycles_per_call = 500;
    const std::vector<RoutineRecord> records{{0x000, {0x20, 0xFE}}, {0x0F8, {0x00}}, {0x100, {0x00, 'U'}}};
    std::ofstream((dir.path() / "amd29f.sr").string()) << write_routine_file(records, "amd29f.sr");
    SetFlashRoutineDirectory(dir.path().string());
    views.stopAtPoll = 20000;  // some 10 s of virtual time
    const uint8_t data[2] = {1, 2};
    EXPECT_EQ(ProgramFlash(data, 0x8000, 1), 0);
    EXPECT_GE(clock.now_micros(), 10'000'000);
    EXPECT_EQ(frame.errorBoxes, std::vector<std::string>{" Error While Programming Flash in area 0x8000"});
}

TEST_F(FlashTest, TheHcs12ClockDividerFromTheSettingOrTheSpeed)
{
    chip_pod("DP256", 0x2000);
    host.set("TARGET", "FCLKDIV", "0x4A");
    Connection().fastCable = true;
    EXPECT_EQ(Hcs12ClockDivider(), 0x4A);
    host.set("TARGET", "FCLKDIV", "");
    Connection().newerUsb = false;
    Connection().bdmSpeedCode = 15;
    EXPECT_EQ(Hcs12ClockDivider(), 0x3E);
    Connection().fastCable = false;
    Connection().bdmSpeedCode = 2;
    EXPECT_EQ(Hcs12ClockDivider(), 0x49);
    Connection().bdmSpeedCode = 4;
    EXPECT_EQ(Hcs12ClockDivider(), 0x18);
}

TEST_F(FlashTest, TheA4DialogStartsFromTheProgrammersSettingsFile)
{
    chip_pod("A4", 0x800);
    host.set("FLASH", "FILE", "debugger.s19");
    EXPECT_EQ(OpenFlashDialog().file, "");
    std::ofstream((dir.path() / "FPROG.INI").string()) << "[FLASH]\nFILE=board.s19\n";
    const FlashDialogState s = OpenFlashDialog();
    EXPECT_EQ(s.file, "board.s19");
    EXPECT_TRUE(s.erase[0]);  // "Erase Flash" checked
}


// A load's further 512-byte writes of a block reuse what the chip holds: the
// routine, FCNFG and FPROT, the page put back, and, when the routine stopped
// in front of a branch to its entry (the kit's "pflash.sr"), the registers:
// such a run starts with no register written, and its result is one word
// the routine left in RAM in place of the registers read back, with FCNFG
// not written again. A routine without that branch gets its PC written and
// the registers read for every piece. Either way the image is programmed,
// the user's page is back in PPAGE, the register cache holds the target's
// registers after the load, and the erase of the four blocks loaded the
// routine once.
class FurtherPiecesTest : public FlashTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FurtherPiecesTest, ALoadsFurtherWritesProgramTheImageAndPutThePageBack)
{
    const bool branch_kept = GetParam();
    host.set("OPTIONS", "ERASEFLASHONLOAD", "YES");
    host.set("OPTIONS", "RESETONLOAD", "NO");
    SimPodRack::Unit& unit = chip_pod("DP256", 0x2000);
    if (!branch_kept) {
        // The kit's routine with its branch after the good stop replaced by NOPs.
        std::ifstream in(std::string(VT_BIN_DIR) + "/pflash.sr");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        RoutineFileRead read = read_routine_file(text);
        ASSERT_FALSE(read.error);
        // The routine's bytes in file order, whatever record holds them.
        std::vector<uint8_t*> bytes;
        for (RoutineRecord& r : read.records)
            for (uint8_t& b : r.data)
                bytes.push_back(&b);
        int replaced = 0;
        for (size_t i = 0; i + 4 < bytes.size(); ++i)
            if (*bytes[i] == 0x00 && *bytes[i + 1] == 0x18 && *bytes[i + 2] == 0x20) {
                for (size_t k = 1; k <= 4; ++k)
                    *bytes[i + k] = 0xA7;
                ++replaced;
            }
        ASSERT_EQ(replaced, 1);
        std::ofstream((dir.path() / "pflash.sr").string()) << write_routine_file(read.records, "pflash.sr");
        SetFlashRoutineDirectory(dir.path().string());
    }
    WritePpageRegister(0x35);
    unit.core.keep_log = true;
    const std::vector<Area> blocks = {{0x3C8000, 3 * 512}, {0x4000, 2 * 512}};
    BeginProgramLoad();
    for (const Area& b : blocks) {
        SetNewBlockFlag();
        for (size_t done = 0; done < b.count; done += 512) {
            std::vector<uint8_t> data(512);
            for (size_t i = 0; i < data.size(); ++i)
                data[i] = image_byte(b.paged + static_cast<uint32_t>(done + i));
            ASSERT_EQ(WriteLoadMemory(data, b.paged + static_cast<uint32_t>(done)), 1) << frame.output;
        }
    }
    EndProgramLoad();
    EXPECT_TRUE(frame.errorBoxes.empty()) << frame.errorBoxes.front();
    for (const Area& b : blocks)
        for (size_t i = 0; i < b.count; ++i)
            ASSERT_EQ(unit.target.chip().read_paged(b.paged + static_cast<uint32_t>(i)),
                      image_byte(b.paged + static_cast<uint32_t>(i)))
                << std::hex << b.paged + i;
    EXPECT_EQ(ReadPpageRegister(), 0x35);
    // WRITE_PC: one for each of the four blocks' erase runs, then one for
    // each block's first piece, or for every piece without the branch; and
    // one for the security byte the erasing load programs at its end.
    const auto pc_writes = std::count_if(unit.core.log.begin(), unit.core.log.end(),
                                         [](const std::vector<uint8_t>& c) { return !c.empty() && c[0] == 0x43; });
    EXPECT_EQ(pc_writes, (branch_kept ? 4 + 2 : 4 + 5) + 1);
    auto count = [&](std::initializer_list<uint8_t> head) {
        return std::count_if(unit.core.log.begin(), unit.core.log.end(), [&](const std::vector<uint8_t>& c) {
            return c.size() >= head.size() && std::equal(head.begin(), head.end(), c.begin());
        });
    };
    // READ_PC: the erase runs', then each piece's without the branch (the
    // security byte's too), or one when the load ends with the kit's routine.
    EXPECT_EQ(count({0x63}), branch_kept ? 4 + 1 : 4 + 5 + 1);
    // FCNFG (0x103): four erases, then each block's first piece, or every
    // piece without the branch; then the security byte's.
    EXPECT_EQ(count({0xC0, 0x01, 0x03}), (branch_kept ? 4 + 2 : 4 + 5) + 1);
    // The routine file into RAM (a block write at RAMFORPROG - 2): once
    // for the erase, once for each block's first write, once for the
    // security byte.
    EXPECT_EQ(count({0x07, 0x04, 0x1F, 0xFE}), 1 + 2 + 1);
    EXPECT_EQ(unit.target.chip().read_paged(0xFF0F), 0xFE);
    int32_t pc = 0;
    uint16_t sp = 0, x = 0, y = 0, ccr = 0;
    uint8_t a = 0, b = 0;
    Pod().get_cpu_values(&pc, &sp, &x, &y, &ccr, &a, &b);
    EXPECT_EQ(GetCachedRegister(REG_PC), static_cast<uint32_t>(pc) & 0xFFFF);
    EXPECT_EQ(GetCachedRegister(REG_X), x);
    EXPECT_EQ(GetCachedRegister(REG_Y), y);
    EXPECT_EQ(GetCachedRegister(REG_A), a);
    EXPECT_EQ(GetCachedRegister(REG_B), b);
}

INSTANTIATE_TEST_SUITE_P(Routines, FurtherPiecesTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "KitRoutine" : "RoutineWithoutTheBranch"; });

}  // namespace
