// Source files and the source path: the '|'-separated directory list, the
// search for a file along it, reading a file into a display text, the kind
// of a file, the single-line query `GetSrcLine` and the look-ups of a
// file's #define and typedef names.
//
// The list itself is the kernel's search path (`Frame().settings.searchPath`):
// the `path` command, the command files and the views share one list.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct SourceFileRecord;

// `SourceFileKind`.
enum SourceKind { SOURCE_C = 1, SOURCE_ASSEMBLY = 2, SOURCE_PLAIN = 4 };

// The list after a `path` text: a leading "|" appends, a trailing "|"
// prepends, anything else replaces. An entry is added only when the list
// does not hold that same directory already (whole entries compared); an
// append to an empty list leaves no empty first entry.
std::string CombineSourcePath(std::string_view list, std::string_view text);
// The directories a search tries, in order: up to the end of the list or
// its first empty entry.
std::vector<std::string> SearchDirectories(std::string_view list);

// The longest path a search builds (directory, separator and name); a
// longer one is not tried.
constexpr size_t SOURCE_PATH_LIMIT = 4095;

// Where the file opens: each directory of the list (one trailing separator
// dropped unless `keepTrailing`), then the name itself (an absolute name
// as it stands, any other from the current directory). None when nothing
// opens.
std::optional<std::string> LocateSourceFile(std::string_view name, bool keepTrailing = false);

// `ReadPathSettings`: the list from [Options] Path at start-up (the current
// directory when it is empty).
void ReadPathSettings();

// `SetSourcePath`: none prints the list; a text changes it, after which the
// views without a text try again, the panes load their files anew and the
// views follow the program counter.
void SetSourcePath(std::optional<std::string_view> text);

// The kind of a file: by its record in the debug information (C when it
// has a C function), else by its name.
int SourceFileKind(std::string_view name);

// Finds, reads and marks a file (with `ask`, a file that is not found is
// reported: in a command file as an error, else with the offer to edit the
// path). None when it could not be read.
std::optional<std::string> LoadSourceText(std::string_view name, bool ask);
// The same for a file of the loaded program; the file's kind is returned
// through `kind`.
std::optional<std::string> LoadSourceFileText(SourceFileRecord& file, bool ask, int* kind = nullptr);
// The raw bytes of a file found along the path (no messages).
std::optional<std::string> ReadSourceBytes(std::string_view name);

// `GetSrcLine`: "name:line", with `prefix` followed by " | " and the
// line's text, else the line's text alone; tabs to every eighth column.
// The result lives until the next call and never exceeds its buffer.
constexpr size_t SOURCE_LINE_RESULT_SIZE = 512;
const char* GetSrcLine(std::string_view name, int line, int prefix);
// Forgets the cached file of GetSrcLine.
void ResetSourceLineCache();

// The value of a #define of the file (with `show`, also in the message
// dialog); none when the file defines no such name.
std::optional<std::string> FindDefine(const SourceFileRecord* file, std::string_view name, bool show);
// True when the name is a typedef of the file, or of any file when the
// file has none.
bool FindTypedef(const SourceFileRecord* file, std::string_view name, bool show);
