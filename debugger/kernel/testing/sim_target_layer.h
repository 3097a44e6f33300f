// The target layer over the simulated chip and the instruction simulator:
// the same simulator the simulated pod uses. Memory by paged address,
// registers from the simulator's processor state and the chip's PPAGE.
#pragma once

#include "debugger/kernel/kernel.h"
#include "debugger/kernel/services.h"
#include "debugger/kernel/testing/headless_services.h"
#include "sim/sim_chip.h"

class SimTargetLayer : public TargetLayer {
public:
    SimTargetLayer(SimChip& chip, SimContext& context) : chip_(chip), context_(context) {}

    bool ReadTargetMemory(std::span<uint8_t> buffer, uint32_t address) override;
    bool WriteTargetMemory(std::span<const uint8_t> bytes, uint32_t address) override;
    // Loads as the chip's loader does, past the write protection of flash
    // and EEPROM: program-window addresses by their physical flash address,
    // the others by CPU address.
    bool WriteLoadMemory(std::span<const uint8_t> bytes, uint32_t address) override;
    bool ReadCpuRegisters(CpuRegisterSet& r) override;
    bool WriteRegistersToTarget(const CpuRegisterSet& r) override;
    bool SetProgramCounter(uint32_t pagedAddress) override;
    int GetPageMask() override { return chip_.variant() == ChipVariant::HCS12X ? 0xFF : 0x3F; }

private:
    SimChip& chip_;
    SimContext& context_;
};

// The kernel over a simulated chip with headless neighbours, the way the
// console sessions run it: made current (and reset, with the registers
// read and the page window on) when constructed, put back when destroyed.
class SimKernel {
public:
    explicit SimKernel(bool hcs12x);
    ~SimKernel();
    SimKernel(const SimKernel&) = delete;
    SimKernel& operator=(const SimKernel&) = delete;

    SimChip chip;
    SimContext context;
    SimTargetLayer target;
    HeadlessFrame frame;
    HeadlessViews views;
    HeadlessExtensions extensions;
    KernelTargetServices bridge;

private:
    TargetServices* previous_;
};
