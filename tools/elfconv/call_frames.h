// Call-frame instructions, shared with the tests.
#pragma once

#include <cstdint>

#include "tools/elfconv/dwarf_output.h"

void write_advance_loc(DwarfOutput& out, uint32_t delta);
// The instructions of one function's frame description entry.
void write_frame_instructions(DwarfOutput& out, uint32_t start, uint32_t entry, uint32_t end, uint32_t frame_size);
