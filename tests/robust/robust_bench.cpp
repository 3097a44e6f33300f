// What hostile input costs next to ordinary input, in host time with the
// simulated pod's own timing (the host clock, as a pod on a cable takes):
//
// - a 64 KB raw image (the largest the chip's memory map takes) against 64 KB
//   of S-records into RAM and against kivcli's start alone, and a 1 MB raw
//   image, which is refused;
// - a start of kivdebug (offscreen) whose settings give the disassembly
//   window the places at the ends of the 32-bit range, against one with
//   ordinary places; each runs a command file that quits.
//
//   robust_bench        (needs kivcli, kivdebug and the pod library in the build's bin)
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

namespace {

const char* const kDisassemblyOpen = "[OPTIONS]\nTile=FREE\n[LayOut]\nDisassembly=YES\n";

// 64 KB of S-records of 32 bytes, over and over the chip's RAM (0x1000-0x3FFF):
// an ordinary load of as many bytes.
std::string ram_srecords()
{
    std::string text;
    char field[16];
    for (unsigned i = 0; i < 0x10000 / 32; ++i) {
        const unsigned at = 0x1000 + i * 32 % 0x3000;
        unsigned sum = 35 + (at >> 8) + (at & 0xFF);
        std::snprintf(field, sizeof field, "S123%04X", at);
        text += field;
        for (unsigned k = 0; k < 32; ++k) {
            const unsigned b = (i + k) & 0xFF;
            std::snprintf(field, sizeof field, "%02X", b);
            text += field;
            sum += b;
        }
        std::snprintf(field, sizeof field, "%02X\n", ~sum & 0xFF);
        text += field;
    }
    return text + "S9031000EC\n";
}

// Runs the program on the command file in the directory; seconds it took.
double timed_run(const test_support::ScratchDir& dir, const std::string& program, const std::string& commands)
{
    dir.write("bench.cmd", commands);
    test_support::ProgramRun r;
    r.argv = {std::string(VT_BIN_DIR) + "/" + program};
    if (program == "kivdebug")
        r.argv.push_back("-b");
    r.argv.insert(r.argv.end(), {"-i", "bench.cmd"});
    r.directory = dir.path().string();
    const auto start = std::chrono::steady_clock::now();
    test_support::run_program(r);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void environment(const test_support::ScratchDir& dir)
{
    ::chmod(dir.path().c_str(), 0700);
    ::setenv("KIVDEBUG_HOME", dir.file("home").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("VT_POD_DISCOVERY", "off", 1);
    ::unsetenv("VT_VIRTUAL_CLOCK");
}

// arg 0: no load (the start and the connection alone); 1: a raw image of
// 64 KB, the most the chip takes; 2: 64 KB of S-records into RAM; 3: a raw
// image of 1 MB, refused.
void BM_Load(benchmark::State& state)
{
    static const char* const labels[] = {"start alone", "64 KB raw image", "64 KB of S-records", "1 MB raw image"};
    test_support::ScratchDir dir("vt-robust-bench");
    environment(dir);
    std::string image(0x10000, '\0');
    image[0] = static_cast<char>(0xE0);  // no program kind starts so
    dir.write("image.bin", image);
    image.resize(1u << 20);
    dir.write("big.bin", image);
    dir.write("ram.s19", ram_srecords());
    const char* const loads[] = {"", "load image.bin\n", "load ram.s19\n", "load big.bin\n"};
    for (auto _ : state)
        state.SetIterationTime(timed_run(dir, "kivcli", std::string(loads[state.range(0)]) + "x 1\n"));
    state.SetLabel(labels[state.range(0)]);
}
BENCHMARK(BM_Load)->DenseRange(0, 3)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// arg 0: ordinary places; 1: the ends of the 32-bit range.
void BM_StartWithPlaces(benchmark::State& state)
{
    test_support::ScratchDir dir("vt-robust-bench");
    environment(dir);
    const std::string places = state.range(0) == 0
                                   ? "[DisaWindow]\nLeft=560\nTop=0\nRight=1010\nBottom=380\n"
                                   : "[DisaWindow]\nLeft=-2147483648\nTop=-2147483648\nRight=2147483647\n"
                                     "Bottom=2147483647\n";
    for (auto _ : state) {
        dir.write("home/KIVDEBUG.INI", kDisassemblyOpen + places);  // as the last start left it
        state.SetIterationTime(timed_run(dir, "kivdebug", "quit\n"));
    }
    state.SetLabel(state.range(0) == 0 ? "ordinary places" : "places at the 32-bit ends");
}
BENCHMARK(BM_StartWithPlaces)->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
