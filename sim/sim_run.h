// Running the simulated chip from reset to bgnd or a cycle limit.
#pragma once

#include <cstdint>
#include <cstdio>

#include <vector>

#include "debugger/target/target_services.h"
#include "sim/sim_chip.h"

enum class RunEnd {
    Background,  // bgnd: the program's status is in register B
    CycleLimit,
    Stopped,     // stop with the S bit clear
    Waiting,     // wai with no interrupt source to wake it
    NoReset,     // the reset vector is erased
    Breakpoint,  // the breakpoint module stopped the CPU before an instruction
};

struct RunOptions {
    uint64_t cycle_limit = 0;      // 0: none
    bool hcs12_cycles = true;      // count by the HCS12 column (else HC12)
    std::FILE* trace = nullptr;    // one line per instruction when set
    const std::vector<TargetSymbol>* symbols = nullptr;  // names in the trace
    long start = -1;               // start address instead of the reset vector
};

struct RunResult {
    RunEnd end = RunEnd::Background;
    uint64_t cycles = 0;
    uint64_t instructions = 0;
    int status = 0;  // register B at bgnd
};

// Runs one instruction as the chip does: the breakpoint module looks at
// its address first. A match in a background mode stops before the
// instruction (c.stop = Background, the PC at the instruction; returns 0),
// in an SWI mode the SWI vector is taken instead of running it. Otherwise
// returns what sim_step returns.
int chip_step(SimChip& chip, SimContext& context);

// Starts at the reset vector with the registers as after reset and runs.
RunResult run_from_reset(SimChip& chip, SimContext& context, const RunOptions& options);
// Runs from the current state.
RunResult run_chip(SimChip& chip, SimContext& context, const RunOptions& options);
