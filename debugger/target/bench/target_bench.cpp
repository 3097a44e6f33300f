// The target layer over the pod library (libbdmpod.so, bound by name) and
// the simulated USB pod, in real time: the single-step rate, a go to a
// breakpoint after a loop of a thousand turns in the instruction-step and
// background-opcode execution modes (the run is polled every DELAY
// milliseconds, as the debugger polls a chip), and a 32 KB image loaded
// into a DP256's flash, erase included, over the simulated USB and
// parallel pods.
#include <benchmark/benchmark.h>

#include <chrono>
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
#include "debugger/target/flash_routine_runner.h"
#include "debugger/target/load_writes.h"
#include "debugger/target/memory_access.h"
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

// A DP256 behind the simulated USB pod (link 0) or parallel pod (link 1),
// loaded with the default options: the whole flash erased at the load's
// first write.
class LoadSession {
public:
    explicit LoadSession(int64_t link)
    {
        std::string settings = "[TARGET]\nCHIP=DP256\nEXECMODE=HDBKSTEP\n[OPTIONS]\nERASEEEPROMONLOAD=NO\n"
                               "RESETONCONNECT=NO\n";
        if (link == 1)
            settings += "[Options]\nKIVLINK=LPT\n";
        dir.write("KIVDEBUG.INI", settings);
        ::setenv("KIVDEBUG_HOME", dir.path().c_str(), 1);
        ::setenv("VT_SIMPOD", link == 1 ? "pods=0;parallel=1;chip=DP256" : "pods=1;chip=DP256", 1);
        set_library_directory(std::string(VT_BIN_DIR));
        SetFlashRoutineDirectory(VT_BIN_DIR);
        set_target_services(&bridge);
        SetKernelServices({&layer, &frame, &views, &extensions});
        ResetKernel();
        ResetTargetLayer();
        ready = OpenTargetConnection() != 0;
    }
    ~LoadSession()
    {
        CloseTargetConnection();
        ResetTargetLayer();
        ResetKernel();
        SetKernelServices({});
        set_target_services(nullptr);
        SetFlashRoutineDirectory("");
        set_library_directory(std::nullopt);
    }

    test_support::ScratchDir dir{"vt-target-bench"};
    PodTargetLayer layer;
    HeadlessFrame frame;
    HeadlessViews views;
    HeadlessExtensions extensions;
    KernelTargetServices bridge;
    bool ready = false;
};

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The image: the fixed page at 0x4000 and page 0x3C of the window, 16 KB
// each, in the loaders' runs of 512 bytes, and the flash configuration. The link's own limit beside it:
// 8 KB written into the chip's RAM. The counters: bytes per second of the
// programming, of the plain write, and their ratio.
void BM_FlashImage(benchmark::State& state)
{
    LoadSession s(state.range(0));
    if (!s.ready) {
        state.SkipWithError("no connection to the simulated pod");
        return;
    }
    std::vector<uint8_t> image(0x4000);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 7 + 3);
    const auto ram_start = std::chrono::steady_clock::now();
    if (WriteTargetMemory(std::span(image).first(0x2000), 0x1000) == 0) {
        state.SkipWithError("the RAM write failed");
        return;
    }
    const double ram_rate = 0x2000 / seconds_since(ram_start);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        BeginProgramLoad();
        bool ok = true;
        for (uint32_t base : {0x4000u, 0x3C8000u}) {
            SetNewBlockFlag();
            for (uint32_t at = 0; ok && at < image.size(); at += 512)
                ok = WriteLoadMemory(std::span(image).subspan(at, 512), base + at) != 0;
        }
        // The flash configuration bytes the kit links: the chip stays
        // unsecured for the next load.
        const uint8_t config[3] = {0xFF, 0xFF, 0xFE};
        SetNewBlockFlag();
        ok = ok && WriteLoadMemory(config, 0xFF0D) != 0;
        EndProgramLoad();
        seconds += seconds_since(start);
        if (!ok) {
            state.SkipWithError(("the load failed: " + s.frame.output).c_str());
            break;
        }
    }
    const double rate = static_cast<double>(state.iterations()) * 0x8000 / (seconds > 0 ? seconds : 1);
    state.SetBytesProcessed(state.iterations() * 0x8000);
    state.counters["program_bytes_per_second"] = rate;
    state.counters["ram_write_bytes_per_second"] = ram_rate;
    state.counters["ratio_to_link"] = rate / ram_rate;
    state.SetLabel(state.range(0) == 1 ? "parallel pod" : "usb pod");
}
BENCHMARK(BM_FlashImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
