// Throughput of the kernel's hot text paths: the format engine, number
// parsing and the dispatch of a command line. (load_bench.cpp: loading.)
#include <benchmark/benchmark.h>

#include <cstring>

#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/format.h"
#include "debugger/kernel/kernel.h"
#include "debugger/kernel/testing/fake_target_layer.h"
#include "debugger/kernel/testing/headless_services.h"

// Times four kernel paths, each in a benchmark function of its own. The formatting and parsing
// cases call the kernel directly and hand their results to DoNotOptimize, so the work cannot be
// dropped as unused. The dispatch case needs a kernel with services, so it installs fakes before
// the reset and takes them out after the timed loop.
static void BM_FormatRegisterStyleLine(benchmark::State& state)
{
    char buffer[512];
    for (auto _ : state) {
        size_t n = FormatIntoBuffer(buffer, sizeof buffer - 1, "ccr:%p a:%+02hi b:%+02hi x:%+04hi y:%+04hi s:%+04hi pc:%+05hi",
                                    {"SX.I.Z..", 0x12, 0x34, 0x1234, 0x5678, 0x3FFE, 0x3C8123});
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_FormatRegisterStyleLine);

static void BM_FormatDouble(benchmark::State& state)
{
    char buffer[140];
    double v = 1234.5678;
    for (auto _ : state) {
        size_t n = FormatIntoBuffer(buffer, sizeof buffer, "%.10d %1.5f", {v, v});
        benchmark::DoNotOptimize(n);
        // The value moves a little each round, so the formatter does not see one constant input.
        v += 0.001;
    }
}
BENCHMARK(BM_FormatDouble);

static void BM_ParseLongNumber(benchmark::State& state)
{
    const char* texts[] = {"0x1F2e", "0b101101", "01777", "123456789", "  -42l"};
    for (auto _ : state)
        for (const char* t : texts) {
            int32_t v = 0;
            benchmark::DoNotOptimize(ParseLongNumber(t, std::strlen(t), v, 1));
            benchmark::DoNotOptimize(v);
        }
}
BENCHMARK(BM_ParseLongNumber);

static void BM_DispatchLoop(benchmark::State& state)
{
    FakeTargetLayer target;
    HeadlessFrame frame;
    HeadlessViews views;
    SetKernelServices({&target, &frame, &views, nullptr});
    ResetKernel();
    for (auto _ : state) {
        // Emptied each round, so that output gathered by the frame cannot grow with the number of
        // iterations.
        frame.output.clear();
        // One iteration runs the loop body 100 times and tests the condition 101 times; $b starts
        // at 0 again each round.
        RunCommandLine("eval $b = 0; while ($b < 100) { eval $b = $b + 1 }", 1);
    }
    // The services point at this function's locals, so they must be withdrawn before those are
    // destroyed.
    SetKernelServices({});
}
BENCHMARK(BM_DispatchLoop);

