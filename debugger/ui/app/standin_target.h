// The target of kivdebug until the target layer over the pod library takes
// its place: the simulated HCS12 chip and the instruction simulator behind
// the kernel's target-layer interface (the target layer over the simulated
// chip that the kernel's sessions use), started from reset at connection.
// Runs go until a breakpoint, the program's own bgnd or Escape.
#pragma once

#include "debugger/kernel/testing/sim_target_layer.h"
#include "sim/sim_chip.h"

// The chip and the processor state, made before the target layer over them.
struct StandInChip {
    explicit StandInChip(ChipVariant variant) : chip(variant) {}
    SimChip chip;
    SimContext context;
};

class StandInTarget : private StandInChip, public SimTargetLayer {
public:
    explicit StandInTarget(ChipVariant variant = ChipVariant::HCS12);

    bool ConnectTarget() override;
    void TargetConnectedHook() override;
    void ShutdownTarget() override {}

    SimChip& chip() { return StandInChip::chip; }
};
