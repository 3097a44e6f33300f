// The simulated HCS12/HCS12X behind its background debug module: what a pod
// reaches over the BKGD line. Hardware commands (memory and BDM register
// bytes and words) work while the CPU runs; firmware commands (CPU
// registers, GO, TRACE1) only in active background mode. Word accesses are
// aligned (address bit 0 is ignored), as on the chip. The CPU runs in step
// with the clock: each access first runs it up to the present.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/sim_chip.h"

// BDM status register bits (0xFF01).
constexpr uint8_t BDMSTS_ENBDM = 0x80;
constexpr uint8_t BDMSTS_BDMACT = 0x40;
constexpr uint8_t BDMSTS_CLKSW = 0x04;
constexpr uint16_t BDM_STATUS_ADDRESS = 0xFF01;
constexpr uint16_t BDM_CCR_ADDRESS = 0xFF06;

enum class BdmRegister : uint8_t { PC, D, X, Y, SP };

// A target with 64 KB of plain RAM in place of the chip's memory map (every
// address readable and writable, as on a board with external RAM).
struct FlatMemory {};

class SimBdmTarget {
public:
    explicit SimBdmTarget(ChipVariant variant = ChipVariant::HCS12);
    // One of the chip models (sim/sim_models.h).
    explicit SimBdmTarget(const SimChipModel& model);
    explicit SimBdmTarget(FlatMemory);

    SimChip& chip() { return *chip_; }
    // Another chip in place of this one, as a fresh board behind the same
    // pod: a chip of the model, from reset in active background mode (a
    // flat target stays flat). References to the old chip are no longer valid.
    void become(const SimChipModel& model);
    // The memory the CPU and the BDM see: the chip, or the flat RAM.
    Cpu12Bus& bus() { return *bus_; }
    SimContext& cpu() { return cpu_; }

    // Clocks: the BDM clock is the oscillator clock, or the bus clock when
    // CLKSW is set; the CPU runs at the bus clock.
    uint32_t oscillator_hz = 8'000'000;
    uint32_t bus_hz = 24'000'000;
    uint32_t bdm_clock_hz() const { return (status_ & BDMSTS_CLKSW) ? bus_hz : oscillator_hz; }

    // A secured chip: memory reads outside the register block give 0xFF and
    // writes outside it and to CPU registers do not stick. The chip secures
    // itself at reset by its security byte (SimChip::secured); setting this
    // secures it whatever the byte says.
    bool secured = false;
    bool is_secured() const { return secured || (!flat_ && chip_->secured()); }
    // CPU registers whose writes do not stick (bit 1 << BdmRegister).
    uint8_t stuck_registers = 0;
    // Supply switched by the pods that power their target; without it the
    // chip does not answer.
    bool powered = true;

    // Reset: the chip starts from its reset vector, or in active background
    // mode when the BKGD line is held low as reset ends.
    void reset(bool into_background);

    // Hardware commands.
    uint8_t read_byte(uint16_t address);
    void write_byte(uint16_t address, uint8_t value);
    uint16_t read_word(uint16_t address);
    void write_word(uint16_t address, uint16_t value);
    uint8_t read_bd_byte(uint16_t address);
    void write_bd_byte(uint16_t address, uint8_t value);
    void background();  // BACKGROUND: halts when BDM is enabled

    // Firmware commands: false when the chip is not in active background mode.
    bool read_register(BdmRegister r, uint16_t& value);
    bool write_register(BdmRegister r, uint16_t value);
    bool go();
    bool trace1();

    uint8_t status() const { return status_; }
    bool active() const { return (status_ & BDMSTS_BDMACT) != 0; }
    bool running() const { return !active() && !halted_; }

    // Runs the CPU from the time of the last call up to `now_micros` (at
    // most `max_cycles_per_call` cycles at once).
    void run_until(int64_t now_micros);
    uint64_t max_cycles_per_call = 200'000'000;
    uint64_t instructions = 0;  // instructions run since the target was made

private:
    void enter_background();
    bool memory_readable(uint16_t address) const;

    std::unique_ptr<SimChip> chip_;
    std::unique_ptr<Cpu12Bus> flat_;
    Cpu12Bus* bus_;
    SimContext cpu_;
    uint8_t status_ = 0;
    uint8_t bd_space_[12] = {};  // 0xFF00-0xFF0B
    bool halted_ = false;        // stop or wai with no way out
    int64_t last_micros_ = 0;
    bool timed_ = false;
};
