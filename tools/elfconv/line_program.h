// Line-number rows and sequences, shared with the tests.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/elfconv/dwarf_output.h"

struct LineRow {
    uint16_t column;
    long line;
    uint32_t address;
    uint32_t file;  // 1-based index into the unit's file table
};

// The special opcode for a row, or 0 when none fits.
uint8_t line_special_opcode(long line_delta, uint32_t address_delta);
// One sequence from address 0, line 1 to the end values.
void write_line_sequence(DwarfOutput& out, const std::vector<LineRow>& rows, uint32_t end_address, long end_line);
