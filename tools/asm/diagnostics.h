// Diagnostics of the assembler: one pending message per statement, reported
// at the statement's end to the listing, the error output or both.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Records a diagnostic of the current statement. `format` may hold one "%s"
// or "%.*s", which receives `argument`. Only the first diagnostic of a
// statement is kept, and nothing is recorded in the sizing pass.
void record_error(std::string_view format, std::string_view argument = {});
// As record_error, but also in the sizing pass (faults of form).
void record_error_now(std::string_view format, std::string_view argument = {});
// True when a diagnostic is pending for the current statement.
bool error_pending();
// The pending message, formatted.
const std::string& pending_error_text();
// Drops the pending diagnostic.
void clear_pending_error();
// Reports the pending diagnostic (listing first when `to_listing`), clears it
// and counts it; returns whether there was one.
bool report_error(bool to_listing);

// Writes a whole message line, its control characters shown as codes (a
// source's bytes or names may hold any), and flushes `out`.
void write_message_line(std::FILE* out, const std::string& text);

// Reports `message` at the current line to the error output at once and
// counts it (the work bounds of assembler.h).
void report_now(std::string_view message);

// A new source: no diagnostic of it written yet.
void start_source_diagnostics();

// While muted, diagnostics are counted but not written (a pass whose
// messages are given again by a later run of the source).
void set_diagnostics_muted(bool muted);
bool diagnostics_muted();

// The error output: the +e file, else stderr.
bool open_error_file(const std::string& name);
std::FILE* error_output();
// Closes the +e file; deletes it when `keep` is false. False when a kept
// file could not be written.
bool close_error_file(bool keep);
// True when the error file was found to be a file the run reads (its messages went to stderr).
bool error_file_diverted();
const std::string& error_file_name();

// "#error vam12 file:line\t" + message, always in that form (numbering, sections).
void report_fixed_form(std::string_view file, long line, std::string_view message);
// Prefix of errors about a command operand, then `message` and a newline, on stderr.
void report_command_line_error(std::string_view operand, std::string_view message);
// Formats `format` with its single argument.
std::string format_message(std::string_view format, std::string_view argument);
