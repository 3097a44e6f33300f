// Diagnostics of the C parser: one message function for every error and
// warning, the position prefix, repeat suppression, the error count and the
// error file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// A source position a message can be attached to.
struct DiagnosticPosition {
    int32_t line = 0;
    int column = -1;  // -1: no column
    int length = 0;
    const std::string* file = nullptr;  // the file named; nullptr: the current file
};

// Fills the first "%s", "%.*s", "%c", "%d" or "%ld" of `format` with `argument`.
std::string format_message(std::string_view format, std::string_view argument);
std::string format_message(std::string_view format, long number);

// Reports a message at the position of the last token delivered by the
// scanner (or the current line when there is none). A text that begins with
// "W" and a digit is a warning of that level.
void report_diagnostic(std::string_view text);
// Reports a message at an explicit position (preprocessing tokens).
void report_diagnostic_at(const DiagnosticPosition& position, std::string_view text);

// Writes the prefix used when no source file is open to `stream`.
void report_file_header(std::FILE* stream, std::string_view file_name, bool is_error);

// Opens the error file; false when it cannot be created.
bool open_error_file(const std::string& name);
// Sends messages to `stream` (no error file is made or removed).
void redirect_messages(std::FILE* stream);
// The stream messages go to (error file or standard error).
std::FILE* message_stream();
// Closes or deletes the error file; returns the exit status (1 when `failure` is nonzero).
int finish_error_file(long failure);

long error_count();
// Resets the whole module (tests).
void reset_diagnostics();

// Supplied by the scanner: the position of the last token delivered, or a
// position with column -1 when there is none.
DiagnosticPosition last_token_position();
