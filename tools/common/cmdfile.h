// Command files, numbers, path lists, directory lists and path helpers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/common/options.h"

// One word of a command file with the number of the line it came from.
struct CommandFileWord {
    std::string text;
    int line = 0;
};

// Line bound of command files: a line with its line end holds at most this many characters.
constexpr int kCommandLineMax = 10238;

// Reads a number in `radix` (1 = automatic: 0x hex, leading 0 octal, else decimal).
// Returns the position in `text` where scanning stopped.
size_t scan_number(std::string_view text, long* result, int radix);

// Reads the words of a command file. Returns std::nullopt on success, else the
// error text ("can't open file %s", "line %d too long in file %s",
// "no command found in %s", "unmatched %c in: %s"); `words` holds the words made so far.
// `failed_line`, when given, gets the number of the line a failure is on (a line
// too long, a quote without its mate), else 0.
std::optional<std::string> read_command_file(const std::string& path,
                                             std::vector<CommandFileWord>& words,
                                             int* failed_line = nullptr);

// Appends the ";"-separated paths of an environment variable to `list`
// (one trailing "\" of each piece dropped). A full list ends the program with
// "too many pathnames", status 1.
void read_path_variable(OptionList& list, const char* variable);

// Builds the list of existing directories from a path list; regular files are
// read as lists of directories. The list doubles its capacity when full.
// Each name is taken as given when something of that name exists (a "\" may
// be part of a name here), else in native form ("\" turned into "/"); the
// names a directory file lists are not checked beyond that.
OptionList build_directory_list(OptionList& paths, long capacity);
OptionList grow_path_list(const OptionList& list);
void read_directory_file(OptionList& list, const std::string& path);

bool is_path_separator(char c);
// `path` with every "\" turned into "/", the form the file system takes.
std::string native_path(std::string_view path);
// `path` as given when something of that name exists, else in native form.
std::string existing_path(const std::string& path);
// Position of the last "\" or "/" of `path`, or std::string::npos.
size_t find_last_separator(std::string_view path);
// The absolute form of a relative path (drive-letter forms kept where a path carries one).
std::string make_absolute_path(const std::string& path);
