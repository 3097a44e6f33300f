// The target layer over the simulated chip and the instruction simulator:
// the same simulator the simulated pod uses. Memory by paged address,
// registers from the simulator's processor state and the chip's PPAGE.
#pragma once

#include "debugger/kernel/kernel.h"
#include "debugger/kernel/services.h"
#include "debugger/kernel/testing/headless_services.h"
#include "sim/sim_chip.h"

#include <utility>
#include <vector>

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

    // Run control in background mode: planted entries hold the bgnd opcode
    // (0x00) in code memory (written past the protection of flash, as a
    // load writes), except the entry at the PC; reads show the
    // saved bytes. A run ends at an entry, at a bgnd the table does not
    // know, on the stop flag, or when the cycle budget of one run is spent
    // (then as if stopped by the user). A stopping data event of the write
    // or access kind stops the run after the store that changes its
    // variable.
    uint32_t SelectExecMode(int freeRunning) override;
    uint32_t StepOneInstruction() override;
    void AddTargetBreakpoint(uint32_t address, bool planted, char kind, bool nonStopping) override;
    void RemoveTargetBreakpoints() override;
    void ClearBreakpointTable() override;

    // The counts of active code and data events, as shown, in order.
    int ShowCodeEventCount(int codeEvents, int dataEvents) override
    {
        eventCounts.emplace_back(codeEvents, dataEvents);
        return TargetLayer::ShowCodeEventCount(codeEvents, dataEvents);
    }
    std::vector<std::pair<int, int>> eventCounts;

    uint64_t runBudget = 50000000;  // cycles one run may take
    uint64_t pollInterval = 4096;   // instructions between two polls of the window messages
    // The table, for the tests.
    struct Entry {
        uint32_t address;
        bool planted;
        char kind;
        bool nonStopping;
        uint8_t saved;
        bool patched;
    };
    const std::vector<Entry>& breakpoints() const { return table_; }

private:
    uint32_t paged_pc() const;
    Entry* find(uint32_t address);
    void patch(Entry& e);
    void unpatch(Entry& e);
    void step();
    // One instruction of a run: false when it ends the run (a store
    // changed a variable a stopping write or access data event watches, or
    // the stop flag was raised at a poll of the window messages).
    bool run_instruction();
    void watch_data();
    // A watched byte changed: the pending data-access hit is recorded.
    bool store_hit();
    // A byte of a watched variable (a marked global address read as such).
    uint8_t watched_byte(uint32_t address);
    struct Watched {
        uint32_t address;
        std::vector<uint8_t> bytes;
    };
    std::vector<Watched> watched_;
    uint64_t instructions_ = 0;
    // The program's own bgnd is at the PC: running it would leave the program.
    bool at_program_bgnd();

    SimChip& chip_;
    SimContext& context_;
    std::vector<Entry> table_;
    int at_pc_ = -1;  // the entry at the PC (left unpatched)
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
