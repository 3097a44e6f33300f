/*
 * Routes flash, EEPROM and breakpoint operations to the chip family that a fixed table names for
 * the current model. The row is looked up anew on every call, so a changed chipModel option takes
 * effect with the next operation. Family objects are installed from outside, and an id with
 * nothing installed falls to an object that fails. Two flags sit beside the table: whether the
 * user owns the breakpoint module, and whether it may still hold settings that
 * ReleaseHardwareBreakpoints has to clear.
 */
#include "debugger/target/flash_dispatch.h"

#include <cstdio>

#include "debugger/kernel/messages.h"
#include "debugger/target/target_host.h"
#include "debugger/target/target_options.h"

namespace {

using F = FlashFamilyId;

// Row order matters: FlashDispatchOf indexes by model - 1, so model 9 is rows[8], and the row for
// other models has to stay last, at index 18. One model can mix families: model 3 erases EEPROM
// through DP256 but flash through KD128.
const FlashDispatchRow rows[] = {
    {1, F::TK144, F::TK144, F::TK144, F::TK144, "TK144FLASH", F::TK144, "TK144HDBKPT", true},
    {2, F::TK144A, F::TK144A, F::TK144A, F::TK144A, "DT128FLASH", F::TK144, "TK144HDBKPT", true},
    {3, F::DP256, F::KD128, F::DP256, F::KD128, "KD128FLASH", F::KD128, "KD128HDBKPT", true},
    {4, F::A4, F::A4, F::A4, F::A4, "AMD29FFLASH", F::None, nullptr, true},
    {5, F::DP256, F::KD128, F::DP256, F::KD128, "KD128FLASH", F::KD128, "KD128HDBKPT", true},
    {6, F::TK144A, F::TK144A, F::TK144A, F::TK144A, "DT128FLASH", F::TK144, "TK144HDBKPT", true},
    {7, F::DP256, F::DP256, F::DP256, F::DP256, "WQ384FLASH", F::DP256, "KD128HDBKPT", true},
    {8, F::DB128, F::DB128, F::DB128, F::DB128, "DB128FLASH", F::DB128, "KD128HDBKPT", true},
    {9, F::DJ64, F::DJ64, F::DJ64, F::DJ64, "DJ64FLASH", F::DP256, "KD128HDBKPT", true},
    {10, F::DB128, F::DB128, F::DB128, F::DB128, "DB128FLASH", F::DB128, "KD128HDBKPT", true},
    {11, F::DB128, F::DB128, F::DB128, F::DB128, "DB128FLASH", F::DB128, "KD128HDBKPT", true},
    {12, F::DP256, F::DP256, F::DP256, F::DP256, "XX512FLASH", F::DP256, "KD128HDBKPT", true},
    {13, F::DJ64, F::DJ64, F::DJ64, F::DJ64, "DJ64FLASH", F::DP256, "KD128HDBKPT", true},
    {14, F::DB128, F::DB128, F::DB128, F::DB128, "DB128FLASH", F::DB128, "KD128HDBKPT", true},
    {15, F::DP256, F::DP256, F::DP256, F::DP256, "WQ384FLASH", F::DP256, "KD128HDBKPT", true},
    {16, F::DP256, F::DP256, F::DP256, F::DP256, "XX512FLASH", F::DP256, "KD128HDBKPT", true},
    {17, F::DP256, F::DJ64, F::DP256, F::DJ64, "DJ64FLASH", F::DP256, "KD128HDBKPT", true},
    {18, F::None, F::E256, F::None, F::E256, "E256FLASH", F::DP256, "KD128HDBKPT", true},
    {0, F::DP256, F::DP256, F::DP256, F::DP256, "DB128FLASH", F::DP256, "KD128HDBKPT", false},
};

// A family whose routines are not part of this build: its operations say
// that the routines cannot be loaded, as a family does when its routine
// file is missing, and fail; its breakpoint module never hits.
class MissingFamily : public FlashFamily {
public:
    int EraseEeprom() override { return fail("Can't Load EEPROM Programs in RAM "); }
    int EraseFlash() override { return fail("Can't Load Flash Programs in RAM "); }
    int ProgramEeprom(std::span<const uint8_t>, uint32_t, int) override
    {
        return fail("Can't Load EEPROM Programming Code ");
    }
    int ProgramFlash(std::span<const uint8_t>, uint32_t, int) override
    {
        return fail("Can't Load Flash Programming Code ");
    }
    int HardwareBreakHit(uint32_t) override { return 0; }
    void SetHardwareBreakpoint(uint32_t, int) override {}
    void ClearHardwareBreakpoints() override {}
    // Zero instead of the base class's 2 makes SetDataBreakpoints refuse, since a single
    // comparator already exceeds the count.
    int HardwareComparators() override { return 0; }

private:
    static int fail(std::string_view text)
    {
        ReportTargetError({text});
        return 0;
    }
};

MissingFamily missing;
// Indexed by the enum value and not owned, so an installed family has to outlive its use here.
FlashFamily* families[FLASH_FAMILY_COUNT] = {};
bool allocated_to_user = false;
// The module may hold comparators run control or the user set since it
// was last cleared.
bool module_set = false;

FlashFamily& family(FlashFamilyId id)
{
    FlashFamily* f = families[static_cast<int>(id)];
    return f != nullptr ? *f : missing;
}

const FlashDispatchRow& current() { return FlashDispatchOf(Options().chipModel); }

}  // namespace

