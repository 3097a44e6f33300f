// Step, step over, finish and a go to a breakpoint over a short callee
// (square: one line) and a long one (longer: 300 calls of square) of a C
// program built by the kit, in the chip's RAM behind the simulated USB pod,
// in the background-opcode execution mode. Each row reports the host time
// and the pod library calls (each one a round trip to the pod) of one
// command; a step over a call costs the same few round trips whatever the
// callee's length.
//
// BM_RunControlMatrix: step, ostep, finish and go on a program of two files
// (src/runs.c, src/work.c: a loop, two recursions) in RAM (background
// opcodes) and linked by the kit's hcs12.lkf or hcs12x.lkf into the chip's
// flash (the breakpoint module: two comparators on the HCS12, four on the
// HCS12X), on an HCS12 and an HCS12X, with 0 to 3 user breakpoints that
// the stepped-over calls do not reach. A question of the layer ("Too Many
// Breakpoints", a go with three breakpoints in flash) is answered Yes
// (instruction steps) and counted.
//
//   vttargetlayer_run_bench        (needs the kit's tools in the build's bin)
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iterator>
#include <string>

#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/kernel.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/kernel/testing/headless_services.h"
#include "debugger/target/connection.h"
#include "debugger/target/flash_dispatch.h"
#include "debugger/target/flash_routine_runner.h"
#include "debugger/target/pod_library.h"
#include "debugger/target/target_host.h"
#include "debugger/target/target_layer.h"
#include "platform/dynlib.h"
#include "tests/support/scratch_dir.h"

namespace {

// The library's exports, each call counted.
PodLibraryTable real;
uint64_t pod_calls = 0;

template <typename F, F PodLibraryTable::*Member>
struct Counted;
template <typename R, typename... A, R (*PodLibraryTable::*Member)(A...)>
struct Counted<R (*)(A...), Member> {
    static R call(A... a)
    {
        ++pod_calls;
        return (real.*Member)(a...);
    }
};

class CountingLibrary : public PodLibraryModule {
public:
    bool Load() override
    {
        handle_ = load_library("BDMPOD.DLL");
        if (handle_ == nullptr)
            return false;
#define TAKE(name) real.name = reinterpret_cast<decltype(&::name)>(library_symbol(handle_, #name));
        POD_LIBRARY_ENTRIES(TAKE)
#undef TAKE
        return true;
    }
    void* Symbol(const char* name) override
    {
        const std::string n = name;
#define COUNT(entry)                                                                                     \
    if (n == #entry)                                                                                     \
        return reinterpret_cast<void*>(&Counted<decltype(&::entry), &PodLibraryTable::entry>::call);
        POD_LIBRARY_ENTRIES(COUNT)
#undef COUNT
        return library_symbol(handle_, name);
    }
    void Free() override
    {
        free_library(handle_);
        handle_ = nullptr;
    }

private:
    LibraryHandle handle_ = nullptr;
};

// The questions of the layer, answered Yes and counted.
class YesHost : public TargetHost {
public:
    bool AskYesNo(std::string_view) override
    {
        ++questions;
        return true;
    }
    uint64_t questions = 0;
};

// A DP256 (HCS12) behind the simulated pod, or a 9S12XX512 (HCS12X), with
// the programs built for it: runs.c and work.c in RAM (at 0x2000 on the
// HCS12X) as runs.h12, in flash as runsflash.h12; calls.c for the HCS12.
class Session {
public:
    explicit Session(bool hcs12x = false)
    {
        const std::string bin = VT_BIN_DIR, source = VT_SOURCE_DIR;
        const std::string src = source + "/debugger/target/tests/transcripts/src/";
        const std::string copy = "cd \"" + dir.path().string() + "\" && cp \"" + src + "calls.c\" \"" + src +
                                 "runs.c\" \"" + src + "work.c\" \"" + source +
                                 "/debugger/target/tests/transcripts/ram.lkf\" \"" + source +
                                 "/debugger/target/tests/transcripts/ram2000.lkf\" . && \"" + bin;
        const std::string x = copy + "/vtm12\" +s12x +debug -i\"" + source +
                              "/runtime/include\" runs.c work.c > log 2>&1 && \"" + bin +
                              "/vbind\" -o runs.h12 ram2000.lkf runs.o work.o >> log 2>&1 && \"" + bin +
                              "/vbind\" -o runsflash.h12 \"" + bin + "/../lib/hcs12x.lkf\" runs.o work.o >> log 2>&1";
        const std::string command = hcs12x ? x : copy +
                                    "/vtm12\" +hcs12 +debug -i\"" + source +
                                    "/runtime/include\" calls.c runs.c work.c > log 2>&1 && \"" + bin +
                                    "/vbind\" -o calls.h12 ram.lkf calls.o >> log 2>&1 && \"" + bin +
                                    "/vbind\" -o flash.h12 \"" + bin + "/../lib/hcs12.lkf\" calls.o >> log 2>&1 && \"" +
                                    bin + "/vbind\" -o runs.h12 ram.lkf runs.o work.o >> log 2>&1 && \"" + bin +
                                    "/vbind\" -o runsflash.h12 \"" + bin +
                                    "/../lib/hcs12.lkf\" runs.o work.o >> log 2>&1";
        if (std::system(command.c_str()) != 0)
            return;
        dir.write("KIVDEBUG.INI", std::string("[TARGET]\nCHIP=") + (hcs12x ? "9S12XX512" : "DP256") +
                                      "\nEXECMODE=BGNDSTEP\n[OPTIONS]\nERASEFLASHONLOAD=NO\n"
                                      "ERASEEEPROMONLOAD=NO\nRESETONCONNECT=NO\nRESETONLOAD=NO\n");
        ::setenv("KIVDEBUG_HOME", dir.path().c_str(), 1);
        ::setenv("VT_SIMPOD", hcs12x ? "pods=1;chip=hcs12x" : "pods=1;chip=hcs12", 1);
        set_library_directory(bin);
        SetFlashRoutineDirectory(bin);
        SetPodLibraryModule(&library);
        SetTargetHost(&host);
        set_target_services(&bridge);
        SetKernelServices({&layer, &frame, &views, &extensions});
        ResetKernel();
        ResetTargetLayer();
        ready = OpenTargetConnection() != 0;
    }
    ~Session()
    {
        CloseTargetConnection();
        ResetTargetLayer();
        ResetKernel();
        SetKernelServices({});
        set_target_services(nullptr);
        SetTargetHost(nullptr);
        SetPodLibraryModule(nullptr);
        set_library_directory(std::nullopt);
    }
    void run(const std::string& line) { RunCommandLine(line.c_str(), 1); }
    // Where the measured command starts: a failed set-up measures nothing.
    uint32_t pc() { return ReadPagedPC(); }

