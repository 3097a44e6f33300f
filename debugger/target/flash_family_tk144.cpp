// TK144 ("flash.sr"), TK144A and DT128 ("tflash.sr") flash, and the HC12
// EEPROM routines ("e2prom.sr") these chips and the A4 share.
#include <cstdio>
#include <string>
#include <vector>

#include "debugger/kernel/services.h"
#include "debugger/target/connection.h"
#include "debugger/target/flash_family_hc12.h"
#include "debugger/target/flash_file.h"
#include "debugger/target/flash_routine_runner.h"
#include "debugger/target/hardware_breaks.h"
#include "debugger/target/memory_access.h"
#include "debugger/target/target_host.h"
#include "debugger/target/target_options.h"

namespace {

constexpr uint16_t EEPROT = 0xF1, FEELCK = 0xF4, FEEMCR = 0xF5, EEDIV = 0xEE;
// Parameter block shared by the flash and EEPROM routines: +0 takes the register base, then, where
// a routine needs them, +2 the CPU address and +4 a count in that routine's own unit.
constexpr uint16_t BLOCK = 0x180;

const RoutineFileSpec flash_sr = {"flash.sr", 0x180, '3', "INVALID RAM ADDRESS or .SR FILE OUTDATED", "",
                                  false, false, false};
const RoutineFileSpec tflash_sr = {"tflash.sr", 0x180, 'U', "INVALID RAM ADDRESS or TFLASH.SR  FILE OUTDATED", "",
                                   false, false, true};

std::string text(const char* format, unsigned value)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

bool tk144a_model() { return Options().chipModel == 2 || Options().chipModel == 6; }

// e2prom.sr: marker 0x00 '3'; the TK144A and DT128 then get their EEPROM
// timing divider.
int load_eeprom_routine()
{
    // Built on each call because one flag depends on the chip model selected at that moment.
    const RoutineFileSpec spec = {"e2prom.sr", 0x180, '3', "INVALID RAM ADDRESS or .SR FILE OUTDATED", "", false,
                                  Options().chipModel == 1, false};
    if (!LoadRamRoutine(spec))
        return 0;
    if (tk144a_model()) {
        const uint16_t divider = Tk144aEepromDivider(Connection().fastCable, Connection().bdmSpeedCode);
        // High byte first: 560 is 0x0230, so 0xEE gets 0x02 and 0xEF gets 0x30.
        RegisterWrite(EEDIV, static_cast<uint8_t>(divider >> 8));
        RegisterWrite(EEDIV + 1, static_cast<uint8_t>(divider));
    }
    return 1;
}

int erase_eeprom_all()
{
    if (!load_eeprom_routine()) {
        ReportTargetError({"Can't Load EEPROM Programs in RAM "});
        return 0;
    }
    SaveCpuRegisters();
    RoutineWriteWord(BLOCK, static_cast<uint16_t>(Options().regBase));
    // The erase starts at the first EEPROM address the registers leave free.
    const auto eeprom = VisibleEepromRange();
    RoutineWriteWord(BLOCK + 2, static_cast<uint16_t>(eeprom ? eeprom->first : Options().eepromStart));
    Frame().CursorWait();
    const bool ran = RunRamRoutine({0xC0, true, 5, "Time Out on EEPROM Erase. Aborting .... "});
    Frame().CursorStd();
    RestoreCpuRegisters();
    // No status is read from the parameter block, so 1 means only that the run completed.
    return ran ? 1 : 0;
}

// Sends the data in pieces of at most 256 bytes, each run with its own address and byte count.
// Protection is the caller's task: Hc12EepromFamily clears EEPROT first.
int program_eeprom_area(std::span<const uint8_t> data, uint32_t address, int load)
{
    if (load && !load_eeprom_routine()) {
        ReportTargetError({"Can't Load EEPROG Programming Code "});
        return 0;
    }
    SaveCpuRegisters();
    int result = 1;
    for (const FlashPiece& p : CutIntoPieces(address, data.size(), 256, false)) {
        RoutineWriteWord(BLOCK, static_cast<uint16_t>(Options().regBase));
        RoutineWriteWord(BLOCK + 2, CpuOf(p.address));
        RoutineWriteWord(BLOCK + 4, static_cast<uint16_t>(p.count));
        RoutineWrite(BLOCK + 6, data.subspan(p.offset, p.count));
        if (!RunRamRoutine({0x000, false, 3, "Time Out on EEprom Write. Aborting .... "})) {
            ReportTargetError({text(" Error While Programming EEPROM in area 0x%x", address)});
            result = 0;
            break;
        }
    }
    RestoreCpuRegisters();
    return result;
}

// TK144 ---------------------------------------------------------------

int tk144_erase_block(uint8_t page, bool protect)
{
    if (!LoadRamRoutine(flash_sr)) {
        ReportTargetError({"Can't Load Flash Programs in RAM "});
        return 0;
    }
    const uint8_t old = ReadPpageRegister();
    WritePpageRegister(page);
    SaveCpuRegisters();
    // Read after PPAGE is set and written back before PPAGE is restored, so that all accesses
    // happen with the block's own page selected.
    const uint8_t lock = RegisterRead(FEELCK), boot = RegisterRead(FEEMCR);
    // The lock goes first so that the write to FEEMCR takes effect.
    RegisterWrite(FEELCK, 0);
    RegisterWrite(FEEMCR, protect ? 1 : 0);
    RoutineWriteStack(0xC1);
    RoutineWriteWord(BLOCK, static_cast<uint16_t>(Options().regBase));
    RoutineWriteWord(BLOCK + 2, 0x8000);
    // The routine counts words: 0x8000 / 2 = 0x4000 covers the whole 32 KB block, 0x6000 / 2 =
    // 0x3000 leaves 8 KB out for a protected one.
    RoutineWriteWord(BLOCK + 4, static_cast<uint16_t>((protect ? 0x6000 : 0x8000) / 2));
    RoutineWriteWord(BLOCK + 6, 0x00F7);
    Frame().CursorWait();
    int result = 0;
    if (RunRamRoutine({0xC0, true, 5, "Time Out on Flash Erase. Aborting .... "})) {
        result = RoutineReadByte(BLOCK + 8) == 0 ? 1 : 0;
        if (!result) {
            char message[96];
            std::snprintf(message, sizeof message, " Error while Erasing Flash Pages: %u and %u", page, page + 1u);
            ReportTargetError({message});
        }
    }
    Frame().CursorStd();
    RegisterWrite(FEELCK, lock);
    RegisterWrite(FEEMCR, boot);
    RestoreCpuRegisters();
    WritePpageRegister(old);
    return result;
}

// Callers must have set FEELCK and FEEMCR, as this method touches neither; PPAGE is set once, so
// the area has to stay within one page. With load 0 the routine must already be in RAM.
int tk144_program_area(std::span<const uint8_t> data, uint32_t address, int load)
{
    if (load && !LoadRamRoutine(flash_sr)) {
        ReportTargetError({"Can't Load Flash Programming Code "});
        return 0;
    }
    const uint8_t old = ReadPpageRegister();
    WritePpageRegister(PageOf(address));
    SaveCpuRegisters();
    int result = 1;
    for (const FlashPiece& p : CutIntoPieces(address, data.size(), 256, false)) {
        RoutineWriteStack(0x001);
        RoutineWriteWord(BLOCK, static_cast<uint16_t>(Options().regBase));
        RoutineWriteWord(BLOCK + 2, CpuOf(p.address));
        RoutineWriteWord(BLOCK + 4, static_cast<uint16_t>(p.count));
        RoutineWriteWord(BLOCK + 6, 0x00F7);
        RoutineWrite(BLOCK + 8, data.subspan(p.offset, p.count));
        // The count word doubles as status: it goes in as the piece's byte count and must read 0
        // after the run. The short-circuit keeps it unread when the run itself failed.
        if (!RunRamRoutine({0x000, false, 3, "Time Out on Flash Write. Aborting .... "}) ||
            RoutineReadWord(BLOCK + 4) != 0) {
            ReportTargetError({" Error While Programming Flash ", "in area ", HexText(address)});
            result = 0;
            break;
        }
    }
    RestoreCpuRegisters();
    WritePpageRegister(old);
    return result;
}

// TK144A and DT128 ----------------------------------------------------

int load_tflash()
{
    if (!LoadRamRoutine(tflash_sr))
        return 0;
    // The five words go to 0x170, 0x172 and so on up to 0x178, just below the parameter block,
    // after each load. Without a value the loaded RAM is left as it is.
    if (const auto words = Tk144aTimingWords(Connection().fastCable, Connection().bdmSpeedCode))
        for (size_t i = 0; i < words->size(); ++i)
            RoutineWriteWord(static_cast<uint16_t>(0x170 + 2 * i), (*words)[i]);
    return 1;
}

// The routine gets no address or count, only the register base; the block is chosen by PPAGE and
// the protection by FEEMCR.
int tk144a_erase_block(uint8_t page, bool protect)
{
    if (!load_tflash()) {
        ReportTargetError({"Can't Load Flash Programs in RAM "});
        return 0;
    }
    const uint8_t old = ReadPpageRegister();
    SaveCpuRegisters();
    WritePpageRegister(page);
    RegisterWrite(FEEMCR, protect ? 1 : 0);
    RoutineWriteStack(0xC1);
    RoutineWriteWord(BLOCK, static_cast<uint16_t>(Options().regBase));
    Frame().CursorWait();
    const bool ran = RunRamRoutine(
        {0xC0, true, 15, text("Time Out on Flash Erase. (Block Starting at Page: 0x%x). Aborting ... ", page)});
    Frame().CursorStd();
    WritePpageRegister(old);
    return ran ? 1 : 0;
}

// Like tk144_program_area, but in 64-byte pieces counted in words, with the area first aligned to
// words, and FEEMCR set here from protect.
int tk144a_program_area(std::span<const uint8_t> data, uint32_t address, bool protect, int load)
{
    if (load && !load_tflash()) {
        ReportTargetError({"Can't Load Flash Programming Code "});
        return 0;
    }
    const AlignedArea area = AlignToWords(data, address, true);
    const uint8_t old = ReadPpageRegister();
    WritePpageRegister(PageOf(area.address));
    RegisterWrite(FEEMCR, protect ? 1 : 0);
    int result = 1;
    bool first = true;
    for (const FlashPiece& p : CutIntoPieces(area.address, area.data.size(), 64, true)) {
        // Only changes the error text: a start at 0x8010 gives 0x8010 & 63 = 16, so the first
        // piece does not begin on a 64-byte boundary.
        const bool partial = first && (CpuOf(area.address) & 63) != 0;
        first = false;
        RoutineWriteStack(0x001);
        RoutineWriteWord(BLOCK, static_cast<uint16_t>(Options().regBase));
        RoutineWriteWord(BLOCK + 2, CpuOf(p.address));
        RoutineWriteWord(BLOCK + 4, static_cast<uint16_t>(p.count / 2));
        RoutineWrite(BLOCK + 6, std::span(area.data).subspan(p.offset, p.count));
        const bool ran = RunRamRoutine({0x000, false, 5, "Time Out on Flash Programming. Aborting ... "});
        // The two bytes of the count word come back as status and must be equal. A count of 1 to
        // 32 words goes in with unequal bytes, so a block the routine left as it was reads as a
        // failure.
        if (!ran || RoutineReadByte(BLOCK + 4) != RoutineReadByte(BLOCK + 5)) {
            ReportTargetError({partial ? " Error While Programming Flash (1st BLOCK)" : " Error While Programming Flash ",
                               "in area ", HexText(address)});
            result = 0;
            break;
        }
    }
    WritePpageRegister(old);
    return result;
}

// The families ---------------------------------------------------------

class Hc12EepromFamily : public LayoutBreakFamily<HardBreakLayout::TK144> {
public:
    int EraseEeprom() override
    {
        RegisterWrite(EEPROT, 0);
        return erase_eeprom_all();
    }
    int ProgramEeprom(std::span<const uint8_t> data, uint32_t address, int load) override
    {
        RegisterWrite(EEPROT, 0);
        return program_eeprom_area(data, address, load);
    }
};

class Tk144 : public Hc12EepromFamily {
public:
    int EraseFlash() override { return Tk144EraseFlashBlocks({true, true, true, true}, {}); }
    int ProgramFlash(std::span<const uint8_t> data, uint32_t address, int load) override
    {
        // The registers are written with the area's page already selected, the same order as in
        // tk144_erase_block. tk144_program_area saves and restores PPAGE too, but sees the page
        // set here, so only this outer copy brings back the original.
        const uint8_t old = ReadPpageRegister();
        WritePpageRegister(PageOf(address));
        RegisterWrite(FEELCK, 0);
        RegisterWrite(FEEMCR, 0);
        const int result = tk144_program_area(data, address, load);
        WritePpageRegister(old);
        return result;
    }
};

class Tk144a : public Hc12EepromFamily {
public:
    int EraseFlash() override { return Tk144aEraseFlashBlocks({true, true, true, true}, false); }
    int ProgramFlash(std::span<const uint8_t> data, uint32_t address, int load) override
    {
        const uint8_t old = ReadPpageRegister();
        WritePpageRegister(PageOf(address));
        RegisterWrite(FEELCK, 0);
        RegisterWrite(FEEMCR, 0);
        const int result = tk144a_program_area(data, address, false, load);
        WritePpageRegister(old);
        return result;
    }
};

Tk144 tk144;
Tk144a tk144a;

// File programming state: the routine RAM kept for the end, and PPAGE.
std::vector<uint8_t> saved_ram;
uint8_t saved_page = 0;

}  // namespace

