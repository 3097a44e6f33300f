// The random-program differential test: programs of the csmith generator,
// each compiled six ways (HCS12 and HCS12X; optimiser on, off, and on with
// the parser's optional passes off), run on the simulated chips, and
// compared by the checksum they print; optionally also built by avr-gcc and
// run in simavr, an independent compiler whose int is 16 bits too.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/e2e_run.h"
#include "tools/parser/logical_lines.h"

namespace difftest {

// Where the tools and files are, and how programs are made and run.
struct Config {
    e2e::Kit kit;
    std::string include_dir;     // csmith.h
    std::string avr_platform;    // the reference's start-up (UART set-up)
    std::string work_dir;        // one directory per program below it
    std::vector<std::string> csmith_options;  // size limits and the like, after the fixed ones
    long cycle_limit = 50000000;
    int time_limit = 120;        // seconds any one tool may run
    int reference_time_limit = 20;  // seconds a reference run may take
    bool reference = false;      // also build and run with avr-gcc in simavr
    bool wide = false;           // bit-fields and packed structures too, larger functions
    bool triage = true;          // look for the cause of a failure (reruns builds)
    bool keep = false;           // keep the directories of clean programs
};

// ---- one build of the kit --------------------------------------------------

struct BuildSpec {
    const char* name;  // "hcs12 on" ...
    int type;          // processor type: 2 HCS12, 3 HCS12X
    bool optimise;
    bool passes_off;   // parser's optional passes off (-ns -nc -s)
};
inline constexpr size_t kBuildCount = 6;
extern const std::array<BuildSpec, kBuildCount> kBuilds;
extern const std::vector<std::string> kPassesOffOptions;

struct BuildOutcome {
    enum Kind { Ran, Timeout, TooBig, CompileError, LinkError, RunError };
    Kind kind = RunError;
    int status = -1;        // exit status of the run
    std::string checksum;   // what the program printed after "checksum = "
    std::string message;    // the first message of the stage that failed, without file and line
    long cycles = -1;
};

// The program's checksum from its output ("" when it printed none).
std::string checksum_of(std::string_view output);
// The first error message of a compile log, without the file name and position:
// "vpm12: const assignment", "vgm12: PANIC! ARG".
std::string first_error(std::string_view log);
// What a kit build's e2e result says.
BuildOutcome classify(const e2e::RunResult& result);

// Compiles, links and runs `source` in `dir` (made if missing).
BuildOutcome run_build(const Config& config, const std::string& source, const std::string& dir,
                       const BuildSpec& build, const std::vector<std::string>& driver_options = {},
                       long cycle_limit = 0);

// ---- the verdict -------------------------------------------------------------

struct Verdict {
    enum Kind { Clean, Skipped, Failed };
    Kind kind = Clean;
    std::string signature;  // skip reason or failure kind, the same for failures of one cause
    std::string detail;     // the builds and their values
};

// Judges the six outcomes of one program (timeouts already retried).
Verdict judge(const std::array<BuildOutcome, kBuildCount>& outcomes);

// The optimiser rules whose switching off (vtm12 -o-dXN...) the cause of a
// failure is looked for with.
std::vector<std::string> optimiser_rule_ids();

// True when a line of assembly text has a conditional branch's mnemonic
// where no instruction starts: "sex bne\tstd", "ldd\t#-19446bne", "jsr\t_bne".
bool has_spliced_branch(std::string_view assembly);

// Looks for the cause of a checksum disagreement by making builds again with
// parts of the kit switched off, and adds it to the verdict's signature; a
// program whose stack overflows is skipped instead.
void triage(const Config& config, const std::string& source, const std::string& dir,
            const std::array<BuildOutcome, kBuildCount>& outcomes, Verdict& verdict);

// Failure signatures tolerated by the CI run until their faults are mended:
// "signature-prefix<TAB>reason" lines of known_faults.txt.
struct KnownFault {
    std::string signature;
    std::string reason;
};
std::vector<KnownFault> parse_known_faults(std::string_view text);
const KnownFault* find_known_fault(const std::vector<KnownFault>& known, std::string_view signature);

// ---- generating a program ----------------------------------------------------

std::vector<std::string> default_csmith_options();
// The size options of the wider programs (--wide).
std::vector<std::string> wide_csmith_options();
// csmith writes bit-fields of up to 32 bits on signed and unsigned, which
// C allows only where int has 32 bits: those wider than 16 are given the
// long of the same signedness. Answers how many were changed.
int widen_bit_fields(std::string& source);
// Rewrites the definitions of csmith's functions whose parameters are not
// chars (their prototypes stay) with identifier lists and parameter
// declarations, as old-style C defines them. Answers how many were changed.
int old_style_definitions(std::string& source);
// Whether every line of `source`, with its line end, is within the bytes the
// parser takes in a logical line (kLogicalLineWarn, else "logical line too
// long"); csmith's larger expressions can pass it.
bool lines_fit_parser(std::string_view source);
// The csmith options that keep a program inside this C, for the seed.
std::vector<std::string> csmith_command(const Config& config, uint32_t seed, const std::string& output);

// One error of the host compiler's check of a program.
struct Diagnostic {
    int line = 0;
    int column = 0;  // 1-based byte column
    std::string message;
};
std::vector<Diagnostic> parse_diagnostics(std::string_view text);

// The generator compares and assigns pointers whose targets differ only in
// signedness (int16_t * and uint16_t *), which C does not allow. Each such
// error of the host compiler gets a cast to void * on the right operand,
// which keeps the meaning; false when an error is of another kind.
bool cast_mixed_pointers(std::string& source, const std::vector<Diagnostic>& errors);

struct Generated {
    bool ok = false;
    std::string reason;  // why the program cannot be used
    std::string twin;    // the program with its prototyped definitions, when they were rewritten old-style
};
// Generates the program of `seed` into `path` and makes it valid C.
Generated generate_program(const Config& config, uint32_t seed, const std::string& path);

// ---- the reference -------------------------------------------------------------

struct ReferenceOutcome {
    enum Kind { Ran, Skipped, Failed };
    Kind kind = Failed;
    std::string checksum;
    std::string message;  // why it was skipped or failed
};
ReferenceOutcome run_reference(const Config& config, const std::string& source, const std::string& dir,
                               const char* optimisation = "-O1");
// The reference's output: simavr writes each line of the UART as
// ESC[32m text . newline ESC[0m on its error output.
std::string reference_output(std::string_view simavr_messages);

// ---- one program, start to end ---------------------------------------------------

struct ProgramResult {
    uint32_t seed = 0;
    Verdict verdict;    // of the six builds (a program that cannot be made is skipped)
    Verdict reference;  // of the reference against them, when asked for and the six agree
    std::string dir;    // where the program and its builds are
};
ProgramResult run_program(const Config& config, uint32_t seed);
// The same for a given source file (reducing a failure), in `dir`.
// `twin`, when given, is the same program written otherwise (its functions
// defined with prototypes where `source` defines them old-style): the
// first build of it must print what the builds of `source` print.
ProgramResult run_file(const Config& config, const std::string& source, const std::string& dir,
                       const std::string& twin = "");

}  // namespace difftest
