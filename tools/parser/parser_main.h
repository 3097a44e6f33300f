// The program entry of the C parser: options, include path, files, the
// top-level loop, the end of the unit, interruption and the exit status.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "tools/common/options.h"

// The parser's option table, in the order given to parse_options.
std::span<const OptionEntry> parser_option_table();

// Runs the parser over `args` (args[0] is the program path). Returns the exit
// status: 0 success, 1 failure (Ctrl-C ends the program with 2).
int parser_main(std::vector<std::string> args);

// Resets every module of the parser (tests run several units in one process).
void reset_parser();