std::span<const FlashDispatchRow> FlashDispatchTable() { return rows; }

const FlashDispatchRow& FlashDispatchOf(int model)
{
    if (model >= 1 && model <= 18)
        return rows[model - 1];
    return rows[18];
}

void SetFlashFamily(FlashFamilyId id, FlashFamily* f) { families[static_cast<int>(id)] = f; }

int EraseEeprom()
{
    // A model without EEPROM operations reports success.
    if (current().eraseEeprom == F::None)
        return 1;
    return family(current().eraseEeprom).EraseEeprom();
}

int EraseFlash() { return family(current().eraseFlash).EraseFlash(); }

std::optional<SecurityByte> FlashSecurityByte() { return family(current().eraseFlash).FlashSecurityByte(); }

int ProgramEeprom(std::span<const uint8_t> data, uint32_t address, int load)
{
    // A chip without EEPROM operations cannot take EEPROM data: the bytes
    // are reported as not written, never dropped with success.
    if (current().programEeprom == F::None) {
        // Nothing is lost when there is nothing to write, so an empty span succeeds even here.
        if (data.empty())
            return 1;
        char text[96];
        std::snprintf(text, sizeof text, " No EEPROM Programming on This Chip: 0x%x Not Written ", address);
        ReportTargetError({text});
        return 0;
    }
    return family(current().programEeprom).ProgramEeprom(data, address, load);
}

int ProgramFlash(std::span<const uint8_t> data, uint32_t address, int load)
{
    return family(current().programFlash).ProgramFlash(data, address, load);
}

void EndPlainFlashWrite(uint32_t address) { family(current().programFlash).EndPlainFlashWrite(address); }

int HardwareBreakHit(uint32_t pc)
{
    // hardwareBreaksSettable is not tested here: a model outside 1-18 still asks DP256 about its
    // stop, although setting and clearing do nothing for it.
    if (current().hardwareBreaks == F::None)
        return 0;
    return family(current().hardwareBreaks).HardwareBreakHit(pc);
}

void SetHardwareBreakpoint(uint32_t address, int first)
{
    if (current().hardwareBreaks != F::None && current().hardwareBreaksSettable) {
        // Marked before the call, so that ReleaseHardwareBreakpoints knows there may be something
        // to clear.
        module_set = true;
        family(current().hardwareBreaks).SetHardwareBreakpoint(address, first);
    }
}

void ClearHardwareBreakpoints()
{
    // Ownership is not checked here; a caller that must spare the user's settings goes through
    // ReleaseHardwareBreakpoints.
    if (current().hardwareBreaks != F::None && current().hardwareBreaksSettable) {
        module_set = false;
        family(current().hardwareBreaks).ClearHardwareBreakpoints();
    }
}

bool SetDataBreakpoints(std::span<const DataComparator> comparators, std::span<const uint32_t> code)
{
    // The count is 0 without a settable module or while the user owns it, so this one test covers
    // those cases too. With two comparators, one data and one code address fit (2 > 2 is false),
    // but a third address is refused.
    if (comparators.empty() || static_cast<int>(comparators.size() + code.size()) > HardwareComparatorCount())
        return false;
    // Stays set even if the family then returns false, so a later release clears the module in
    // that case too.
    module_set = true;
    return family(current().hardwareBreaks).SetDataBreakpoints(comparators, code);
}

void ReleaseHardwareBreakpoints()
{
    if (module_set && !allocated_to_user)
        ClearHardwareBreakpoints();
}

std::optional<uint8_t> HardwareBreakMatches()
{
    // The owner is not asked, because a stop caused by the user's settings can be reported as
    // well.
    if (current().hardwareBreaks == F::None || !current().hardwareBreaksSettable)
        return std::nullopt;
    return family(current().hardwareBreaks).HardwareBreakMatches();
}

int HardwareComparatorCount()
{
    return HardwareBreaksAvailable() ? family(current().hardwareBreaks).HardwareComparators() : 0;
}

void ArmHardwareBreakpoints()
{
    if (current().hardwareBreaks != F::None && current().hardwareBreaksSettable)
        family(current().hardwareBreaks).ArmHardwareBreakpoints();
}

bool HardwareComparesCodeWithData()
{
    return HardwareBreaksAvailable() && family(current().hardwareBreaks).ComparesCodeWithData();
}

bool HardwareBreaksAllocatedToUser() { return allocated_to_user; }

bool HardwareBreaksAvailable()
{
    return current().hardwareBreaks != F::None && current().hardwareBreaksSettable && !allocated_to_user;
}
// Passing false when the flag is already false leaves module_set alone, so a repeated reset causes
// no extra clear. Taking ownership keeps module_set too; ReleaseHardwareBreakpoints holds off
// until the module comes back.
void SetHardwareBreaksAllocatedToUser(bool user)
{
    // The user's settings stay in the module when it is handed back.
    if (allocated_to_user && !user)
        module_set = true;
    allocated_to_user = user;
}
