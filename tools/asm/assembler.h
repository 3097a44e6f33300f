// Program-wide settings and per-source pass state of the assembler.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Option values of one run, filled by the command line.
struct AsmOptions {
    long absolute = 0;          // -a
    long no_branch_opt = 0;     // -b
    long cross_reference = 0;   // -c
    long form_feed = 0;         // -ff
    long force_title = 0;       // -ft
    long fill_byte = 0;         // -f
    long editor_errors = 0;     // -ge
    long listing = 0;           // -l (and everything that turns the listing on)
    long make_depend = 0;       // -md
    long label_public = 0;      // -mi
    long old_syntax = 0;        // -m
    long equates_public = 0;    // -pe
    long keep_locals = 0;       // -pl
    long all_public = 0;        // -p
    long suppress_info = 0;     // -si
    long undefined_each = 0;    // -u
    long verbose = 0;           // -v
    long no_debug_path = 0;     // -xp
    long full_debug = 0;        // -xx
    long line_debug = 0;        // -x
    std::string header;         // -h
    std::string processor;      // -n
    std::string verilog_file;   // +v
    std::string listing_file;   // +l
    std::string object_file;    // -o
    std::vector<std::string> defines;       // -d, in command-line order
    std::vector<std::string> include_dirs;  // -i, then VTLIB
};

extern AsmOptions asm_options;

// Per-source state of the pass loop.
struct AsmPassState {
    int pass = 0;                 // 0 for the sizing pass
    bool another_pass = false;    // a symbol moved: another pass follows
    bool optimising = false;      // branch sizing on
    bool deferred_branch_error = false;
    long error_count = 0;
    bool listing_pass = false;    // this pass writes the listing
    long long global_line = 0;    // lines delivered in the pass
    long previous_line_count = 0; // lines of the source found by the previous pass
    std::string source_name;
    std::string object_name;
    std::string listing_name;
};

extern AsmPassState asm_state;

// Requests another pass (a value moved); suspends the listing of the pass.
void request_another_pass();

// Passes after which the assembly is abandoned with an error, so that branch
// sizes that keep changing cannot hold the assembler in its pass loop.
constexpr int kPassLimit = 64;

// Work bounds (0: the program's own). Only the fuzz target sets them, so that
// a generated `repeat 99999999` or a run of large `dcb`s ends quickly:
// statements one pass reads at most, and bytes one directive may fill or
// reserve (below the program's own 16 MiB).
extern long asm_statement_limit;
extern uint32_t asm_reserve_limit;

// The date text of the run (17 characters) used by ".info." and the listing.
extern std::string asm_date_text;

// Program entry: parses `args` (args[0] is the program path), returns the exit status.
int assembler_main(std::vector<std::string> args);
// Assembles one source through all its passes; returns its error count.
long assemble_source(const std::string& source);
