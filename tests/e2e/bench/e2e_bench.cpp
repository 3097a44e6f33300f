// Compile time of vtm12 beside `gcc -O0 -c` of the same source on the host,
// and the code size and cycles of that program on the simulated HCS12.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "tests/e2e/e2e_run.h"

namespace {

const std::string kSource = std::string(VT_SOURCE_DIR) + "/tests/e2e/bench/compute.c";
// What compute.c prints (the results worked out with 16-bit int arithmetic).
const char* const kExpectedOutput = "primes 303 crc 70c2 trace 13776\n";

std::string work_dir(const char* name) {
    std::string dir = std::string(VT_BUILD_DIR) + "/e2e_bench/" + name;
    std::filesystem::create_directories(dir);
    return dir;
}

e2e::Kit kit() { return e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR); }

void BM_Vtm12Compile(benchmark::State& state) {
    std::string dir = work_dir("vtm12");
    e2e::BuildOptions options;
    options.optimise = state.range(0) != 0;
    for (auto _ : state)
        if (e2e::compile_only(kit(), kSource, dir, options, nullptr) != 0) state.SkipWithError("vtm12 failed");
}
BENCHMARK(BM_Vtm12Compile)->Arg(1)->Arg(0)->ArgName("optimiser")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HostGccO0Compile(benchmark::State& state) {
    std::string dir = work_dir("gcc");
    std::string cmd = "gcc -O0 -c -I" + e2e::quote(kit().include) + " -o " + e2e::quote(dir + "/compute.o") + " " +
                      e2e::quote(kSource) + " > /dev/null 2>&1";
    for (auto _ : state)
        if (e2e::shell(cmd) != 0) state.SkipWithError("gcc failed");
}
BENCHMARK(BM_HostGccO0Compile)->Unit(benchmark::kMillisecond)->UseRealTime();

// One compile, link and run per iteration; code size and cycles as counters.
void BM_RunOnChip(benchmark::State& state) {
    std::string dir = work_dir("run");
    e2e::BuildOptions options;
    options.type = int(state.range(0));
    options.optimise = state.range(1) != 0;
    options.cycle_limit = 200000000;
    e2e::RunResult r;
    for (auto _ : state) {
        r = e2e::compile_link_run(kit(), kSource, dir, options);
        if (!r.failed_stage.empty() || r.status != 0 || r.out != kExpectedOutput) {
            state.SkipWithError(("failed: " + r.failed_stage + " " + r.log + r.out).c_str());
            return;
        }
    }
    state.counters["code_bytes"] = double(r.code_size);
    state.counters["cycles"] = double(r.cycles);
    state.SetLabel(r.out.substr(0, r.out.find('\n')));
}
BENCHMARK(BM_RunOnChip)->Args({2, 1})->Args({2, 0})->Args({3, 1})->ArgNames({"type", "optimiser"})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
