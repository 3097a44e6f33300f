// Simulated bus cycles per second on one core (the goal is at least 300
// million): a compute-bound loop of 16-bit loads, additions, shifts, stores
// with indexed accesses and branches, and a mix like compiled code (a
// CRC-16 over a buffer with a counter in the stack frame, then a call with
// a frame, stack-relative moves, loads and stores), on either chip.
#include <benchmark/benchmark.h>

#include <map>
#include <vector>

#include "sim/sim_chip.h"
#include "sim/sim_run.h"

namespace {

using Program = std::map<uint16_t, std::vector<uint8_t>>;

const Program kArithmeticLoop = {
    {0xC000, {0xCF, 0x3F, 0x00}},  // lds #0x3f00
    {0xC003, {0xCE, 0x20, 0x00}},  // outer: ldx #0x2000
    {0xC006, {0xCD, 0x00, 0x40}},  // ldy #64
    {0xC009, {0xEC, 0x00}},        // inner: ldd 0,x
    {0xC00B, {0xC3, 0x12, 0x35}},  // addd #0x1235
    {0xC00E, {0x6C, 0x31}},        // std 2,x+
    {0xC010, {0x59}},              // lsld
    {0xC011, {0xA8, 0x01}},        // eora 1,x
    {0xC013, {0x04, 0x36, 0xF3}},  // dbne y,inner
    {0xC016, {0x20, 0xEB}},        // bra outer
};

const Program kCompiledCodeMix = {
    {0xC000, {0xCF, 0x3F, 0x00}},              // lds #0x3f00
    {0xC003, {0xCE, 0x20, 0x00}},              // outer: ldx #0x2000
    {0xC006, {0xCD, 0x02, 0x00}},              // ldy #512
    {0xC009, {0xCC, 0xFF, 0xFF}},              // ldd #0xffff
    {0xC00C, {0xE8, 0x30}},                    // byte: eorb 1,x+
    {0xC00E, {0x18, 0x08, 0x80, 0x08}},        // movb #8,0,s
    {0xC012, {0x49}},                          // bit: lsrd
    {0xC013, {0x24, 0x04}},                    // bcc skip
    {0xC015, {0x88, 0xA0}},                    // eora #0xa0
    {0xC017, {0xC8, 0x01}},                    // eorb #0x01
    {0xC019, {0x63, 0x80}},                    // skip: dec 0,s
    {0xC01B, {0x26, 0xF5}},                    // bne bit
    {0xC01D, {0x03}},                          // dey
    {0xC01E, {0x26, 0xEC}},                    // bne byte
    {0xC020, {0x6C, 0x82}},                    // std 2,s
    {0xC022, {0x16, 0xC0, 0x30}},              // jsr sub
    {0xC025, {0x20, 0xDC}},                    // bra outer
    {0xC030, {0x3B}},                          // sub: pshd
    {0xC031, {0x1B, 0x9C}},                    // leas -4,s
    {0xC033, {0x18, 0x02, 0x86, 0x80}},        // movw 6,s,0,s
    {0xC037, {0xEC, 0x80}},                    // ldd 0,s
    {0xC039, {0xC3, 0x00, 0x01}},              // addd #1
    {0xC03C, {0x6C, 0x82}},                    // std 2,s
    {0xC03E, {0x1B, 0x86}},                    // leas 6,s
    {0xC040, {0x3D}},                          // rts
};

// Runs the program from reset for 10 million cycles per iteration.
void run(benchmark::State& state, const Program& program)
{
    SimChip chip(state.range(0) ? ChipVariant::HCS12X : ChipVariant::HCS12);
    for (const auto& [address, bytes] : program)
        for (size_t i = 0; i < bytes.size(); ++i)
            chip.load_logical(static_cast<uint16_t>(address + i), bytes[i]);
    chip.load_logical(0xFFFE, 0xC0);
    chip.load_logical(0xFFFF, 0x00);
    SimContext context;
    RunOptions options;
    options.cycle_limit = 10'000'000;
    uint64_t total = 0;
    for (auto _ : state) {
        RunResult result = run_from_reset(chip, context, options);
        total += result.cycles;
        benchmark::DoNotOptimize(result);
    }
    state.counters["cycles_per_second"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}

void BM_SimulatedCycles(benchmark::State& state) { run(state, kArithmeticLoop); }
void BM_CompiledCodeMix(benchmark::State& state) { run(state, kCompiledCodeMix); }

}  // namespace

BENCHMARK(BM_SimulatedCycles)->Arg(0)->Arg(1)->ArgName("hcs12x")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompiledCodeMix)->Arg(0)->Arg(1)->ArgName("hcs12x")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
