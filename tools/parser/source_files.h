// Source files of the C parser: the stack of open files, include search, the
// physical lines, the current line and file name, the #line override, the
// output and error files and the dependency line of -md.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// One record per file opened (a file included twice gets two records).
struct ParserFileRecord {
    std::vector<const void*> symbols;  // external symbols declared in the file (debug data)
    std::vector<const void*> tags;     // structure, union and enumeration tags declared at file level
    int32_t line_count = 0;            // physical lines read from the file
    uint16_t block_label = 0;          // first label of the open debug block, 0 when none
    uint16_t second_label = 0;
    std::string name;                  // the path as it was opened
};

// Bound of a combined directory and file name.
constexpr size_t kMaxPathLength = 510;
// Bound of the files open at once (the source, -h headers and includes):
// an #include beyond it reports "#include nesting too deep" and leaves every
// file above the source.
constexpr size_t kMaxIncludeDepth = 200;
// Bound of the files one run opens: files that include each other more than
// once would otherwise be read without end ("too many files opened").
constexpr size_t kMaxOpenedFiles = 4096;

// Opens `name` (searching the directory list when `search`) and makes it the
// current file. Reports "can't open %s" and returns false when nothing opens.
struct DiagnosticPosition;
bool open_source_file(std::string_view name, bool search, const DiagnosticPosition* at = nullptr);

// Makes `text` the current file under `name` (tests and the fuzzer).
bool open_source_text(std::string_view name, std::string_view text);
// Sends the output to `stream` instead of the file named by -o.
void use_output_stream(std::FILE* stream);

// Appends the next physical line (with its line end, at most `max_chars`
// characters) to `out`, crossing file ends. False at the end of all input.
bool read_source_line(std::string& out, size_t max_chars);

// True once a source file has been opened (messages then carry a position).
bool source_file_open();
int32_t current_line();
std::string current_source_name();

// Sets the #line override: the next physical line read gets `next_line`;
// `name`, when not empty, becomes the current file name from then on.
void set_line_override(int32_t next_line, const std::string& name);

// Opens the error file and the output stream; false after reporting a failure.
bool open_output_files(const std::string& source_name);
// The output stream (the -o file, or the standard output).
std::FILE* output_stream();
// Closes the output; drops what was written to a file when `remove_it`.
// False when something written was lost (the file then keeps what it held).
bool close_output_file(bool remove_it);
// Ends the dependency line of -md.
void end_dependency_line();

// The directory list that include search walks, in order.
void set_include_directories(std::vector<std::string> directories);

// When set, a source or header path that `accept` refuses does not open (the
// fuzzer keeps every file the parser reads inside its scratch directory).
void set_open_filter(bool (*accept)(const std::string& path));

// Replay mode (token replay of the scanner): the line and file of the token
// being replayed replace the current ones while set.
void set_replay_position(bool active, int32_t line, const std::string* name);

// Called at the end of every file under -x, before the file below becomes
// current: the intermediate-file writer writes the file's remaining external
// names and ends its debug block there. For the source file itself the call
// waits for end_source_file: functions written after its last line is read
// (the inline functions the unit named) still belong to it.
using FileEndHook = void (*)(ParserFileRecord& record);
void set_file_end_hook(FileEndHook hook);
void end_source_file();

// Every file record in the order of opening.
const std::vector<ParserFileRecord*>& file_records();
// The record of the file being read (the source file's, once read, until
// end_source_file).
ParserFileRecord* current_file_record();
// The record of the source file the unit compiles (null before it opens and
// after end_source_file).
ParserFileRecord* source_file_record();

void reset_source_files();
