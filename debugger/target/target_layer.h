// The processor and target layer behind the kernel's TargetLayer seam: the
// pod library, the connection, memory and registers, program loads and run
// control, as the kernel calls them.
#pragma once

#include "debugger/kernel/services.h"

class PodTargetLayer : public TargetLayer {
public:
    // Installs the chip families' flash, EEPROM and breakpoint operations.
    PodTargetLayer();
    bool ReadTargetMemory(std::span<uint8_t> buffer, uint32_t address) override;
    bool WriteTargetMemory(std::span<const uint8_t> bytes, uint32_t address) override;
    bool ReadCpuRegisters(CpuRegisterSet& registers) override;
    bool WriteRegistersToTarget(const CpuRegisterSet& registers) override;
    bool SetProgramCounter(uint32_t pagedAddress) override;
    // 7 on the chip models TK144, KD128 and DT128, else 0x3F.
    int GetPageMask() override;

    bool ConnectTarget() override;
    bool ConnectDialogLoop() override;
    void TargetConnectedHook() override;
    void ShutdownTarget() override;

    void BeginProgramLoad() override;
    void EndProgramLoad() override;
    void BeginObjectLoad() override;
    void NoteProgramCore(std::optional<bool> cpu12x) override;
    bool ChipCoreIsCpu12x() override;
    bool WriteLoadMemory(std::span<const uint8_t> bytes, uint32_t address) override;
    void ClearBreakpointTable() override;
    void SetLoadWriteFlag() override;

    uint32_t SelectExecMode(int freeRunning) override;
    uint32_t StepOneInstruction() override;

    // The breakpoint table of the run control; the kernel's walks fill it.
    void AddTargetBreakpoint(uint32_t address, bool planted, char kind, bool nonStopping) override;
    void RemoveTargetBreakpoints() override;
    void InsertEventBreakpoints(int eventsOnly) override;
    void InsertFunctionLineBreakpoints(FunctionRecord& function) override;
    // In the tool bar's information field.
    int ShowCodeEventCount(int codeEvents, int dataEvents) override;
};

// Every module of the layer back to its state at start-up: options, menu,
// connection (the pod library is freed), breakpoint table, load and
// real-time state, the requests of the frame.
void ResetTargetLayer();
