// Time to optimise one large function block, by the number of its units:
// a block of compare-and-branch code with branches to labels anywhere in it
// (one unit: a label, a load, a compare, a branch and a store), and a block
// in the shape of a compiled function (one unit: a statement of one of four
// kinds, as the code generator writes them). Both should grow linearly.
// A third block of straight-line stores shows what still does not.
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

// void f(int a) { if (a == k) h = g[i]; while (k < n) k += h; g[i] = a + n; if (h > k) k = a; else h--; ... }
std::string compiled_function(int statements) {
    std::string text = "; a\n; b\n; c\n_f:\nFL:\n\tpshd\nOFST:\tset\t0\n";
    int label = 0;
    auto fresh = [&] { return "L" + std::to_string(++label); };
    for (int i = 0; i < statements; ++i) {
        const std::string n = std::to_string(i % 97), slot = "_g+" + std::to_string(2 * (i % 8));
        switch (i % 4) {
        case 0: {
            const std::string skip = fresh();
            text += "\tldd\tOFST+0,s\n\tcpd\t#" + n + "\n\tbne\t" + skip + "\n\tldd\t" + slot + "\n\tstd\t_h\n" + skip +
                    ":\n";
            break;
        }
        case 1: {
            const std::string body = fresh(), test = fresh();
            text += "\tbra\t" + test + "\n" + body + ":\n\tldd\t_k\n\taddd\t_h\n\tstd\t_k\n" + test +
                    ":\n\tldd\t_k\n\tcpd\t#" + n + "\n\tblt\t" + body + "\n";
            break;
        }
        case 2:
            text += "\tldy\tOFST+0,s\n\tleay\t" + n + ",y\n\tsty\t" + slot + "\n";
            break;
        default: {
            const std::string other = fresh(), join = fresh();
            text += "\tldd\t_h\n\tcpd\t_k\n\tble\t" + other + "\n\tldd\tOFST+0,s\n\tstd\t_k\n\tbra\t" + join + "\n" +
                    other + ":\n\tldy\t_h\n\tdey\n\tsty\t_h\n" + join + ":\n";
            break;
        }
        }
    }
    return text + "\tnod\n\tpuly\n\tnof\n\trts\nFL:\n";
}

// g0 = 0; g1 = 1; ... g3 = 96; ...: straight-line stores of constants, no
// label and no call, and no index register written. Each load's walk for a
// later use of its value runs to the end of the function: this one still
// grows with the square of its length.
std::string straight_stores(int statements) {
    std::string text = "; a\n; b\n; c\n_f:\nFL:\n";
    for (int i = 0; i < statements; ++i)
        text += "\tldd\t#" + std::to_string(i % 97) + "\n\tstd\t_g" + std::to_string(i % 4) + "\n";
    return text + "\tnod\n\tnof\n\trts\nFL:\n";
}

void BM_OptimizeLargeBlock(benchmark::State& state) {
    const std::string text = large_block(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(optimize_text(text, {}));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OptimizeLargeBlock)->Arg(300)->Arg(3000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_OptimizeCompiledFunction(benchmark::State& state) {
    const std::string text = compiled_function(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(optimize_text(text, {}));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OptimizeCompiledFunction)->Arg(300)->Arg(3000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_OptimizeStraightStores(benchmark::State& state) {
    const std::string text = straight_stores(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(optimize_text(text, {}));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OptimizeStraightStores)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace

BENCHMARK_MAIN();
