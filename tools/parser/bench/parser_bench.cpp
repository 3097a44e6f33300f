// Time of vpm12 and of the whole driver on generated C files of 100 to
// 10,000 functions. Each function reads globals, calls the function before
// it and updates a structure, so that every function looks names up among
// all those declared before it. "per_function" stays flat where the time
// grows linearly with the file; the growth benchmarks print the ratio of the
// processor time per function at 10,000 functions to that at 1,000 (1 is
// linear).
// VT_BIN_DIR in the environment names another directory of the programs.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <map>
#include <string>

#include "tests/e2e/e2e_run.h"
#include "tests/support/scratch_dir.h"

namespace {

// A unit of n functions with two globals each and a structure every ten. It
// stays within the 32767 label numbers of a unit: one loop every eight functions.
std::string generated_source(int n) {
    std::string text = "struct rec { int a; long b; char c[4]; };\n";
    for (int i = 0; i < n; ++i) {
        std::string k = std::to_string(i > 0 ? i - 1 : 0), is = std::to_string(i);
        std::string r = std::to_string(i / 10 * 10);
        text += "int g" + is + "; long h" + is + " = " + is + ";\n";
        if (i % 10 == 0) text += "struct rec r" + is + ";\n";
        text += "int f" + is + "(int x, unsigned char *p)\n{\n    int i = x, s = g" + is + ";\n    long t = h" +
                std::to_string(i / 2) + ";\n";
        if (i % 8 == 0)
            text += "    for (i = 0; i < x; i++) s += p[i] ^ g" + k + ";\n";
        else
            text += "    if (x > " + std::to_string(i % 7) + ") s -= g" + k + ";\n";
        text += "    s += p[i] ^ (int)(t >> 3) ^ g" + k + ";\n    r" + r + ".a += s;\n";
        if (i > 0) text += "    s += f" + k + "(x - 1, p);\n";
        text += "    return s + (int)t;\n}\n";
    }
    return text;
}

const test_support::ScratchDir& scratch() {
    static const test_support::ScratchDir dir("vpm12-bench");
    return dir;
}

// The source of n functions, written once.
std::string source_of(int n) {
    static std::map<int, std::string> written;
    auto it = written.find(n);
    if (it != written.end()) return it->second;
    std::string name = "f" + std::to_string(n) + ".c";
    scratch().write(name, generated_source(n));
    return written[n] = scratch().file(name);
}

// The programs timed: those of this build, or of the directory VT_BIN_DIR
// names (to time another build the same way).
const std::string kBin = std::getenv("VT_BIN_DIR") ? std::getenv("VT_BIN_DIR") : VT_BIN_DIR;

int run_vpm12(int n) {
    return e2e::shell(e2e::quote(kBin + "/vpm12") + " -o " + e2e::quote(scratch().file("out.vt1")) + " " +
                      e2e::quote(source_of(n)));
}

// The driver names the file it compiles: that line is dropped.
int run_vtm12(int n) {
    std::string dir = e2e::quote(scratch().path().string());
    return e2e::shell(e2e::quote(kBin + "/vtm12") + " +hcs12 -co" + dir + " -t" + dir + " " +
                      e2e::quote(source_of(n)) + " > /dev/null");
}

// Processor seconds (user and system) the finished child processes took.
double child_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// "per_function" is wall time, "cpu_per_function" the processor time of the
// programs run (steadier on a loaded machine).
template <int (*Run)(int)>
void BM_PerFunction(benchmark::State& state) {
    int n = int(state.range(0));
    source_of(n);
    double cpu = child_cpu_seconds();
    for (auto _ : state)
        if (Run(n) != 0) state.SkipWithError("the compile failed");
    cpu = child_cpu_seconds() - cpu;
    state.counters["per_function"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["cpu_per_function"] = cpu / (double(state.iterations()) * n);
}

// Processor seconds per function of one run over n functions.
template <int (*Run)(int)>
double seconds_per_function(int n) {
    double start = child_cpu_seconds();
    if (Run(n) != 0) return -1;
    return (child_cpu_seconds() - start) / n;
}

template <int (*Run)(int)>
void BM_Growth(benchmark::State& state) {
    source_of(1000);
    source_of(10000);
    double small = 0, large = 0;
    for (auto _ : state) {
        double a = seconds_per_function<Run>(1000), b = seconds_per_function<Run>(10000);
        if (a < 0 || b < 0) {
            state.SkipWithError("the compile failed");
            return;
        }
        small += a;
        large += b;
    }
    state.counters["growth"] = large / small;
}

BENCHMARK_TEMPLATE(BM_PerFunction, run_vpm12)->Name("Vpm12")->Arg(100)->Arg(1000)->Arg(3000)->Arg(10000)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Growth, run_vpm12)->Name("Vpm12Growth")->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(3);
BENCHMARK_TEMPLATE(BM_PerFunction, run_vtm12)->Name("Vtm12")->Arg(100)->Arg(1000)->Arg(3000)->Arg(10000)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Growth, run_vtm12)->Name("Vtm12Growth")->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
