// KD128 ("jflash.sr") and K128 ("eflash.sr") flash: block select and timing
// registers before every run, the PLL switched on around the runs. Their
// EEPROM is the DP256 family's.
#include <cstdio>
#include <string>
#include <vector>

#include "debugger/kernel/services.h"
#include "debugger/target/connection.h"
#include "debugger/target/flash_family_hc12.h"
#include "debugger/target/flash_family_hcs12.h"
#include "debugger/target/flash_file.h"
#include "debugger/target/flash_routine_runner.h"
#include "debugger/target/hardware_breaks.h"
#include "debugger/target/memory_access.h"
#include "debugger/target/target_host.h"
#include "debugger/target/target_options.h"
#include "platform/clock.h"

namespace {

// Offsets from Options().regBase. FEETIM is the first of two timing bytes: write_timing fills 0xF8
// and 0xF9 together.
constexpr uint16_t FEETIM = 0xF8, FEEBSEL = 0xFB;
constexpr uint16_t SYNR = 0x38, PLLCR = 0x39, PLLFLG = 0x3A, CLKSEL = 0x3D;

// The two models' differences.
struct RowModel {
    RoutineFileSpec file;
    uint16_t block;       // parameter block (and marker)
    uint16_t eraseEntry;
    uint8_t eraseTiming;  // written at REGBASE + 0xF8 before an erase
    // The data starts right behind the result fields: 0x180 + 8 = 0x188 with bytes at +6 and +7,
    // 0x200 + 10 = 0x20A with words at +6 and +8.
    uint16_t data;        // data of a program run
    bool wordResult;      // result: words at +6 and +8 (else bytes at +6 and +7)
};
const RowModel kd128 = {{"jflash.sr", 0x180, 'U', "INVALID RAM ADDRESS or JFLASH.SR FILE OUTDATED ", "", false, false, true},
                        0x180, 0x0C0, 61, 0x188, false};
const RowModel k128 = {{"eflash.sr", 0x200, 'U', "INVALID RAM ADDRESS or EFLASH.SR FILE OUTDATED ", "", false, false, true},
                       0x200, 0x100, 11, 0x20A, true};

const RowModel& model() { return Options().chipModel == 5 ? k128 : kd128; }

// True from a successful SetPll until a completed RestorePll or ResetPllState; the saved registers
// below mean something only while it is set.
bool pll_on = false;
uint8_t saved_synr = 0, saved_pllcr = 0, saved_clksel = 0;

uint8_t pll_read(uint16_t offset)
{
    uint8_t b = 0;
    ReadTargetMemory({&b, 1}, (Options().regBase + offset) & 0xFFFF);
    return b;
}

void pll_write(uint16_t offset, uint8_t value) { WriteTargetMemory({&value, 1}, (Options().regBase + offset) & 0xFFFF); }

// Up to five reads of the lock flag, 5 ms apart.
bool wait_for_lock()
{
    for (int i = 0; i < 5; ++i) {
        clock_now().wait_micros(5000);
        if (pll_read(PLLFLG) & 0x01)
            return true;
    }
    return false;
}

void write_timing(uint8_t first)
{
    pll_write(FEETIM, first);
    pll_write(FEETIM + 1, 9);
}

// The result fields overlap the protect flag at +6, so they must be read after the run and before
// the next piece's parameters go in.
bool run_succeeded(const RowModel& m)
{
    if (m.wordResult)
        return RoutineReadWord(m.block + 6) != RoutineReadWord(m.block + 8);
    return RoutineReadByte(m.block + 6) != RoutineReadByte(m.block + 7);
}

// Erases the two-page block that starts at page. The routine is loaded on every call; PPAGE is put
// back whether the run times out, fails or succeeds.
int erase_block(uint8_t page, bool protect)
{
    const RowModel& m = model();
    if (!LoadRamRoutine(m.file)) {
        ReportTargetError({"Can't Load Flash Programs in RAM "});
        return 0;
    }
    const uint8_t old = ReadPpageRegister();
    WritePpageRegister(page);
    SaveCpuRegisters();
    RoutineWriteStack(0xC1);
    RoutineWriteWord(m.block, static_cast<uint16_t>(Options().regBase));
    RoutineWriteByte(m.block + 6, protect ? 1 : 0);
    Frame().CursorWait();
    write_timing(m.eraseTiming);
    // 0x8000 puts the address inside the program window so that the page decides the mask: page 2
    // gives 8 >> 1 = 4. With a CPU address of 0 the mask would be 1 for each page.
    pll_write(FEEBSEL, BlockMaskOfPage(static_cast<uint32_t>(page) << 16 | 0x8000));
    char timeout[96];
    std::snprintf(timeout, sizeof timeout, "Time Out on Flash Erase. (Block Starting at Page: %u). Aborting ... ", page);
    int result = 0;
    if (RunRamRoutine({m.eraseEntry, true, 15, timeout})) {
        result = run_succeeded(m) ? 1 : 0;
        if (!result) {
            char message[96];
            std::snprintf(message, sizeof message, " Error while Erasing Flash (Block Starting at Page: %u)", page);
            ReportTargetError({message});
        }
    }
    Frame().CursorStd();
    WritePpageRegister(old);
    return result;
}

// PPAGE and the block select come from the area's start alone, so the data must not run on into
// another page. A load of 0 relies on the routine already being in RAM.
int program_area(std::span<const uint8_t> data, uint32_t address, bool protect, int load)
{
    const RowModel& m = model();
    if (load && !LoadRamRoutine(m.file)) {
        ReportTargetError({"Can't Load Flash Programming Code "});
        return 0;
    }
    const AlignedArea area = AlignToWords(data, address, true);
    const uint8_t old = ReadPpageRegister();
    WritePpageRegister(PageOf(area.address));
    int result = 1;
    for (const FlashPiece& p : CutIntoPieces(area.address, area.data.size(), 64, true)) {
        RoutineWriteStack(0x001);
        RoutineWriteWord(m.block, static_cast<uint16_t>(Options().regBase));
        RoutineWriteWord(m.block + 2, CpuOf(p.address));
        RoutineWriteByte(m.block + 4, static_cast<uint8_t>(p.count / 2));
        // Needed again for each piece, because the run leaves its result in the same place.
        RoutineWriteByte(m.block + 6, protect ? 1 : 0);
        RoutineWrite(m.data, std::span(area.data).subspan(p.offset, p.count));
        write_timing(31);
        pll_write(FEEBSEL, BlockMaskOfPage(area.address));
        if (!RunRamRoutine({0x000, false, 5, "Time Out on Flash Programming. Aborting ... "}) || !run_succeeded(m)) {
            ReportTargetError({" Error While Programming Flash ", "in area ", HexText(address)});
            result = 0;
            break;
        }
    }
    WritePpageRegister(old);
    return result;
}

class Kd128 : public LayoutBreakFamily<HardBreakLayout::KD128> {
public:
    int EraseEeprom() override { return Hcs12Family(FlashFamilyId::DP256).EraseEeprom(); }
    int EraseFlash() override { return Kd128EraseFlashBlocks({true, true, true, true}, false); }
    int ProgramEeprom(std::span<const uint8_t> data, uint32_t address, int load) override
    {
        return Hcs12Family(FlashFamilyId::DP256).ProgramEeprom(data, address, load);
    }
    // Leaves the PLL on, so later calls skip its setup; RestorePll has to follow the last one.
    int ProgramFlash(std::span<const uint8_t> data, uint32_t address, int load) override
    {
        SetPll();
        return program_area(data, address, false, load);
    }
};

Kd128 family;
std::vector<uint8_t> saved_ram;

}  // namespace