    test_support::ScratchDir dir{"vt-run-bench"};
    CountingLibrary library;
    YesHost host;
    PodTargetLayer layer;
    HeadlessFrame frame;
    HeadlessViews views;
    HeadlessExtensions extensions;
    KernelTargetServices bridge;
    bool ready = false;
};

struct Scenario {
    const char* name;
    const char* program;  // calls.h12 in RAM, flash.h12 in the chip's flash
    const char* setup;    // commands before the measured one, from a fresh load
    const char* measured;
    bool moduleHeld = false;  // the user holds the breakpoint module: data events by instruction steps
};

// Lines of calls.c: main calls square(3) on 54, longer(300) on 56.
const Scenario scenarios[] = {
    {"step over square (inactive)", "calls.h12", "deact square(); go main():54", "step"},
    {"step over longer (inactive)", "calls.h12", "deact longer(); go main():56", "step"},
    {"ostep over square", "calls.h12", "go main():54", "ostep"},
    {"ostep over longer", "calls.h12", "go main():56", "ostep"},
    {"finish from square", "calls.h12", "go square", "finish"},
    {"finish from longer's first line", "calls.h12", "go longer():28", "finish"},
    {"finish from longer's last line", "calls.h12", "go longer():31", "finish"},
    {"go to a breakpoint after square", "calls.h12", "go main():54; break main():55", "go"},
    {"go to a breakpoint after longer", "calls.h12", "go main():56; break main():57", "go"},
    {"ostep over square, flash", "flash.h12", "go main():54", "ostep"},
    {"ostep over longer, flash", "flash.h12", "go main():56", "ostep"},
    {"finish from longer's first line, flash", "flash.h12", "go longer():28", "finish"},
    // A data event after longer(300) (thousands of instructions): on the
    // breakpoint module, and by instruction steps.
    {"go to a data write after longer, module", "calls.h12", "go main():56; dbreak /t:w counter", "go"},
    {"go to a data write after longer, instruction steps", "calls.h12", "go main():56; dbreak /t:w counter", "go",
     true},
};

void BM_RunControl(benchmark::State& state)
{
    const Scenario& scenario = scenarios[state.range(0)];
    Session s;
    if (!s.ready) {
        state.SkipWithError("the session could not be set up (kit, pod or program)");
        return;
    }
    uint64_t calls = 0;
    uint32_t from = 0, to = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.run("del *");
        s.run("load " + s.dir.file(scenario.program));
        s.run(scenario.setup);
        from = s.pc();
        SetHardwareBreaksAllocatedToUser(scenario.moduleHeld);
        const uint64_t before = pod_calls;
        state.ResumeTiming();
        s.run(scenario.measured);
        calls = pod_calls - before;
        state.PauseTiming();
        SetHardwareBreaksAllocatedToUser(false);
        to = s.pc();
        state.ResumeTiming();
    }
    state.counters["pod_round_trips"] = static_cast<double>(calls);
    // The PC before and after the command: where it ran from and to.
    state.counters["from"] = from;
    state.counters["to"] = to;
    state.SetLabel(scenario.name);
}
BENCHMARK(BM_RunControl)->DenseRange(0, std::size(scenarios) - 1)->Unit(benchmark::kMillisecond);

// Lines of runs.c: main calls fill_table(8) on 12, fact(6) on 13, depth(4)
// on 14. The user breakpoints, the first k of them: none in fill_table or
// fact, so that a call of either stepped over needs one comparator, for
// its return.
const char* const user_breakpoints[] = {"runs.c:16", "work.c:25", "work.c:22"};

struct Command {
    const char* name;
    const char* setup;  // after the breakpoints
    const char* measured;
};
const Command commands[] = {
    {"step into fill_table(8)", "go main():12", "step"},
    {"ostep over fill_table(8)", "go main():12", "ostep"},
    {"ostep over fact(6)", "go main():13", "ostep"},
    {"finish from fill_table", "go work.c:9", "finish"},
    {"go from main():12 to the first breakpoint (none: the end)", "go main():12", "go"},
};

// Arguments: the command, the number of breakpoints, 0 RAM / 1 flash,
// 0 HCS12 / 1 HCS12X.
void BM_RunControlMatrix(benchmark::State& state)
{
    const Command& command = commands[state.range(0)];
    const int breakpoints = static_cast<int>(state.range(1));
    const bool flash = state.range(2) != 0;
    const bool hcs12x = state.range(3) != 0;
    Session s(hcs12x);
    if (!s.ready) {
        state.SkipWithError("the session could not be set up (kit, pod or program)");
        return;
    }
    uint64_t calls = 0, questions = 0;
    uint32_t from = 0, to = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.run("del *");
        s.run("load " + s.dir.file(flash ? "runsflash.h12" : "runs.h12"));
        for (int i = 0; i < breakpoints; ++i)
            s.run(std::string("break ") + user_breakpoints[i]);
        s.run(command.setup);
        from = s.pc();
        const uint64_t before = pod_calls, asked = s.host.questions;
        state.ResumeTiming();
        s.run(command.measured);
        calls = pod_calls - before;
        questions = s.host.questions - asked;
        state.PauseTiming();
        to = s.pc();
        state.ResumeTiming();
    }
    state.counters["pod_round_trips"] = static_cast<double>(calls);
    state.counters["questions"] = static_cast<double>(questions);
    state.counters["from"] = from;
    state.counters["to"] = to;
    state.SetLabel(std::string(command.name) + ", " + std::to_string(breakpoints) + " breakpoint(s), " +
                   (flash ? "flash" : "RAM") + (hcs12x ? ", HCS12X" : ", HCS12"));
}
BENCHMARK(BM_RunControlMatrix)
    ->ArgsProduct({benchmark::CreateDenseRange(0, std::size(commands) - 1, 1), {0, 1, 2, 3}, {0, 1}, {0, 1}})
    ->Iterations(3)  // each one loads the program first (flash: erased and programmed)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
