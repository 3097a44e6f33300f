// The A4's external flash device ("amd29f.sr"); its EEPROM takes the HC12
// EEPROM routines ("e2prom.sr"), and it has no breakpoint module.
#include <cstdio>

#include "debugger/kernel/services.h"
#include "debugger/target/connection.h"
#include "debugger/target/flash_family_hc12.h"
#include "debugger/target/flash_file.h"
#include "debugger/target/flash_routine_runner.h"
#include "debugger/target/memory_access.h"
#include "debugger/target/target_host.h"
#include "debugger/target/target_options.h"

namespace {

const RoutineFileSpec amd29f = {"amd29f.sr", 0x100, 'U', "INVALID RAM ADDRESS or AMD29F.SR FILE OUTDATED ", "",
                                false, false, false};

int program_area(std::span<const uint8_t> data, uint32_t address, int load)
{
    if (load && !LoadRamRoutine(amd29f)) {
        ReportTargetError({"Can't Load Flash Programming Code "});
        return 0;
    }
    const uint8_t old = ReadPpageRegister();
    WritePpageRegister(PageOf(address));
    int result = 1;
    for (const FlashPiece& p : CutIntoPieces(address, data.size(), 256, false)) {
        RoutineWriteWord(0x102, CpuOf(p.address));
        RoutineWriteWord(0x104, static_cast<uint16_t>(p.count / 2));
        RoutineWrite(0x106, data.subspan(p.offset, p.count));
        // No time limit: only the target's stop or Escape end the wait. A
        // run stopped by Escape has not programmed its piece, whatever the
        // result byte holds.
        const bool ran = RunRamRoutine({0x000, false, 0, ""});
        if (!ran || RoutineReadByte(0x0F8) != 0) {
            ReportTargetError({" Error While Programming Flash ", "in area ", HexText(address)});
            result = 0;
            break;
        }
    }
    WritePpageRegister(old);
    return result;
}

class A4 : public FlashFamily {
public:
    int EraseEeprom() override { return Hc12EraseEeprom(); }
    int ProgramEeprom(std::span<const uint8_t> data, uint32_t address, int load) override
    {
        return Hc12ProgramEeprom(data, address, load);
    }
    // The erase reports no result of its own: a run that came back to
    // background counts as done, a time-out or Escape as a failure.
    int EraseFlash() override
    {
        if (!LoadRamRoutine(amd29f)) {
            ReportTargetError({"Can't Load Flash Programs in RAM "});
            return 0;
        }
        Frame().CursorWait();
        const bool ran = RunRamRoutine({0x080, true, 15, "Time Out on Flash Erase.  Aborting ... "});
        SleepMilliseconds(3000);
        Frame().CursorStd();
        return ran ? 1 : 0;
    }
    int ProgramFlash(std::span<const uint8_t> data, uint32_t address, int load) override
    {
        const AlignedArea area = AlignToWords(data, address, false);
        return program_area(area.data, area.address, load);
    }
    int HardwareBreakHit(uint32_t) override { return 0; }
    void SetHardwareBreakpoint(uint32_t, int) override {}
    void ClearHardwareBreakpoints() override {}
};

A4 family;

}  // namespace

FlashFamily& A4Family() { return family; }

std::optional<uint32_t> A4FoldPhysical(uint32_t linear) { return FoldLinear(linear, 0, 0xFFFFFFFF, false); }

int A4FileBegin(const FlashFileChoices&)
{
    if (!LoadRamRoutine(amd29f)) {
        ReportTargetError({"Can't Load FLASH PROGRAMS "});
        return 0;
    }
    return 1;
}

int A4FileArea(std::span<const uint8_t> data, uint32_t paged, const FlashFileChoices&)
{
    const AlignedArea area = AlignToWords(data, paged, false);
    return program_area(area.data, area.address, 0);
}
