// Time to optimise one large function block, by the number of its units:
// a block of compare-and-branch code with branches to labels anywhere in it
// (one unit: a label, a load, a compare, a branch and a store), a block in
// the shape of a compiled function (one unit: a statement of one of four
// kinds, as the code generator writes them), a block of straight-line
// stores of constants (where each load's walks for a later or an earlier
// use of its value cross the whole block: they pass it a group of lines at
// a time), a block of calls as the code generator writes them, and a block
// of switch statements through jump tables (once the load of the switched
// value moves back before the label at the end of the previous switch,
// rule M4 at each such label walks back over the bounds checks of every
// switch before it; the walk takes the verdict of the walk from the
// previous switch's bounds check instead of going on). These grow
// linearly: the reassignment walks pass the groups with no reload of the
// value's text into a register that could take it over and no indirect
// form it could have, L0's walk back for the other half of D and L1's for
// an earlier load of an immediate pass the groups that leave the register
// alone. The counted stores to array elements, structure members, stack
// locals, longs and a volatile grow nearly linearly (more work per line;
// each walk passes at most two levels of groups to the end of a block of
// fewer than 262,144 lines). The block of arithmetic on many stack locals
// grows linearly too, though it takes a pass of the engine for each statement: no statement's
// result is ever read, as the frame is given back at the end, so the stores
// die from the last one backwards, one statement a pass. A pass tries again
// only the lines whose rules looked where the block changed, and passes
// the others by in runs of 64 lines (a step for each run, which grows with
// the square of the length, but slowly). The large block's branches lead
// anywhere in it: what the rules tried on a line looked at is kept as a few
// stretches of positions, so a pass with few changes passes most lines by
// even so, and a pass that enables a group tries again only the rules that
// asked for it; its instructions grow about 10 times for 10 times the size
// from 10,000 units on, its time faster, as every jump lands in memory the
// caches no longer hold.
//
// Given --write-blocks=DIR alone, the program writes each block at a few
// sizes into DIR instead (tools/optim/tests/same_output.sh compares the
// optimiser's output on them between two builds).
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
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
// label and no call, and no index register written.
std::string straight_stores(int statements) {
    std::string text = "; a\n; b\n; c\n_f:\nFL:\n";
    for (int i = 0; i < statements; ++i)
        text += "\tldd\t#" + std::to_string(i % 97) + "\n\tstd\t_g" + std::to_string(i % 4) + "\n";
    return text + "\tnod\n\tnof\n\trts\nFL:\n";
}

// s.m0 = 0; *p1 = 1; s.m2 = 2; ...: constants stored to a structure's
// members through Y (each ldy #_s after the first goes) and through
// pointers (std [_p1]); each constant load's walks look for a reload or an
// indirect use of its value over the rest of the block.
std::string member_and_pointer_stores(int statements) {
    std::string text = "; a\n; b\n; c\n_f:\nFL:\n";
    for (int i = 0; i < statements; ++i) {
        const std::string n = std::to_string(i % 97), k = std::to_string(i % 8);
        if (i % 2) text += "\tldd\t#" + n + "\n\tstd\t[_p" + k + "]\n";
        else text += "\tldd\t#" + n + "\n\tldy\t#_s\n\tstd\t" + std::to_string(2 * (i % 8)) + ",y\n";
    }
    return text + "\tnod\n\tnof\n\trts\nFL:\n";
}

// g[i % 16] = i, s.m[i % 16] = i, l[i % 16] = i (stack locals), lg[i % 16]
// = i (longs) and v = i % 16 (a volatile) for i = 0, 1, 2, ...: the counted
// stores as the code generator writes them. The constants' loads become
// chains of increments; each load's walks (back for a half of D or for an
// earlier load of its value, forward for a reload of it) pass the block a
// group of lines at a time.
struct CountedStore {
    const char* name;
    const char* prologue;
    std::string (*statement)(int i);
    const char* epilogue;
};

