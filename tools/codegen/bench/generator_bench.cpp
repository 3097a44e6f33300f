// Generation time of vgm12 for expressions thousands of operators long:
// a sum of N array elements and an alternating long chain, one term per
// source line. The time should grow with N, not with its square.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string work_dir() {
    std::string dir = std::string(VT_BUILD_DIR) + "/vgm12_bench";
    std::filesystem::create_directories(dir);
    return dir;
}

// Writes the source of N terms and parses it once; returns the unit's path.
std::string parsed_unit(int terms) {
    std::string dir = work_dir(), base = dir + "/sum" + std::to_string(terms);
    std::ofstream src(base + ".c");
    src << "int a[16];\nint f(void) { return 0\n";
    for (int i = 0; i < terms; ++i) src << "+ a[" << i % 16 << "]\n";
    src << "; }\nlong g(long x) { return x\n";
    for (int i = 0; i < terms; ++i) src << (i % 2 ? "^ x\n" : "+ (x + 1)\n");
    src << "; }\n";
    src.close();
    std::string cmd = std::string(VT_BIN_DIR) + "/vpm12 -o " + base + ".ic " + base + ".c > /dev/null 2>&1";
    return std::system(cmd.c_str()) == 0 ? base + ".ic" : std::string();
}

void BM_LongChains(benchmark::State& state) {
    int terms = static_cast<int>(state.range(0));
    std::string unit = parsed_unit(terms);
    if (unit.empty()) {
        state.SkipWithError("vpm12 failed");
        return;
    }
    std::string cmd = std::string(VT_BIN_DIR) + "/vgm12 -o " + work_dir() + "/out.s " + unit + " > /dev/null 2>&1";
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("vgm12 failed");
    state.SetComplexityN(terms);
}
BENCHMARK(BM_LongChains)->Arg(2000)->Arg(8000)->Arg(32000)->Complexity()->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
