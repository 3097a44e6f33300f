// Cycles of one call of each math function on the simulated HCS12 (and the
// HCS12X), in double precision and in single (the -f forms), for the
// arguments its name states: a small assembly program pushes the arguments
// and calls the function, and the same program without the jsr is the
// baseline; the difference (the jsr, the function and its rts) is the
// counter "cycles". runtime/README.md's math table quotes them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/e2e/e2e_run.h"

namespace {

// The second argument: none, a double, an int or a pointer (to res).
enum class Second { kNone, kReal, kInt, kPointer };

struct Call {
    const char* name;  // the function (the single form is _f<name>)
    double x;
    Second second;
    double y;  // the second real, or the int
};

const Call kCalls[] = {
    {"fabs", -1.5, Second::kNone, 0},     {"floor", -2.5, Second::kNone, 0},
    {"ceil", 2.5, Second::kNone, 0},      {"modf", 123.456, Second::kPointer, 0},
    {"frexp", 123.456, Second::kPointer, 0}, {"ldexp", 1.5, Second::kInt, 10},
    {"fmod", 100.7, Second::kReal, 3.1},  {"fmod", 1e10, Second::kReal, 3.1},
    {"sqrt", 2, Second::kNone, 0},
    {"exp", 1.5, Second::kNone, 0},       {"log", 10, Second::kNone, 0},
    {"log10", 2, Second::kNone, 0},       {"pow", 2.5, Second::kReal, 3.7},
    {"sin", 1, Second::kNone, 0},         {"sin", 0.5, Second::kNone, 0},
    {"sin", 1e22, Second::kNone, 0},      {"cos", 1, Second::kNone, 0},
    {"tan", 1, Second::kNone, 0},         {"atan", 0.7, Second::kNone, 0},
    {"atan2", 1, Second::kReal, 2},       {"asin", 0.5, Second::kNone, 0},
    {"acos", 0.5, Second::kNone, 0},      {"sinh", 1, Second::kNone, 0},
    {"sinh", 0.25, Second::kNone, 0},     {"cosh", 1, Second::kNone, 0},
    {"tanh", 1, Second::kNone, 0},        {"tanh", 0.25, Second::kNone, 0},
};

std::string words(double v, bool single) {
    char b[64];
    if (single) {
        float f = float(v);
        uint32_t u;
        std::memcpy(&u, &f, 4);
        std::snprintf(b, sizeof b, "$%04x,$%04x", u >> 16, u & 0xffff);
    } else {
        uint64_t u;
        std::memcpy(&u, &v, 8);
        std::snprintf(b, sizeof b, "$%04x,$%04x,$%04x,$%04x", unsigned(u >> 48), unsigned(u >> 32 & 0xffff),
                      unsigned(u >> 16 & 0xffff), unsigned(u & 0xffff));
    }
    return b;
}

// The program's setup (argument pushes), call and cleanup. Double: the
// arguments pushed last first, then the result's address; single: the first
// argument in X:D, the second pushed.
void parts(const Call& c, bool single, std::string& setup, std::string& call, std::string& after,
           std::string& symbol) {
    symbol = single ? std::string("__f") + c.name : std::string("_") + c.name;
    if (single && std::string(c.name) == "modf") symbol = "__fmodf";
    int pushed = 0;
    setup.clear();
    if (c.second == Second::kReal) {
        setup += single ? "\tmovw\targy+2,2,-s\n\tmovw\targy,2,-s\n"
                        : "\tmovw\targy+6,2,-s\n\tmovw\targy+4,2,-s\n\tmovw\targy+2,2,-s\n\tmovw\targy,2,-s\n";
        pushed += single ? 4 : 8;
    } else if (c.second == Second::kInt) {
        setup += "\tmovw\t#" + std::to_string(int(c.y)) + ",2,-s\n";
        pushed += 2;
    } else if (c.second == Second::kPointer) {
        setup += "\tmovw\t#res2,2,-s\n";
        pushed += 2;
    }
    if (single) {
        setup += "\tldx\targx\n\tldd\targx+2\n";
    } else {
        setup += "\tmovw\targx+6,2,-s\n\tmovw\targx+4,2,-s\n\tmovw\targx+2,2,-s\n\tmovw\targx,2,-s\n"
                 "\tmovw\t#res,2,-s\n";
        pushed += 10;
    }
    call = "\tjsr\t" + symbol + "\n";
    after = pushed ? "\tleas\t" + std::to_string(pushed) + ",s\n" : "";
}

// The program around a call's lines: the function's address in the data,
// so that the program and its baseline link the same members.
std::string program(const std::string& body, const std::string& symbol, const Call& c, bool single) {
    return "\txdef\t_main\n\txref\t" + symbol + "\n\tswitch\t.text\n_main:\n" + body +
           "\tclra\n\tclrb\n\trts\n\tswitch\t.data\n\tdc.w\t" + symbol + "\nargx:\tdc.w\t" + words(c.x, single) +
           "\nargy:\tdc.w\t" + words(c.y, single) + "\n\tswitch\t.bss\nres:\tds.b\t8\nres2:\tds.b\t8\n\tend\n";
}

void BM_Math(benchmark::State& state, const Call* c, bool single) {
    const int type = int(state.range(0));
    const std::string dir = std::string(VT_BUILD_DIR) + "/math_bench/" + std::to_string(type);
    std::string setup, call, after, symbol, error;
    parts(*c, single, setup, call, after, symbol);
    long cycles = -1;
    for (auto _ : state)
        cycles = e2e::call_cycles(e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR), dir,
                                  program(setup + call + after, symbol, *c, single),
                                  program(setup + after, symbol, *c, single), type, "", &error);
    if (cycles < 0) {
        state.SkipWithError(error.c_str());
        return;
    }
    state.counters["cycles"] = double(cycles);
    state.SetLabel(std::to_string(cycles) + " cycles");
}

std::vector<std::string> names;

int register_calls() {
    names.reserve(2 * (sizeof kCalls / sizeof kCalls[0]));
    for (bool single : {false, true})
        for (const Call& c : kCalls) {
            char arg[64];
            if (c.second == Second::kReal || c.second == Second::kInt)
                std::snprintf(arg, sizeof arg, "%g_%g", c.x, c.y);
            else
                std::snprintf(arg, sizeof arg, "%g", c.x);
            names.push_back(std::string(c.name) + (single ? "/single/" : "/double/") + arg);
            benchmark::RegisterBenchmark(names.back().c_str(), BM_Math, &c, single)
                ->ArgName("type")
                ->Arg(2)
                ->Arg(3)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
    return 0;
}
const int registered = register_calls();

}  // namespace

BENCHMARK_MAIN();
