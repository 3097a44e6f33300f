// Fatal messages of the console programs.
#pragma once

#include <string_view>

// Writes `text` to the standard error output unbuffered unless it is empty; returns it.
std::string_view write_stderr(std::string_view text);
// Writes program_name, ": ", message, argument and a newline, then ends with status 1.
[[noreturn]] void report_fatal(std::string_view message, std::string_view argument = {});
