// Time to optimise one large function block of compare-and-branch code.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "tools/optim/optimizer.h"

namespace {

std::string large_block(int labels) {
    std::mt19937 random(3);
    std::string text = "; a\n; b\n; c\n_f:\nFL:\n";
    for (int i = 0; i < labels; ++i) {
        const std::string target = "L" + std::to_string(random() % unsigned(labels));
        text += "L" + std::to_string(i) + ":\n\tldaa\t_v" + std::to_string(i % 17) + "\n\tcmpa\t#" +
                std::to_string(i % 9) + "\n\tjbne\t" + target + "\n\tstaa\t_w\n";
        if (i % 5 == 0) text += "\tjbr\tL" + std::to_string(random() % unsigned(labels)) + "\n";
    }
    return text + "\tnod\n\trts\nFL:\n";
}

void BM_OptimizeLargeBlock(benchmark::State& state) {
    const std::string text = large_block(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(optimize_text(text, {}));
}
BENCHMARK(BM_OptimizeLargeBlock)->Arg(300)->Arg(3000);

}  // namespace

BENCHMARK_MAIN();
