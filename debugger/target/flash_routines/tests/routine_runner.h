// Runs the RAM routine files on the simulated chip as the debugger will:
// the file loaded into RAM at RAMFORPROG through bus writes, the parameter
// block and data written there, the PC set to the entry, the chip run
// until the routine stops (bgnd) or a cycle limit.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sim/sim_chip.h"
#include "sim/sim_run.h"

class RoutineRunner {
public:
    RoutineRunner(SimChip& chip, uint16_t ram) : chip_(chip), ram_(ram) { context_.bus = &chip; }

    // Loads "<name>" from the program directory; false when it is missing
    // or refused.
    bool load(const std::string& name);
    // The two marker bytes read back at the offset.
    bool has_marker(uint16_t offset, char letter) { return byte(offset) == 0 && byte(offset + 1) == letter; }

    uint8_t byte(uint16_t offset) { return chip_.read8(static_cast<uint16_t>(ram_ + offset)); }
    uint16_t word(uint16_t offset) { return chip_.read16(static_cast<uint16_t>(ram_ + offset)); }
    void set_byte(uint16_t offset, uint8_t value) { chip_.write8(static_cast<uint16_t>(ram_ + offset), value); }
    void set_word(uint16_t offset, uint16_t value) { chip_.write16(static_cast<uint16_t>(ram_ + offset), value); }
    void set_bytes(uint16_t offset, std::span<const uint8_t> bytes);

    // Runs from the entry; the stack operand RAMFORPROG + 0x37E is written
    // at `stack_operand` first when it is not 0.
    RunResult run(uint16_t entry, uint16_t stack_operand = 0, uint64_t cycle_limit = 200'000'000);
    SimContext& context() { return context_; }
    uint16_t ram() const { return ram_; }

private:
    SimChip& chip_;
    uint16_t ram_;
    SimContext context_;
};

// The flash array index of a paged address (page 0 outside the window:
// the fixed pages).
size_t flash_index_of(const SimChip& chip, uint32_t paged);

// Random bytes of a fixed seed.
std::vector<uint8_t> random_bytes(size_t count, unsigned seed);
