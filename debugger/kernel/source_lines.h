// Source lines: a numbered line of a source file through the search path
// (one file open at a time, read forward), the search path's entries for
// the loaded program, and the listings of `files` and `funcs`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The text of line n of the file (n 0: the next line), tabs expanded to
// every fourth column; none at the end of the file. A file that does not
// open gives "file not found: <name>" as the text. No name closes the file.
// A line longer than the line buffer is cut there; a last line without a
// line feed is read like any other.
std::optional<std::string> ReadSourceLine(const std::string* fileName, uint32_t line);
// The longest line text kept.
constexpr size_t SOURCE_LINE_LENGTH = 511;

// The entries of a '|'-separated search path, up to the first empty one
// (which ends every search).
std::vector<std::string> SourcePathEntries(std::string_view list);
// Where a source file of the program is read from: along the search path,
// then in the current directory (a name with a directory as it stands),
// then beside the program file; none when no regular file is there.
std::optional<std::string> FindSourceFilePath(std::string_view name);
// After a program file is read: its directory goes on the search path in
// front of the directories put there for earlier programs (entries the
// user set keep their places, and come first), and the source files it is
// built from are said to be newer than it once each.
void PutProgramDirectoryOnPath();
// The user set the whole search path (`path`, -p): no entry of it is the
// debugger's any more. After a change that kept entries (an append, the
// path editor) only those left stay the debugger's.
void SourcePathSet(bool replaced);
// A source file is shown from `path`: the first time after a load that
// it is newer than the program file (changed two seconds or more after
// it), a line says so ("source newer than program").
void NoteSourceShown(std::string_view name, const std::string& path);

// `files`: ten blanks and the name of every source file that is not a
// second file of the same name.
void ListSourceFiles();
// `funcs`: per file (the named one, or every non-duplicate file) the
// heading, then each C function with its active mark, its prototype (or
// its name and "()") and its start address; an empty line after each file.
void ListFunctions(const std::string* fileName, bool prototypes);
