#include "debugger/kernel/testing/sim_target_layer.h"

#include "debugger/kernel/registers.h"

SimKernel::SimKernel(bool hcs12x)
    : chip(hcs12x ? ChipVariant::HCS12X : ChipVariant::HCS12), target(chip, context), previous_(target_services())
{
    context.bus = &chip;
    context.cpu12x = hcs12x;
    // The session runs as commands typed in the command window: structures
    // print inline.
    frame.windows.commandWindowCommand = true;
    set_target_services(&bridge);
    SetKernelServices({&target, &frame, &views, &extensions});
    ResetKernel();
    RefreshRegisters();
}

SimKernel::~SimKernel()
{
    ResetKernel();
    SetKernelServices({});
    set_target_services(previous_);
}
