// Compiling, linking and running one C program on the simulated chip, as
// the end-to-end suite and the benchmark both do it.
#pragma once

#include <string>
#include <vector>

namespace e2e {

// Where the built kit lives.
struct Kit {
    std::string bin;      // vtm12, vbind, vsim ...
    std::string lib;      // run-time libraries and link command files
    std::string include;  // the C library's headers
};

// Kit of this build tree (from the compile definitions of the test).
Kit build_kit(const std::string& bin_dir, const std::string& build_dir, const std::string& source_dir);

// Processor types the suite runs a program on.
struct ChipType {
    int number;                // 2 HCS12, 3 HCS12X
    const char* macro;         // driver option macro
    const char* link_file;     // link command file in the kit's lib
    const char* sim_option;    // extra vsim option
    const char* pic_library;   // run-time members for position-independent code
};
const ChipType* chip_type(int number);  // null for a type the suite does not run

struct BuildOptions {
    int type = 2;
    bool optimise = true;
    std::vector<std::string> parser_options;  // given to vpm12 through -p
    std::vector<std::string> driver_options;  // more vtm12 options (-gcr# links the position-independent library)
    long cycle_limit = 20000000;
    int time_limit = 0;  // seconds each program may run (0: no limit); a stage stopped by it has status 124
    std::string input;   // file the program's serial input comes from (vsim's standard input; none: empty)
    std::string link_file;  // link command file (empty: the chip's own in the kit's lib)
};

struct RunResult {
    std::string failed_stage;  // "", "compile", "link" or "run"
    std::string log;           // messages of the stage that failed
    int status = -1;           // vsim's exit status
    std::string out;           // the program's output (SCI0)
    long cycles = -1;          // cycles the run took
    long code_size = -1;       // bytes of code of the program's own module
};

// Compiles `source` into `work_dir` (which must exist), links it and runs it.
RunResult compile_link_run(const Kit& kit, const std::string& source, const std::string& work_dir,
                           const BuildOptions& options);

// The cycles of a call: `with` and `without` are two programs in assembly
// that differ only by the call; each is written to dir/call.s, built for
// processor type `type` and run (with `input` as its serial input when not
// empty). Their difference, or -1 and `error` when a build or run fails.
long call_cycles(const Kit& kit, const std::string& dir, const std::string& with, const std::string& without,
                 int type, const std::string& input, std::string* error);

// Compiles only (the object goes to work_dir); returns the driver's status.
int compile_only(const Kit& kit, const std::string& source, const std::string& work_dir, const BuildOptions& options,
                 std::string* log);

// A program of the end-to-end suite and the marks in its first comments:
//   /* targets: 3 */    processor types it runs on (default: 2 3)
//   /* status: 134 */   exit status it ends with (default: 0)
//   /* options: -gck */ more compiler driver options
struct Program {
    std::string name;  // base name
    std::vector<int> types{2, 3};
    int status = 0;
    std::vector<std::string> options;
    std::string input;  // NAME.input beside it, its serial input (empty: none)
};

// The programs ("*.c") of `folder`, sorted by name.
std::vector<Program> scan_programs(const std::string& folder);

// Shell helpers.
std::string quote(const std::string& s);
int shell(const std::string& command);
std::string read_file(const std::string& path);

}  // namespace e2e
