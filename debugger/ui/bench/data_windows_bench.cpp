// A data window of 4 KB and the register window refreshed after each of
// 1,000 instruction steps of a C program built by the kit, in the chip's
// RAM behind the simulated USB pod. Reports the host time and the pod
// library calls (each one a round trip to the pod) per step; the window
// reads only the rows it shows, in blocks of the read-ahead copy.
//
//   vtui_data_windows_bench        (needs the kit's tools in the build's bin)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/kernel.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/services.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/target/connection.h"
#include "debugger/target/flash_routine_runner.h"
#include "debugger/target/pod_library.h"
#include "debugger/target/target_layer.h"
#include "debugger/ui/model/frame_services.h"
#include "debugger/ui/model/memory_windows.h"
#include "debugger/ui/model/register_window.h"
#include "platform/dynlib.h"
#include "tests/support/scratch_dir.h"

namespace {

// The library's own entry points, filled by CountingLibrary::Load. Counted::call reads them on
// each call, so nothing may go through a counted entry before Load has succeeded.
PodLibraryTable real;
// Runs on for the life of the process and is not reset; the benchmark takes the difference of two
// readings.
uint64_t pod_calls = 0;

// One static function per table entry. The member pointer is a template argument because a plain C
// function pointer has no room for context: the entry to forward to has to be fixed in the
// function's own type. The specialization takes the signature apart so that call has the same
// parameters and result as the entry it replaces.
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

// Stands between the target layer and the real pod library. Load keeps the true entry points in
// `real`, and Symbol hands out the counting functions in their place, so the layer runs unchanged
// while its calls are counted.
class CountingLibrary : public PodLibraryModule {
public:
    bool Load() override
    {
        handle_ = load_library("BDMPOD.DLL");
        if (handle_ == nullptr)
            return false;
// The cast takes its type from the declared function, so a table member whose type differs from
// the declaration fails to compile.
#define TAKE(name) real.name = reinterpret_cast<decltype(&::name)>(library_symbol(handle_, #name));
        POD_LIBRARY_ENTRIES(TAKE)
#undef TAKE
        return true;
    }
    void* Symbol(const char* name) override
    {
        // A std::string makes the comparisons below compare the text; two const char pointers
        // would compare addresses.
        const std::string n = name;
// Expands to one test per listed entry. A name outside the list falls through to the library's own
// symbol and is not counted.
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

void BM_StepsWithDataWindows(benchmark::State& state)
{
    test_support::ScratchDir dir{"vt-data-windows-bench"};
    const std::string bin = VT_BIN_DIR, source = VT_SOURCE_DIR;
    // The steps are joined with &&, so a failed copy, compile or link gives a nonzero status and
    // ends the benchmark before any debugger state is touched. Tool output goes to "log" in the
    // scratch directory.
    const std::string command = "cd \"" + dir.path().string() + "\" && cp \"" + source +
                                "/debugger/target/tests/transcripts/src/calls.c\" \"" + source +
                                "/debugger/target/tests/transcripts/ram.lkf\" . && \"" + bin +
                                "/vtm12\" +hcs12 +debug -i\"" + source + "/runtime/include\" calls.c > log 2>&1 && \"" +
                                bin + "/vbind\" -o calls.h12 ram.lkf calls.o >> log 2>&1";
    if (std::system(command.c_str()) != 0) {
        state.SkipWithError("the program could not be built");
        return;
    }
    dir.write("KIVDEBUG.INI", "[TARGET]\nCHIP=DP256\nEXECMODE=BGNDSTEP\n[OPTIONS]\nRESETONCONNECT=NO\nRESETONLOAD=NO\n");
    ::setenv("KIVDEBUG_HOME", dir.path().c_str(), 1);
    ::setenv("VT_SIMPOD", "pods=1;chip=hcs12", 1);
    set_library_directory(bin);
    SetFlashRoutineDirectory(bin);
    CountingLibrary library;
    PodTargetLayer layer;
    KernelTargetServices bridge;
    // The library, services and frame are put in place before the resets and the connection, which
    // may use them. All three objects are locals of this function, so the pointers handed out here
    // have to be taken back before it returns.
    SetPodLibraryModule(&library);
    set_target_services(&bridge);
    InstallFrameServices(&layer);
    ResetKernel();
    ResetTargetLayer();
    ResetMemoryWindows();
    ResetRegisterWindow();
    // Zero means no connection. This branch does not return, because the teardown below is needed
    // either way.
    if (OpenTargetConnection() == 0) {
        state.SkipWithError("no connection to the simulated pod");
    } else {
        RunCommandLine(("load " + dir.file("calls.h12")).c_str(), 1);
        RunCommandLine("go main", 1);
        MemoryWindowState* w = OpenMemoryWindow(MEMORY_TYPE_DATA, 8, 1, 1, FORMAT_HEX, 0x1000, "data:0x1000", 0);
        MemoryWindowResized(*w, 400, 512 * w->lineHeight);  // 512 rows of 8 bytes
        Frame().windows.registerWindowShown = true;
        // Stepping is repeated inside one benchmark iteration, so building, loading and running to
        // main stay outside the measured time.
        const int steps = 1000;
        uint64_t calls = 0;
        double ms = 0;
        for (auto _ : state) {
            const uint64_t before = pod_calls;
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < steps; ++i)
                RunCommandLine("istep", 1);
            // Assigned, not added up: ms and calls describe the last iteration, which is enough
            // because the benchmark is registered with a single one.
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            calls = pod_calls - before;
        }
        state.counters["shown_bytes"] = static_cast<double>(w->lineCount) * 8;
        // The cast comes before the division, so fractions survive: 2,500 calls in 1,000 steps
        // report 2.5, not 2.
        state.counters["pod_round_trips_per_step"] = static_cast<double>(calls) / steps;
        state.counters["host_ms_per_step"] = ms / steps;
        CloseTargetConnection();
    }
    // Undoes the setup while `library`, `layer` and `bridge` still exist; the null pointers keep
    // later code from reaching them after the return.
    ResetMemoryWindows();
    ResetTargetLayer();
    ResetKernel();
    RemoveFrameServices();
    set_target_services(nullptr);
    SetPodLibraryModule(nullptr);
    set_library_directory(std::nullopt);
}
BENCHMARK(BM_StepsWithDataWindows)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
