// Options of the C parser and the settings derived from them.
// Every phase reads them; only the program entry writes them.
#pragma once

#include <optional>
#include <string>

#include "tools/common/options.h"

struct ParserSettings {
    // Option variables, filled by parse_options from the option table.
    long ad = 0, an = 0, asp = 0, bc = 0, b = 0, c99 = 0, cc = 0, ck = 0, cp = 0, cq = 0,
         cr = 0, csb = 0;
    OptionList d{128};
    long e = 0;
    std::optional<std::string> error_file;  // +e
    long f = 0, ge = 0;
    OptionList h{128};
    OptionList i{128};
    long kc = 0, ku = 0, l = 0, md = 0, m = 0, nb = 0, nc = 0, ne = 0, np = 0, ns = 0, nw = 0;
    std::optional<std::string> output;  // -o
    long p = 0, rb = 0, sa = 0, s = 0, u = 0, w = 0, xd = 0, xf = 0, xp = 0, xu = 0, xx = 0,
         x = 0;

    // Derived settings.
    int warning_level = 0;             // 0 none, 1..7 shown from that level, -1 all are errors
    bool plain_char_unsigned = false;  // -u
    bool compiling = false;            // set once the implications are applied
    std::string source_name;           // the source operand
};

extern ParserSettings parser_settings;

// Resets every option and derived setting (the program entry and tests).
void reset_parser_settings();

// The bit set of options that the predefined name __VRNL__ gives.
long vrnl_option_bits();
