// Error lines, panics, ".source" listing lines and number helpers.
#pragma once
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

// Where error lines go (standard error until set) and the error file's name.
void set_error_output(std::FILE* out, std::string_view file_name);
// Writes one error line and sets the error state.
void report_error(std::string_view message, std::string_view argument = {});
// Reports "PANIC! " and the text and ends the program with status 1.
[[noreturn]] void panic(std::string_view text);
// Reports the message as an error line and ends the program with status 1,
// as a panic does (the input cannot be read on).
[[noreturn]] void fatal_error(std::string_view message);
// Replaces the end of the program after a panic or fatal error (by default
// std::exit with the status): a harness that runs the generator inside its
// own process leaves through it instead. It must not return.
void set_exit_hook(void (*hook)(int status));
bool error_reported();
// The error file as the file system names it (removed when no error was reported).
void set_error_file_path(std::string_view path);
// Called by panic before the program ends (removes a half-written output).
void set_fatal_hook(void (*hook)());
void set_error_state();
void clear_error_state();
// Closes a named error file: reports "errors reported in" or removes it.
void finish_error_file();

// Current position: the file name buffer (a blank and the name), its
// directory (empty for none), and the current line.
struct SourcePosition {
    std::string file_buffer = " ";
    std::string file_text;   // the name between two 0x06 bytes
    std::string directory;
    int32_t line = 0;
    int32_t column = 0, end_line = 0, end_column = 0;
};
extern SourcePosition position;
// The current source file's path: its directory and its name.
std::string source_path();

// Enables ".source" lines (around the calls after a function was read).
void enable_source_lines(bool on);
void write_source_lines(int32_t first, int32_t last);
void reset_source_lines();

// Digits of a 32-bit (or 16-bit) value; a negative radix allows a sign.
std::string format_signed(int32_t value, int radix);
std::string format_signed16(int32_t value, int radix);

// Takes the 8 bytes of a host (little-endian) double; returns the binary
// exponent and leaves the sign in byte 0 and the significand in bytes 1-7.
int split_host_double(std::span<uint8_t, 8> bytes);
