// Cycles of one call of the long division and remainder helpers on the
// simulated HCS12 (and the HCS12X), for the operands each row states: a
// small assembly program loads the dividend and the divisor's address (the
// memory forms: the dividend in memory, the divisor in X:D) and calls the
// helper, and the same program without the jsr is the baseline; the
// difference (the jsr, the helper and its rts) is the counter "cycles".
// runtime/README.md's routine table quotes them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/e2e/e2e_run.h"

namespace {

struct Call {
    const char* name;     // the benchmark's name: helper and operands
    const char* routine;  // c_ldiv ...; the c_lg forms take the dividend in memory
    uint32_t dividend, divisor;
};

const Call kCalls[] = {
    {"c_ludv/1000000_7", "c_ludv", 1000000, 7},
    {"c_ldiv/1000000_7", "c_ldiv", 1000000, 7},
    {"c_ldiv/-1000000_7", "c_ldiv", uint32_t(-1000000), 7},
    {"c_lmod/-1000000_7", "c_lmod", uint32_t(-1000000), 7},
    {"c_lumd/1000000_7", "c_lumd", 1000000, 7},
    {"c_ludv/100_7", "c_ludv", 100, 7},
    {"c_ludv/0xffffffff_0xffff", "c_ludv", 0xffffffff, 0xffff},
    {"c_ludv/1000000000_12345678", "c_ludv", 1000000000, 12345678},
    {"c_ldiv/-1000000000_12345678", "c_ldiv", uint32_t(-1000000000), 12345678},
    {"c_ludv/0xffffffff_0x10001", "c_ludv", 0xffffffff, 0x10001},
    {"c_ludv/0xffffffff_0x80000001", "c_ludv", 0xffffffff, 0x80000001},
    {"c_ludv/5_100000", "c_ludv", 5, 100000},
    {"c_lgdiv/1000000_7", "c_lgdiv", 1000000, 7},
    {"c_lgumd/1000000000_12345678", "c_lgumd", 1000000000, 12345678},
};

std::string word(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "$%04x", unsigned(v & 0xffff));
    return b;
}

// The program around a call: the register forms take the dividend in X:D
// and the divisor at (0,y); the memory forms the dividend at (0,y) and the
// divisor in X:D. Both programs link every helper.
std::string program(const Call& c, bool with_call) {
    bool memory = std::string(c.routine).rfind("c_lg", 0) == 0;
    uint32_t in_memory = memory ? c.dividend : c.divisor, in_registers = memory ? c.divisor : c.dividend;
    std::string s = "\txdef\t_main\n\txref\tc_ldiv,c_ludv,c_lmod,c_lumd,c_lgdiv,c_lgudv,c_lgmod,c_lgumd\n"
                    "\tswitch\t.text\n_main:\n";
    s += "\tmovw\t#" + word(in_memory >> 16) + ",opd\n\tmovw\t#" + word(in_memory) + ",opd+2\n";
    s += "\tldy\t#opd\n\tldx\t#" + word(in_registers >> 16) + "\n\tldd\t#" + word(in_registers) + "\n";
    if (with_call) s += "\tjsr\t" + std::string(c.routine) + "\n";
    return s + "\tclra\n\tclrb\n\trts\n\tswitch\t.data\n"
               "\tdc.w\tc_ldiv,c_ludv,c_lmod,c_lumd,c_lgdiv,c_lgudv,c_lgmod,c_lgumd\n"
               "\tswitch\t.bss\nopd:\tds.b\t4\n\tend\n";
}

void BM_Call(benchmark::State& state, const Call* c) {
    const int type = int(state.range(0));
    const std::string dir = std::string(VT_BUILD_DIR) + "/ldiv_bench/" + std::to_string(type);
    long cycles = -1;
    std::string error;
    for (auto _ : state)
        cycles = e2e::call_cycles(e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR), dir, program(*c, true),
                                  program(*c, false), type, "", &error);
    if (cycles < 0) {
        state.SkipWithError(error.c_str());
        return;
    }
    state.counters["cycles"] = double(cycles);
    state.SetLabel(std::to_string(cycles) + " cycles");
}

int register_calls() {
    for (const Call& c : kCalls)
        benchmark::RegisterBenchmark(c.name, BM_Call, &c)
            ->ArgName("type")
            ->Arg(2)
            ->Arg(3)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    return 0;
}
const int registered = register_calls();

}  // namespace

BENCHMARK_MAIN();
