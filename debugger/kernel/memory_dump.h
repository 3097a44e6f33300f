// Memory dumps and fills of the `dump`, `fill` and `mm` commands (the data
// windows' Dump and Fill use the same): lines of 16 bytes in a unit size
// and radix, and a value or pseudo-random values written over a range.
#pragma once

#include <cstdint>

// Radix codes of a dump.
constexpr int DUMP_BINARY = 1;
constexpr int DUMP_OCTAL = 2;
constexpr int DUMP_DECIMAL = 3;
constexpr int DUMP_HEXADECIMAL = 4;

// True when the units from `from` to `to` (inclusive) lie in the target's
// address space: paged addresses up to 0xFFFFFF, or, from a marked global
// address of an HCS12X program, global addresses (23 bits) with the mark; a
// range that wraps or runs past that end does not.
bool MemoryRangeFits(uint32_t from, uint32_t to);

// Lines of 16 bytes from `from` while the line address is not above `to`
// (and has not wrapped; both are cut to 24 bits; Escape ends a long dump):
// the address in six hexadecimal digits, the units
// (1, 2 or 4 bytes, big-endian) zero-padded, and with `ascii` the bytes as
// characters ("." for control characters). The memory read window is
// refilled in blocks of at most 512 bytes.
void PrintMemoryDump(uint32_t from, uint32_t to, int unitSize, int radix, bool ascii);
// Writes the value (cut to the unit), or pseudo-random values 0 to 32767,
// at every unit from `from` to `to` (24 bits; Escape ends a long fill);
// with `verify` each unit is read back
// and the first that differs is reported (" NO Verify at: 0x...") and ends
// the fill. False after a failed verification.
bool FillMemoryRange(uint32_t from, uint32_t to, int unitSize, bool verify, uint32_t value, bool random);
