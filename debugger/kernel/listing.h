// The monitor listing statement and the instruction listing it prints, the
// console line input, and the reset of the debugger symbols between loads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Lines of a counted listing (an end of 0).
constexpr int LISTING_COUNT = 22;

// The instructions from start while below end (24-bit addresses), each as
// "    0x" and six hexadecimal digits, a blank, six byte columns, a blank and
// the instruction's text; a label line before an address that a debugger
// symbol names. An end of 0 lists 22 lines. The listing stops at the top
// of the 24-bit address space.
void ListInstructionRange(uint32_t start, uint32_t end);
// Runs one listing statement: "e", the start, an optional ",", the end.
void RunMonitorStatement(const char* text);
// The kernel has no console input: the line is empty (a newline), which is
// also echoed; returns 1.
size_t ReadInputLine(std::span<char> buffer);
