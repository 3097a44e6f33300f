// The input stack (source, header, include files, macro expansions), include
// search, per-file line counting, position overrides and the dependency line.
#pragma once

#include <string>
#include <string_view>

struct MacroExpansion;
struct KeywordEntry;

// Line buffer bound: a line holds at most this many characters.
constexpr size_t kLineMax = 511;

// A new source: forgets the file records.
void start_source_input();
// A new pass: empties the input stack, clears the overrides.
void start_pass_input();
// Opens a file (include search) and makes it the current input; reports
// "can't open %s" and returns false on failure.
bool open_input_file(const std::string& name);
// Opens the source itself without search and without a report; false when it cannot be opened.
bool open_source_file(const std::string& name);
// Bound of nested inputs (files and expansions): a macro or include that
// calls itself without end stops here with a diagnostic.
constexpr size_t kMaxInputDepth = 256;
// False (with "nesting too deep") when another input cannot be opened.
bool input_depth_available();
// Bound of the files one pass opens (a tree of files that include each
// other more than once would otherwise be read without end).
constexpr size_t kMaxInputFiles = 4096;
// The message for the last file that did not open because it is no file
// (a directory, device, FIFO or socket), or "".
const std::string& last_open_refusal();
// Makes a macro expansion the current input.
void push_expansion(MacroExpansion* expansion);
// The innermost current macro expansion, or null.
MacroExpansion* current_expansion();
// Next line of the input, valid until the next call; false when all input is exhausted.
bool read_line(std::string_view& line);
// The current file ends after this line (`end`).
void set_end_seen();
// True when the line being processed came from a macro expansion.
bool line_from_expansion();

long current_line_number();
std::string current_file_name();
// File and line for diagnostics and first references (override applied).
std::string diagnostic_file_name();
long diagnostic_line_number();
// Source line count (lines read from the source file itself in the pass).
long source_line_count();

// Dependency line of -md: the column after the object name, and the end of the line.
void start_dependency_line(int column);
void finish_dependency_line();

// Directive handlers.
void directive_include(const KeywordEntry& entry, std::string_view label);
void directive_line(const KeywordEntry& entry, std::string_view label);
void directive_sfile(const KeywordEntry& entry, std::string_view label);
void directive_source(const KeywordEntry& entry, std::string_view label);
void directive_end(const KeywordEntry& entry, std::string_view label);