// Goes through the tk144 object for every model: the EEPROM code keeps no state in it and looks up
// the model in Options().
int Hc12EraseEeprom() { return tk144.EraseEeprom(); }
int Hc12ProgramEeprom(std::span<const uint8_t> data, uint32_t address, int load)
{
    return tk144.ProgramEeprom(data, address, load);
}

FlashFamily& Tk144Family() { return tk144; }
FlashFamily& Tk144aFamily() { return tk144a; }

// Both arrays are indexed by block number, block b being pages 2b and 2b + 1: erase[3] is pages 6
// and 7. The boxes of Tk144aEraseFlashBlocks count the other way round.
int Tk144EraseFlashBlocks(std::array<bool, 4> erase, std::array<bool, 4> protect)
{
    for (int block = 3; block >= 0; --block) {
        const size_t b = static_cast<size_t>(block);
        if (erase[b] && !tk144_erase_block(static_cast<uint8_t>(2 * block), protect[b]))
            return 0;
    }
    return 1;
}

// Valid for 119 to 122 only: 120 gives 6 - 2 = 4. A number above 122 would go negative and wrap in
// the cast.
uint8_t RowFlashPageOfBox(int box)
{
    // 119 "Erase Block 0 (Pages 6,7)" ... 122 "Erase Block 3 (Pages 0,1)".
    return static_cast<uint8_t>(6 - 2 * (box - 119));
}

