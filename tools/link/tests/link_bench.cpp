// Links a generated program of 1,000 objects with vbind and reports the time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/asm/testing/object_builder.h"

namespace fs = std::filesystem;

namespace {

// The objects and link.lkf go into a new temporary directory, whose name mkdtemp writes into
// templ. The caller has to remove it.
std::string make_program(int objects) {
    std::string templ = (fs::temp_directory_path() / "vtlinkbenchXXXXXX").string();
    if (!::mkdtemp(templ.data())) std::abort();
    std::string commands = "+seg .text -b0x4000 -n text\n+seg .data -b0x1000\n";
    for (int i = 0; i < objects; ++i) {
        std::string me = "fun" + std::to_string(i);
        // The remainder closes the ring: with 1000 objects fun999 refers to fun0, so each
        // reference finds a definition.
        std::string next = "fun" + std::to_string((i + 1) % objects);
        // Symbols are numbered from 1 with the sections first, so relocations to 4, 2 and 5 mean
        // the next function, .data and helper.
        std::string d = "object\n"
                        "section .text code hilo data 16 00 00 cc 00 00 16 00 00 3d\n"
                        "reloc 1 15 4 ext 0\nreloc 1 1 4\nreloc 4 1 2\nreloc 7 1 5\n"
                        "section .data hilo data 01 02 03 04\n"
                        "xdef " + me + " 0 1\nxref " + next + "\nxref helper\n"
                        "debug call 0 1 \"4,0," + me + "\"\n"
                        "debug call 0 1 \"" + me + ":" + next + "\"\n"
                        "debug line 0 1 \"m" + std::to_string(i) + ".c:1\"\n";
        write_test_file(templ + "/m" + std::to_string(i) + ".o", make_object_bytes(d));
        commands += "m" + std::to_string(i) + ".o\n";
    }
    write_test_file(templ + "/helper.o", make_object_bytes("object\nsection .text code hilo data 3d\nxdef helper 0 1\n"));
    commands += "helper.o\n";
    std::ofstream(templ + "/link.lkf") << commands;
    return templ;
}

// The files are made before the loop, so the measured time holds only the shell and the vbind
// process. The directory is removed after the last run.
void LinkThousandObjects(benchmark::State& state) {
    std::string dir = make_program(1000);
    std::string cmd = "cd " + dir + " && " + std::string(VT_BIN_DIR) + "/vbind -o out.h12 -m out.map link.lkf";
    for (auto _ : state) {
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("link failed");
    }
    fs::remove_all(dir);
}

// A fixed count keeps the benchmark library from choosing its own number of these long runs.
BENCHMARK(LinkThousandObjects)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
