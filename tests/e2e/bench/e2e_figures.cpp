// Code size and cycles of every end-to-end program and of the benchmark
// programs, per processor type, with the optimiser on: each program is
// compiled, linked and run with the kit of this build and, when another kit
// is named, with that one too; the figures of the two are set side by side.
//
//   e2e_figures [--before BIN LIB] [--jobs N] [--all] [--no-optimiser]
//
// BIN holds the other kit's programs (vtm12 and the passes beside it, vbind,
// vsim) and LIB its run-time library and link files. The output lists the
// programs whose figures differ (all of them with --all), the programs that
// grew, the ones that failed, those only the other kit failed (not
// compared), and the totals per type (with the optimiser off under
// --no-optimiser). The exit status is 1 when a program failed with this kit
// or grew in code size, else 0.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/e2e_run.h"

namespace {

namespace fs = std::filesystem;

struct Job {
    std::string name;
    std::string source;
    std::string expected;  // the expected output (none for a program without one)
    int type = 2;
    int status = 0;
    std::vector<std::string> options;
    std::string input;  // the serial input
};

struct Figures {
    bool ok = false;
    long code = 0;
    long cycles = 0;
    std::string problem;
};

std::vector<Job> all_jobs() {
    std::vector<Job> jobs;
    const std::string suite = std::string(VT_SOURCE_DIR) + "/tests/e2e";
    for (const std::string& folder : {suite + "/programs", suite + "/bench"})
        for (const e2e::Program& p : e2e::scan_programs(folder))
            for (int type : p.types) {
                Job j{p.name, folder + "/" + p.name + ".c", "", type, p.status, p.options, p.input};
                if (fs::exists(folder + "/" + p.name + ".expected"))
                    j.expected = e2e::read_file(folder + "/" + p.name + ".expected");
                jobs.push_back(j);
            }
    return jobs;
}

bool optimise = true;

Figures measure(const e2e::Kit& kit, const Job& job, const std::string& work) {
    fs::remove_all(work);
    fs::create_directories(work);
    e2e::BuildOptions options;
    options.type = job.type;
    options.optimise = optimise;
    options.driver_options = job.options;
    options.cycle_limit = 200000000;
    options.input = job.input;
    const e2e::RunResult r = e2e::compile_link_run(kit, job.source, work, options);
    Figures f;
    f.code = r.code_size;
    f.cycles = r.cycles;
    if (!r.failed_stage.empty())
        f.problem = r.failed_stage + " failed";
    else if (r.status != job.status)
        f.problem = "status " + std::to_string(r.status);
    else if (!job.expected.empty() && r.out != job.expected)
        f.problem = "output differs";
    f.ok = f.problem.empty();
    if (f.ok) fs::remove_all(work);
    return f;
}

// Runs every job with `kit`, `jobs` at a time.
std::vector<Figures> measure_all(const e2e::Kit& kit, const std::vector<Job>& list, const std::string& work,
                                 int jobs) {
    std::vector<Figures> out(list.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < jobs; ++t)
        threads.emplace_back([&] {
            for (size_t i; (i = next++) < list.size();)
                out[i] = measure(kit, list[i], work + "/" + list[i].name + "_t" + std::to_string(list[i].type));
        });
    for (std::thread& t : threads) t.join();
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::string before_bin, before_lib;
    int jobs = 4;
    bool all = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--before" && i + 2 < argc) {
            before_bin = argv[++i];
            before_lib = argv[++i];
        } else if (a == "--jobs" && i + 1 < argc) {
            jobs = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--all") {
            all = true;
        } else if (a == "--no-optimiser") {
            optimise = false;
        } else {
            std::fprintf(stderr, "usage: e2e_figures [--before BIN LIB] [--jobs N] [--all] [--no-optimiser]\n");
            return 2;
        }
    }
    const std::vector<Job> list = all_jobs();
    const std::string work = std::string(VT_BUILD_DIR) + "/e2e_figures";
    const e2e::Kit after_kit = e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR);
    const std::vector<Figures> after = measure_all(after_kit, list, work + "/after", jobs);
    std::vector<Figures> before;
    const bool compare = !before_bin.empty();
    if (compare) {
        e2e::Kit kit = after_kit;
        kit.bin = before_bin;
        kit.lib = before_lib;
        before = measure_all(kit, list, work + "/before", jobs);
    }

    struct Total {
        long code_before = 0, code_after = 0, cycles_before = 0, cycles_after = 0;
        int programs = 0, smaller = 0, faster = 0, slower = 0;
    };
    Total totals[4];
    int grown = 0, failed = 0, not_compared = 0;
    std::printf("%-32s %4s %8s %8s %11s %11s\n", "program", "type", "code", "(before)", "cycles", "(before)");
    for (size_t i = 0; i < list.size(); ++i) {
        const Job& j = list[i];
        const Figures& a = after[i];
        const Figures* b = compare ? &before[i] : nullptr;
        if (!a.ok) {
            ++failed;
            std::printf("%-32s %4d failed: %s%s\n", j.name.c_str(), j.type, a.problem.c_str(),
                        b && !b->ok ? (" (before: " + b->problem + ")").c_str() : "");
            continue;
        }
        if (b && !b->ok) {
            // A program only the other kit fails (one that shows a fault
            // mended since) has nothing to compare with.
            ++not_compared;
            std::printf("%-32s %4d not compared: before: %s\n", j.name.c_str(), j.type, b->problem.c_str());
            continue;
        }
        Total& t = totals[j.type & 3];
        ++t.programs;
        t.code_after += a.code;
        t.cycles_after += a.cycles;
        if (b) {
            t.code_before += b->code;
            t.cycles_before += b->cycles;
            t.smaller += a.code < b->code;
            t.faster += a.cycles < b->cycles;
            t.slower += a.cycles > b->cycles;
        }
        const bool differs = b && (a.code != b->code || a.cycles != b->cycles);
        if (b && a.code > b->code) ++grown;
        if (all || differs)
            std::printf("%-32s %4d %8ld %8ld %11ld %11ld%s%s\n", j.name.c_str(), j.type, a.code,
                        b ? b->code : a.code, a.cycles, b ? b->cycles : a.cycles,
                        b && a.code > b->code ? "  grew" : "", b && a.cycles > b->cycles ? "  slower" : "");
    }
    for (int type : {2, 3}) {
        const Total& t = totals[type];
        if (!t.programs) continue;
        if (compare)
            std::printf("type %d: %d programs, code %ld -> %ld bytes (%d smaller), cycles %ld -> %ld (%d faster, %d "
                        "slower)\n",
                        type, t.programs, t.code_before, t.code_after, t.smaller, t.cycles_before, t.cycles_after,
                        t.faster, t.slower);
        else
            std::printf("type %d: %d programs, code %ld bytes, cycles %ld\n", type, t.programs, t.code_after,
                        t.cycles_after);
    }
    if (compare) std::printf("%d grew in code size\n", grown);
    if (failed) std::printf("%d failed\n", failed);
    if (not_compared) std::printf("%d not compared (failed before)\n", not_compared);
    return failed || grown ? 1 : 0;
}
