// Source lines beside disassembly: the statement node that starts at an
// address, the source lines of a statement printed from its file (the file
// kept open between calls), and the code address of a file, line and
// column.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

struct DebugNode;

// The first line or start node whose address equals the address (the walk
// over the address-ordered list stops at the first node above it).
DebugNode* FindExactLineNode(uint32_t address);
// Prints the node's lines ("%p:%i | %b"): 0 when nothing could be printed,
// else 1 (2 when the last printed line was printed again) plus the number
// of lines printed.
int PrintSourceLines(const DebugNode& node);
// The address of the statement of that file (none: the file of the last
// statement at or below the PC), line and column; none, with message 41
// "source line not found", when there is no such statement.
std::optional<uint32_t> FindLineAddress(const std::string* fileName, uint32_t line, uint32_t column);
// One line with its newline, cut to the 511 characters a line keeps; -1
// at the end of the file.
long ReadSourceLine(std::FILE* file, std::string& line);
// Closes the kept source file (a new program is loaded).
void CloseSourceLines();

constexpr size_t SOURCE_LINE_CAPACITY = 512;
