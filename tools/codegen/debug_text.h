// Texts of the debug directives.
#pragma once
#include <cstdint>
#include <string>

// Any debug information is produced (debug mode not 0).
bool debug_info_on();
// Full debug: the parser asked for debug information without its second flag.
bool full_debug();
// Line-only debug under "dl".
bool line_only_debug();

// The file name as written verbatim, and the function's C name.
std::string debug_file_text();
std::string debug_function_name();

// The ".dline" text of the current source range, in writer notation.
std::string line_directive_text();
// Appends the ".dline" text of the current range to the function text as a
// pending text (it takes the address of the next instruction).
void note_line_directive();
// ".dline name:first-last" (line-only debug, after the function label).
std::string function_lines_text(int32_t first, int32_t last);
// ".dstart file~function:[+]first-last".
std::string start_directive_text(int32_t first, int32_t last, bool far_function);
// ".dquit file~function:n".
std::string quit_directive_text(int n);
// ".dendfn file:line-line".
std::string end_directive_text(int32_t line);
