// Program-wide settings and per-source pass state of the assembler.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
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
    long statements = 0;          // statements of expansions read through all passes so far
    uint32_t stored_bytes = 0;    // section bytes emitted in this pass
    long reported = 0;            // diagnostics reported for the source
    bool abandoned = false;       // a work bound was passed: no more input, no more passes
    bool first_pass_repeated = false; // the source is assembled again: messages of its first pass were shown
};

extern AsmPassState asm_state;

// Requests another pass (a value moved); suspends the listing of the pass.
void request_another_pass();

// Passes after which the assembly is abandoned with an error, so that branch
// sizes that keep changing cannot hold the assembler in its pass loop.
constexpr int kPassLimit = 64;

// Bounds of the work one source may ask for, so that a `repeat` of a billion
// lines, nested repeats, macros that call themselves twice, large fills inside
// repeats or an error repeated a million times end soon with a message:
// statements of macro and repeat expansions read through all passes together
// (the lines of the files are bounded by their size), section bytes emitted in
// one pass, and diagnostics reported. Past one of them the source is abandoned
// ("too many statements", "too much code", "too many errors") and no object
// is written.
constexpr long kStatementLimit = 1L << 19;
constexpr uint32_t kStoredByteLimit = 1u << 24;
constexpr long kReportLimit = 1000;

// Lower work bounds (0: the program's own). Only a fuzz target sets them, so
// that its runs end quickly: expansion statements of kStatementLimit, and bytes one
// directive may fill or reserve (below the program's own 16 MiB).
extern long asm_statement_limit;
extern uint32_t asm_reserve_limit;

// Abandons the source being assembled: reports `message` at the current line
// (once) and ends its input and its passes.
void abandon_source(std::string_view message);

// The date text of the run (17 characters) used by ".info." and the listing.
extern std::string asm_date_text;

// Program entry: parses `args` (args[0] is the program path), returns the exit status.
int assembler_main(std::vector<std::string> args);
// Assembles one source through all its passes; returns its error count.
long assemble_source(const std::string& source);
