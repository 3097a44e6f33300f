#include "debugger/ui/app/standin_target.h"

#include <cstdint>

#include "debugger/kernel/registers.h"
#include "debugger/ui/model/layout.h"

namespace {
// CCR after reset: S, X and I set.
constexpr uint8_t RESET_CCR = 0xD0;
constexpr uint16_t RESET_VECTOR = 0xFFFE;
}  // namespace

StandInTarget::StandInTarget(ChipVariant variant)
    : StandInChip(variant), SimTargetLayer(StandInChip::chip, StandInChip::context)
{
    StandInChip& state = *this;
    context.bus = &state.chip;
    context.cpu12x = variant == ChipVariant::HCS12X;
    // Only Escape ends a run that meets no breakpoint.
    runBudget = UINT64_MAX / 2;
}

bool StandInTarget::ConnectTarget()
{
    // The simulated chip is always there: it starts from reset.
    ClearBreakpointTable();
    StandInChip::chip.reset();
    context.r = Cpu12Registers{};
    context.r.ccr = RESET_CCR;
    context.r.pc = StandInChip::chip.read16(RESET_VECTOR);
    context.stop = SimStop::None;
    return true;
}

void StandInTarget::TargetConnectedHook()
{
    RefreshRegisters();
    TheRegisterCache().windef = WINDEF_PPAGE_WINDOW;
    RestoreTargetViews();
}
