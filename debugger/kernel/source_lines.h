// Source lines: a numbered line of a source file through the search path
// (one file open at a time, read forward), and the listings of `files` and
// `funcs`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The text of line n of the file (n 0: the next line), tabs expanded to
// every fourth column; none at the end of the file. A file that does not
// open gives "file not found: <name>" as the text. No name closes the file.
// A line longer than the line buffer is cut there; a last line without a
// line feed is read like any other.
std::optional<std::string> ReadSourceLine(const std::string* fileName, uint32_t line);
// The longest line text kept.
constexpr size_t SOURCE_LINE_LENGTH = 511;

// `files`: ten blanks and the name of every source file that is not a
// second file of the same name.
void ListSourceFiles();
// `funcs`: per file (the named one, or every non-duplicate file) the
// heading, then each C function with its active mark, its prototype (or
// its name and "()") and its start address; an empty line after each file.
void ListFunctions(const std::string* fileName, bool prototypes);