// boxes[0] is pages 6 and 7, boxes[3] pages 0 and 1, so the erase starts at page 0 and ends at
// page 6. A failure leaves the later blocks untouched.
int Tk144aEraseFlashBlocks(std::array<bool, 4> boxes, bool protect)
{
    for (int box = 122; box >= 119; --box)
        if (boxes[static_cast<size_t>(box - 119)] && !tk144a_erase_block(RowFlashPageOfBox(box), protect))
            return 0;
    return 1;
}

// The base words are halved or quartered by speed code: fast cable code 20 gives shift 1 and so
// 20, 40, 120, 400, 1000. All divide by 4 without remainder. Shift 0 gives no value, and
// load_tflash then writes nothing.
std::optional<std::array<uint16_t, 5>> Tk144aTimingWords(bool fastCable, int code)
{
    int shift = 0;
    if (fastCable)
        shift = code >= 13 && code <= 25 ? 1 : code >= 26 && code <= 50 ? 2 : 0;
    else
        shift = code == 3 ? 1 : code == 6 ? 2 : 0;
    if (shift == 0)
        return std::nullopt;
    std::array<uint16_t, 5> words{40, 80, 240, 800, 2000};
    for (uint16_t& w : words)
        w = static_cast<uint16_t>(w >> shift);
    return words;
}