const CountedStore kCountedStores[] = {
    {"array_elements", "",
     [](int i) { return "\tldd\t#" + std::to_string(i) + "\n\tstd\t_g+" + std::to_string(2 * (i % 16)) + "\n"; },
     ""},
    {"structure_members", "",
     [](int i) {
         return "\tldd\t#" + std::to_string(i) + "\n\tldy\t#_s\n\tstd\t" + std::to_string(2 * (i % 16)) + ",y\n";
     },
     ""},
    {"stack_locals", "\tleas\t-32,s\nOFST:\tset\t32\n",
     [](int i) { return "\tldd\t#" + std::to_string(i) + "\n\tstd\tOFST-" + std::to_string(2 * (i % 16) + 2) + ",s\n"; },
     "\ttfr\ts,d\n\taddd\t#-2+OFST\n\tjsr\t_h\n\tleas\t32,s\n"},
    {"longs", "",
     [](int i) {
         const std::string g = "_lg" + std::to_string(i % 16);
         return "\tldd\t#" + std::to_string(i) + "\n\tstd\t" + g + "+2\n\tldd\t#0\n\tstd\t" + g + "\n";
     },
     ""},
    {"volatile", "", [](int i) { return "\tldd\t#" + std::to_string(i % 16) + "\n\tstd\t_v\nVL:\n"; }, ""},
};

std::string counted_stores(const CountedStore& shape, int statements) {
    std::string text = std::string("; a\n; b\n; c\n_f:\nFL:\n") + shape.prologue;
    for (int i = 0; i < statements; ++i) text += shape.statement(i);
    return text + shape.epilogue + "\tnod\n\trts\nFL:\n";
}

// r0 = h0(5, g[0]); r1 = h1(6, g[1]); ...: a call per statement, its
// arguments pushed and its result stored.
std::string calls(int statements) {
    std::string text = "; a\n; b\n; c\n_f:\nFL:\n";
    for (int i = 0; i < statements; ++i)
        text += "\tldd\t#" + std::to_string(i % 97) + "\n\tpshd\n\tldd\t_g+" + std::to_string(2 * (i % 8)) +
                "\n\tjsr\t_h" + std::to_string(i % 5) + "\n\tleas\t2,s\n\tstd\t_r" + std::to_string(i % 3) + "\n";
    return text + "\tnod\n\trts\nFL:\n";
}

// c = 2 * a + b over 64 stack locals: every operand on the stack.
std::string stack_locals(int statements) {
    constexpr int kLocals = 64;
    auto local = [](int k) { return "OFST-" + std::to_string(2 * k + 2) + ",s"; };
    std::string text = "; a\n; b\n; c\n_f:\nFL:\n\tleas\t-128,s\nOFST:\tset\t128\n";
    for (int i = 0; i < statements; ++i)
        text += "\tldd\t" + local(i * 7 % kLocals) + "\n\tlsld\n\taddd\t" + local((i * 13 + 1) % kLocals) +
                "\n\tstd\t" + local((i * 5 + 2) % kLocals) + "\n";
    return text + "\tnod\n\tleas\t128,s\n\trts\nFL:\n";
}

// switch (v) { case 0: r = k; break; ... case 3: r = k + 3; break; } per
// statement: a bounds check, a jump through a table of four labels.
std::string switches(int statements) {
    std::string text = "; a\n; b\n; c\n_f:\nFL:\n";
    for (int i = 0; i < statements; ++i) {
        const std::string end = "E" + std::to_string(i);
        auto label = [&](int j) { return "L" + std::to_string(i) + "_" + std::to_string(j); };
        text += "\tldab\t_v\n\tclra\n\tcmpb\t#4\n\tbhs\t" + end + "\n\tlsld\n\tjmp\t[d,pc]\n";
        for (int j = 0; j < 4; ++j) text += "\tdc.w\t" + label(j) + "\n";
        for (int j = 0; j < 4; ++j)
            text += label(j) + ":\n\tldd\t#" + std::to_string((i + j) % 97) + "\n\tstd\t_r\n\tbra\t" + end + "\n";
        text += end + ":\n";
    }
    return text + "\tnod\n\trts\nFL:\n";
}

