// Loading a program of 1,000 C functions compiled with debug information:
// the whole load into the fake target, and the load of its tables alone
// (/S). The program is generated and compiled once, before the first run.
#include <benchmark/benchmark.h>

#include <string>

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/kernel.h"
#include "debugger/kernel/testing/fake_target_layer.h"
#include "debugger/kernel/testing/headless_services.h"
#include "tests/e2e/e2e_run.h"
#include "tests/support/scratch_dir.h"

namespace {

constexpr int FUNCTIONS = 1000;

// Functions with an argument, a local and two lines each (small enough
// that a thousand of them fit the unpaged code), called from main through
// a table.
std::string generated_source()
{
    std::string c;
    for (int i = 0; i < FUNCTIONS; ++i) {
        std::string n = std::to_string(i);
        c += "int f" + n + "(int x)\n{\n    int k = x + " + n + ";\n    return k;\n}\n";
    }
    c += "int (*const table[])(int) = {\n";
    for (int i = 0; i < FUNCTIONS; ++i)
        c += "    f" + std::to_string(i) + ",\n";
    return c + "};\nint main(void)\n{\n    int i, r = 0;\n    for (i = 0; i < " + std::to_string(FUNCTIONS) +
           "; ++i)\n        r = table[i](r);\n    return r;\n}\n";
}

const std::string& program()
{
    static const std::string path = [] {
        std::string dir = test_support::process_scratch_directory("vt-load-bench");
        test_support::write_file(dir + "/many.c", generated_source());
        e2e::Kit kit = e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR);
        e2e::BuildOptions o;
        o.driver_options = {"+debug"};
        std::string log;
        if (e2e::compile_only(kit, dir + "/many.c", dir, o, &log) != 0)
            return std::string();
        std::string out = dir + "/many.h12";
        if (e2e::shell(e2e::quote(kit.bin + "/vbind") + " -o " + e2e::quote(out) + " " +
                       e2e::quote(kit.lib + "/hcs12.lkf") + " " + e2e::quote(dir + "/many.o") + " > /dev/null") != 0)
            return std::string();
        return out;
    }();
    return path;
}

void load(benchmark::State& state, const std::string& options)
{
    const std::string& path = program();
    if (path.empty()) {
        state.SkipWithError("the program did not build");
        return;
    }
    FakeTargetLayer target;
    HeadlessFrame frame;
    frame.settings.quiet = true;
    HeadlessViews views;
    HeadlessExtensions extensions;
    SetKernelServices({&target, &frame, &views, &extensions});
    ResetKernel();
    const std::string line = "load " + options + path;
    for (auto _ : state) {
        RunCommandLine(line.c_str(), 1);
        target.log.clear();
        frame.output.clear();
    }
    size_t functions = 0;
    for (SourceFileRecord* f = Tables().files; f != nullptr; f = f->next)
        for (FunctionRecord* fn = f->functions; fn != nullptr; fn = fn->next)
            ++functions;
    state.counters["functions"] = static_cast<double>(functions);
    ResetKernel();
    SetKernelServices({});
}

void BM_LoadThousandFunctions(benchmark::State& state) { load(state, ""); }
BENCHMARK(BM_LoadThousandFunctions)->Unit(benchmark::kMillisecond);

void BM_LoadThousandFunctionsTablesOnly(benchmark::State& state) { load(state, "/S "); }
BENCHMARK(BM_LoadThousandFunctionsTablesOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
