// Assembly speed: a generated source of 200,000 lines assembled by vam12, and
// the same program in the other assembler's syntax by m68hc11-as, in lines per
// second. Run by hand: bench/vtasm_bench.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/process.h"

namespace {

constexpr int kLines = 200000;

// Four-line groups: an immediate load, a store, a branch back, data bytes.
std::string generate(bool gnu_syntax) {
    std::string s = gnu_syntax ? "\t.globl\t_start\n_start:\n" : "\txdef\t_start\n_start:\n";
    char buf[128];
    for (int i = 0; i < kLines / 4; ++i) {
        std::snprintf(buf, sizeof buf, "L%d:\tldaa\t#%d\n", i, i % 200);
        s += buf;
        std::snprintf(buf, sizeof buf, gnu_syntax ? "\tstaa\t0x%04x\n" : "\tstaa\t$%04x\n", 0x1000 + i % 1000);
        s += buf;
        std::snprintf(buf, sizeof buf, "\tbne\tL%d\n", i);
        s += buf;
        std::snprintf(buf, sizeof buf, gnu_syntax ? "\t.byte\t%d,%d\n" : "\tdc.b\t%d,%d\n", i % 100, i % 50);
        s += buf;
    }
    return s;
}

std::vector<std::string> scratch_files;

void remove_scratch_files() {
    for (const std::string& f : scratch_files) std::remove(f.c_str());
}

std::string write_source(const char* name, bool gnu_syntax) {
    std::string path = "/tmp/" + std::to_string(getpid()) + "_" + name;
    std::ofstream(path) << generate(gnu_syntax);
    if (scratch_files.empty()) std::atexit(remove_scratch_files);
    scratch_files.push_back(path);
    scratch_files.push_back(path + ".o");
    return path;
}

void run_timed(benchmark::State& state, const std::vector<std::string>& argv) {
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        int status = run_process(argv);
        auto end = std::chrono::steady_clock::now();
        if (status != 0) {
            state.SkipWithError("assembler failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["lines_per_second"] =
        benchmark::Counter(double(kLines) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_vam12(benchmark::State& state) {
    static const std::string source = write_source("bench_vam12.s", false);
    run_timed(state, {std::string(VT_BIN_DIR) + "/vam12", "-o", source + ".o", source});
}

void BM_m68hc11_as(benchmark::State& state) {
    static const std::string source = write_source("bench_gnu.s", true);
    run_timed(state, {"/usr/bin/m68hc11-as", "-m68hc12", "-o", source + ".o", source});
}

BENCHMARK(BM_vam12)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_m68hc11_as)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
