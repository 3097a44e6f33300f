// Block transfers against the simulated USB pod: bytes per second of the
// link's virtual time (the simulated pod's USB round trips and BDM line
// time) and of host time (Google Benchmark's bytes_per_second).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bdmpod/core/bdmpod.h"
#include "bdmpod/core/host.h"
#include "bdmpod/core/library.h"
#include "platform/clock.h"
#include "platform/usbkit.h"
#include "sim/pod/usb_pod.h"

namespace {

struct Bench {
    Bench()
    {
        set_clock(&clock);
        usbkit_use_host_usb(false);
        bdmpod::LibraryAttach(false);
        bdmpod::SetLibraryFileName("/nonexistent/libbdmpod.so");
        rack = std::make_unique<SimPodRack>();
        rack->add_usb_pod(PodPersonality{}, FlatMemory{});
        ok = open_port(3, 1) && force_background_mode();
    }
    ~Bench()
    {
        bdmpod::LibraryDetach();
        rack.reset();
        set_clock(nullptr);
    }
    VirtualClock clock{0, 0};
    std::unique_ptr<SimPodRack> rack;
    bool ok = false;
};

void report(benchmark::State& state, int64_t bytes, int64_t virtual_micros)
{
    state.SetBytesProcessed(bytes);
    state.counters["virtual_bytes_per_second"] =
        virtual_micros > 0 ? static_cast<double>(bytes) * 1e6 / static_cast<double>(virtual_micros) : 0.0;
}

void BM_BlockRead(benchmark::State& state)
{
    Bench bench;
    if (!bench.ok) {
        state.SkipWithError("no connection to the simulated pod");
        return;
    }
    const auto n = static_cast<int32_t>(state.range(0));
    std::vector<uint8_t> buffer(static_cast<size_t>(n));
    int64_t start = bench.clock.peek();
    for (auto _ : state) {
        get_data_byte_block(0x1000, n, buffer.data());
        benchmark::DoNotOptimize(buffer.data());
    }
    if (check_cable_error())
        state.SkipWithError("the link failed");
    report(state, int64_t{n} * state.iterations(), bench.clock.peek() - start);
}

void BM_BlockWrite(benchmark::State& state)
{
    Bench bench;
    if (!bench.ok) {
        state.SkipWithError("no connection to the simulated pod");
        return;
    }
    const auto n = static_cast<int32_t>(state.range(0));
    std::vector<uint8_t> buffer(static_cast<size_t>(n), 0x5A);
    int64_t start = bench.clock.peek();
    for (auto _ : state)
        put_data_byte_block(0x1000, n, buffer.data());
    if (check_cable_error())
        state.SkipWithError("the link failed");
    report(state, int64_t{n} * state.iterations(), bench.clock.peek() - start);
}

void BM_WordRead(benchmark::State& state)
{
    Bench bench;
    if (!bench.ok) {
        state.SkipWithError("no connection to the simulated pod");
        return;
    }
    int64_t start = bench.clock.peek();
    for (auto _ : state)
        benchmark::DoNotOptimize(read_data_word(0x1000));
    report(state, 2 * state.iterations(), bench.clock.peek() - start);
}

}  // namespace

BENCHMARK(BM_BlockRead)->Arg(528)->Arg(4096)->Arg(0xA000);
BENCHMARK(BM_BlockWrite)->Arg(1040)->Arg(4096)->Arg(0xA000);
BENCHMARK(BM_WordRead);
BENCHMARK_MAIN();