void BM_OptimizeLargeBlock(benchmark::State& state) {
    const std::string text = large_block(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(optimize_text(text, {}));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OptimizeLargeBlock)->Arg(1000)->Arg(3000)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_OptimizeCompiledFunction(benchmark::State& state) {
    const std::string text = compiled_function(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(optimize_text(text, {}));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OptimizeCompiledFunction)->Arg(1000)->Arg(3000)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_OptimizeStraightStores(benchmark::State& state) {
    const std::string text = straight_stores(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(optimize_text(text, {}));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OptimizeStraightStores)->Arg(1000)->Arg(3000)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_OptimizeMemberAndPointerStores(benchmark::State& state) {
    const std::string text = member_and_pointer_stores(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(optimize_text(text, {}));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OptimizeMemberAndPointerStores)->Arg(1000)->Arg(3000)->Arg(10000)->Arg(30000)
    ->Unit(benchmark::kMillisecond)->Complexity();

void BM_OptimizeCalls(benchmark::State& state) {
    const std::string text = calls(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(optimize_text(text, {}));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OptimizeCalls)->Arg(1000)->Arg(3000)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_OptimizeStackLocals(benchmark::State& state) {
    const std::string text = stack_locals(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(optimize_text(text, {}));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OptimizeStackLocals)->Arg(300)->Arg(1000)->Arg(3000)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_OptimizeSwitches(benchmark::State& state) {
    const std::string text = switches(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(optimize_text(text, {}));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OptimizeSwitches)->Arg(300)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_OptimizeCountedStores(benchmark::State& state, const CountedStore* shape) {
    const std::string text = counted_stores(*shape, int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(optimize_text(text, {}));
    state.SetComplexityN(state.range(0));
}
BENCHMARK_CAPTURE(BM_OptimizeCountedStores, array_elements, &kCountedStores[0])
    ->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK_CAPTURE(BM_OptimizeCountedStores, structure_members, &kCountedStores[1])
    ->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK_CAPTURE(BM_OptimizeCountedStores, stack_locals, &kCountedStores[2])
    ->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK_CAPTURE(BM_OptimizeCountedStores, longs, &kCountedStores[3])
    ->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK_CAPTURE(BM_OptimizeCountedStores, volatile, &kCountedStores[4])
    ->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

// Writes each shape's block at a few sizes into `dir` (shape-units.s), so
// that the optimiser's output on them can be compared between two builds.
int write_blocks(const std::string& dir) {
    const struct {
        const char* name;
        std::string (*make)(int);
    } shapes[] = {{"large_block", large_block},       {"compiled_function", compiled_function},
                  {"straight_stores", straight_stores}, {"member_and_pointer_stores", member_and_pointer_stores},
                  {"calls", calls},
                  {"stack_locals", stack_locals},     {"switches", switches}};
    for (const auto& shape : shapes)
        for (int units : {30, 300, 1000}) {
            std::ofstream out(dir + "/" + shape.name + "-" + std::to_string(units) + ".s");
            out << shape.make(units);
            if (!out) return 1;
        }
    for (const CountedStore& shape : kCountedStores)
        for (int units : {30, 300, 1000}) {
            std::ofstream out(dir + "/counted_" + shape.name + "-" + std::to_string(units) + ".s");
            out << counted_stores(shape, units);
            if (!out) return 1;
        }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* kWrite = "--write-blocks=";
    if (argc == 2 && std::strncmp(argv[1], kWrite, std::strlen(kWrite)) == 0)
        return write_blocks(argv[1] + std::strlen(kWrite));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
