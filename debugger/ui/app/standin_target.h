// The target of kivdebug until the target layer over the pod library takes
// its place: the simulated HCS12 chip and the instruction simulator behind
// the kernel's target-layer interface. Memory by paged address, the CPU
// registers from the simulator, loads past the write protection of flash
// and EEPROM, single steps and free runs that the pump can stop.
#pragma once

#include "debugger/kernel/services.h"
#include "sim/sim_chip.h"

class StandInTarget : public TargetLayer {
public:
    explicit StandInTarget(ChipVariant variant = ChipVariant::HCS12);

    bool ReadTargetMemory(std::span<uint8_t> buffer, uint32_t address) override;
    bool WriteTargetMemory(std::span<const uint8_t> bytes, uint32_t address) override;
    bool WriteLoadMemory(std::span<const uint8_t> bytes, uint32_t address) override;
    bool ReadCpuRegisters(CpuRegisterSet& r) override;
    bool WriteRegistersToTarget(const CpuRegisterSet& r) override;
    bool SetProgramCounter(uint32_t pagedAddress) override;
    int GetPageMask() override { return chip_.variant() == ChipVariant::HCS12X ? 0xFF : 0x3F; }

    bool ConnectTarget() override;
    void TargetConnectedHook() override;
    void ShutdownTarget() override {}

    uint32_t SelectExecMode(int freeRunning) override;
    uint32_t StepOneInstruction() override;

    SimChip& chip() { return chip_; }

private:
    uint32_t paged_pc();

    SimChip chip_;
    SimContext context_;
};
