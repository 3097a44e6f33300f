// The generator's options and the state taken from the intermediate file header.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/common/options.h"

struct GenOptions {
    long asm_optimize = 0, no_bss = 0, volatile_bitfields = 0, far_constants = 0, check_stack = 0;
    long pic = 0;  // the "cr" value; non-zero when given
    long split_constants = 0, constants_in_code = 0, far_data_joined = 0, line_info = 0;
    long inline_ediv = 0, full_source = 0, eclipse = 0, inline_calls = 0, listing = 0;
    long no_alias_xdef = 0, no_optimizer = 0, padding = 0, split_functions = 0;
    long far_functions_joined = 0, verbose = 0;
    long processor = 2;
    long register_base = 0;  // numeric register base
    std::optional<std::string> error_file, output, register_symbol;
};

extern GenOptions opt;

// The option table in the order of the usage text.
std::span<const OptionEntry> generator_option_table();
// Applies the implications between options ("cr" sets "ct", ...) and turns a
// numeric "r" text into the register base.
void settle_options();
// True when the optimiser runs on the text (no "-no").
inline bool optimizer_runs() { return opt.no_optimizer == 0; }

// State kept from the intermediate file header.
struct HeaderState {
    int alignment = 0;          // the alignment byte (bits 0x1C ask for even alignment)
    bool single_floats = false;
    bool unwidened = false;
    int debug_mode = 0;         // 0 none, 1 code and data, 2 data only
    std::string parser_name, parser_version, parser_date;
};

extern HeaderState header;

inline bool even_alignment() { return (header.alignment & 0x1C) != 0; }

constexpr const char* kGeneratorVersion = "V4.8.11";
constexpr const char* kGeneratorDate = "24 Mar 2015";