uint16_t Tk144aEepromDivider(bool fastCable, int code)
{
    if (fastCable)
        return code <= 12 ? 560 : code <= 25 ? 280 : 140;
    // Codes outside the table take the divider of the slowest clock.
    return code == 3 ? 280 : code == 5 ? 140 : 560;
}

std::optional<uint32_t> Tk144FoldPhysical(uint32_t linear) { return FoldLinear(linear, 0, 0x1FFFF, true); }

int Tk144FileBegin(const FlashFileChoices&)
{
    // On models other than 1 the buffer keeps its 1024 zeros, and the model test in Tk144FileEnd
    // is what stops them from reaching the target.
    saved_ram.assign(1024, 0);
    if (Options().chipModel == 1 && !ReadTargetMemory(saved_ram, Options().ramForProgramming))
        saved_ram.clear();
    if (!LoadRamRoutine(flash_sr)) {
        ReportTargetError({"Can't Load FLASH PROGRAMS "});
        Tk144FileEnd();
        return 0;
    }
    saved_page = ReadPpageRegister();
    return 1;
}

int Tk144FileArea(std::span<const uint8_t> data, uint32_t paged, const FlashFileChoices& choices)
{
    WritePpageRegister(PageOf(paged));
    const uint8_t lock = RegisterRead(FEELCK), boot = RegisterRead(FEEMCR);
    RegisterWrite(FEELCK, 0);
    // Two pages form a block: page 5 gives 5 >> 1 = 2, and & 3 keeps the index inside the four
    // flags.
    RegisterWrite(FEEMCR, choices.protectBlocks[static_cast<size_t>((PageOf(paged) >> 1) & 3)] ? 1 : 0);
    const int result = tk144_program_area(data, paged, 0);
    RegisterWrite(FEELCK, lock);
    RegisterWrite(FEEMCR, boot);
    return result;
}

void Tk144FileEnd()
{
    // Only a complete copy is written back; a failed read has left it empty.
    if (Options().chipModel == 1 && saved_ram.size() == 1024) {
        WriteTargetBlockDirect(saved_ram, Options().ramForProgramming);
        WritePpageRegister(saved_page);
    }
    saved_ram.clear();
}

// Saves neither RAM nor PPAGE; tk144a_program_area puts PPAGE back after each area.
int Tk144aFileBegin(const FlashFileChoices&)
{
    if (!load_tflash()) {
        ReportTargetError({"Can't Load FLASH PROGRAMS "});
        return 0;
    }
    return 1;
}

int Tk144aFileArea(std::span<const uint8_t> data, uint32_t paged, const FlashFileChoices& choices)
{
    return tk144a_program_area(data, paged, choices.protectBoot, 0);
}
