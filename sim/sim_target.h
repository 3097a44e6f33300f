// The simulated chip as a target of the debugger's processor layer: its
// registers and memory behind the target-services interface, so that the
// disassembler (and later the debugger kernel) can look at a running chip.
#pragma once

#include <vector>

#include "debugger/target/target_services.h"
#include "sim/sim_chip.h"

class ChipTarget : public TargetServices {
public:
    ChipTarget(SimChip& chip, SimContext& context) : chip_(chip), context_(context) {}

    uint32_t get_register(int code) override;
    void set_register(int code, uint32_t value) override;
    uint8_t read_byte(uint32_t address) override { return chip_.read_paged(address); }
    void write_byte(uint32_t address, uint8_t value) override { chip_.write_paged(address, value); }
    std::optional<TargetSymbol> find_symbol_by_address(uint32_t address) override;
    bool cpu12x_core() override { return context_.cpu12x; }

    // Symbols of the loaded program, sorted by value.
    const std::vector<TargetSymbol>* symbols = nullptr;

private:
    SimChip& chip_;
    SimContext& context_;
};