FlashFamily& Kd128Family() { return family; }

// Pages 0 and 1 give 8, 2 and 3 give 4, 4 and 5 give 2; pages from 6 up and addresses outside
// 0x8000-0xBFFF give 1.
uint8_t BlockMaskOfPage(uint32_t paged)
{
    const uint16_t cpu = CpuOf(paged);
    const uint8_t page = PageOf(paged);
    if (cpu < 0x8000 || cpu > 0xBFFF || page >= 6)
        return 1;
    return static_cast<uint8_t>(8 >> (page / 2));
}

// Returns 1 only when this call switched the PLL on; 0 means either that it was on already or that
// it did not lock, so 0 alone is no error.
int SetPll()
{
    if (pll_on)
        return 0;
    saved_synr = pll_read(SYNR);
    saved_pllcr = pll_read(PLLCR);
    saved_clksel = pll_read(CLKSEL);
    // The clock is taken off the PLL before SYNR changes, and goes back to it only once the lock
    // flag is set.
    pll_write(CLKSEL, 0);
    pll_write(PLLCR, 0);
    pll_write(SYNR, Connection().bdmSpeedCode == 11 ? 2 : 0);
    pll_write(PLLCR, 0x20);
    if (!wait_for_lock()) {
        ReportTargetError({"COULD NOT SET THE PLL "});
        return 0;
    }
    pll_write(CLKSEL, 0x80);
    pll_on = true;
    return 1;
}

// After a failed lock pll_on stays set, so a later call tries the restore again.
void RestorePll()
{
    if (!pll_on)
        return;
    pll_write(CLKSEL, 0);
    pll_write(PLLCR, 0);
    pll_write(SYNR, saved_synr);
    if (saved_pllcr & 0x20) {
        pll_write(PLLCR, saved_pllcr);
        if (!wait_for_lock()) {
            ReportTargetError({"COULD NOT RESTORE THE PLL "});
            return;
        }
    }
    if (saved_clksel & 0x80)
        pll_write(CLKSEL, saved_clksel);
    pll_on = false;
}

bool PllSwitchedOn() { return pll_on; }
void ResetPllState() { pll_on = false; }

// boxes[0] is the block at page 6 and boxes[3] the one at page 0, so the erase runs through pages
// 0, 2, 4, 6 and stops at the first failure.
int Kd128EraseFlashBlocks(std::array<bool, 4> boxes, bool protect)
{
    SetPll();
    for (int box = 122; box >= 119; --box)
        if (boxes[static_cast<size_t>(box - 119)] && !erase_block(RowFlashPageOfBox(box), protect))
            return 0;  // the PLL stays on
    RestorePll();
    return 1;
}

int Kd128FileBegin(const FlashFileChoices&)
{
    saved_ram.assign(1024, 0);
    // A failed read drops the copy, so Kd128FileEnd does not write zeros over the RAM.
    if (!ReadTargetMemory(saved_ram, Options().ramForProgramming))
        saved_ram.clear();
    if (!LoadRamRoutine(model().file)) {
        ReportTargetError({"Can't Load FLASH PROGRAMS "});
        Kd128FileEnd();
        return 0;
    }
    SetPll();
    return 1;
}

int Kd128FileArea(std::span<const uint8_t> data, uint32_t paged, const FlashFileChoices& choices)
{
    // load is 0: Kd128FileBegin has loaded the routine for all areas of the file.
    return program_area(data, paged, choices.protectBoot, 0);
}

void Kd128FileEnd()
{
    if (saved_ram.size() == 1024)
        WriteTargetMemory(saved_ram, Options().ramForProgramming);
    saved_ram.clear();
    RestorePll();
}
