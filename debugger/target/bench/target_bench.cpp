// The target layer over the pod library (libbdmpod.so, bound by name) and
// the simulated USB pod, in real time: the single-step rate, and a go to a
// breakpoint after a loop of a thousand turns in the instruction-step and
// background-opcode execution modes (the run is polled every DELAY
// milliseconds, as the debugger polls a chip).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/events.h"
#include "debugger/kernel/kernel.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/kernel/testing/headless_services.h"
#include "debugger/target/connection.h"
#include "debugger/target/line_assembler.h"
#include "debugger/target/run_control.h"
#include "debugger/target/target_layer.h"
#include "debugger/target/target_options.h"
#include "platform/dynlib.h"
#include "tests/support/scratch_dir.h"

namespace {

// The loop in RAM: X counts a thousand turns down, then the branch back to
// the start, where the breakpoint stops the run.
constexpr uint32_t LOOP = 0x2000;
constexpr uint32_t AFTER_LOOP = 0x2006;
const char* const PROGRAM[] = {"ldx #1000", "dbne x,0x2003", "bra 0x2000"};

class Session {
public:
    Session()
    {
        dir.write("KIVDEBUG.INI",
                  "[TARGET]\nCHIP=DP256\nEXECMODE=BGNDSTEP\n[OPTIONS]\nERASEFLASHONLOAD=NO\n"
                  "ERASEEEPROMONLOAD=NO\nRESETONCONNECT=NO\nRESETONLOAD=NO\n");
        ::setenv("KIVDEBUG_HOME", dir.path().c_str(), 1);
        ::setenv("VT_SIMPOD", "pods=1;chip=hcs12", 1);
        set_library_directory(std::string(VT_BIN_DIR));
        set_target_services(&bridge);
        SetKernelServices({&layer, &frame, &views, &extensions});
        ResetKernel();
        ResetTargetLayer();
        ready = OpenTargetConnection() != 0;
        uint32_t at = LOOP;
        for (const char* line : PROGRAM)
            at += static_cast<uint32_t>(AssembleInstruction(at, line));
        ready = ready && at == AFTER_LOOP + 2;
        // The kernel's breakpoint after the loop, as the `break` command makes it.
        char stop[32];
        std::snprintf(stop, sizeof stop, "break @0x%x", AFTER_LOOP);
        RunCommandLine(stop, 1);
        ready = ready && Events().size() == 1;
    }
    ~Session()
    {
        CloseTargetConnection();
        ResetTargetLayer();
        ResetKernel();
        SetKernelServices({});
        set_target_services(nullptr);
        set_library_directory(std::nullopt);
    }
    void start_at_loop()
    {
        layer.SetProgramCounter(LOOP);
        RefreshRegisters();
    }

    test_support::ScratchDir dir{"vt-target-bench"};
    PodTargetLayer layer;
    HeadlessFrame frame;
    HeadlessViews views;
    HeadlessExtensions extensions;
    KernelTargetServices bridge;
    bool ready = false;
};

void BM_SingleStep(benchmark::State& state)
{
    Session s;
    if (!s.ready) {
        state.SkipWithError("the session could not be set up (pod, program or breakpoint)");
        return;
    }
    s.start_at_loop();
    for (auto _ : state)
        benchmark::DoNotOptimize(StepOneInstruction());
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("steps");
}
BENCHMARK(BM_SingleStep)->Unit(benchmark::kMicrosecond);

void BM_GoToBreakpoint(benchmark::State& state)
{
    Session s;
    if (!s.ready) {
        state.SkipWithError("the session could not be set up (pod, program or breakpoint)");
        return;
    }
    Options().execMode = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        s.start_at_loop();
        Target().InsertEventBreakpoints(1);
        state.ResumeTiming();
        if (SelectExecMode(1) != AFTER_LOOP) {
            state.SkipWithError("the run did not stop at the breakpoint");
            break;
        }
    }
    state.SetLabel(state.range(0) == EXEC_ISTEP ? "instruction steps" : "planted background opcode");
}
BENCHMARK(BM_GoToBreakpoint)->Arg(EXEC_ISTEP)->Arg(EXEC_BGNDSTEP)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
