// Simulated bus cycles per second on a compute-bound program: a loop of
// 16-bit loads, additions, shifts, stores with indexed accesses and branches.
#include <benchmark/benchmark.h>

#include <vector>

#include "sim/sim_chip.h"
#include "sim/sim_run.h"

namespace {

void load(SimChip& chip, uint16_t address, const std::vector<uint8_t>& bytes)
{
    for (uint8_t b : bytes)
        chip.load_logical(address++, b);
}

void BM_SimulatedCycles(benchmark::State& state)
{
    SimChip chip;
    load(chip, 0xC000, {
        0xCF, 0x3F, 0x00,  // c000 lds #0x3f00
        0xCE, 0x20, 0x00,  // c003 outer: ldx #0x2000
        0xCD, 0x00, 0x40,  // c006 ldy #64
        0xEC, 0x00,        // c009 inner: ldd 0,x
        0xC3, 0x12, 0x35,  // c00b addd #0x1235
        0x6C, 0x31,        // c00e std 2,x+
        0x59,              // c010 lsld
        0xA8, 0x01,        // c011 eora 1,x
        0x04, 0x36, 0xF3,  // c013 dbne y,inner
        0x20, 0xEB,        // c016 bra outer
    });
    load(chip, 0xFFFE, {0xC0, 0x00});
    SimContext context;
    RunOptions options;
    uint64_t total = 0;
    for (auto _ : state) {
        options.cycle_limit = 10'000'000;
        RunResult result = run_from_reset(chip, context, options);
        total += result.cycles;
        benchmark::DoNotOptimize(result);
    }
    state.counters["cycles_per_second"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_SimulatedCycles)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
