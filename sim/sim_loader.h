// Loading a program into the simulated chip: a linked file, S-records or a
// raw binary image.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "debugger/target/target_services.h"
#include "sim/sim_chip.h"

// Loads the file by its kind: a linked file (first byte 0xCD), S-records
// (a line beginning with "S" and a digit) or else a raw binary, placed at
// `binary_address` or, without it, so that it ends at 0xFFFF. Returns an
// error text, or nothing on success.
// The public symbols of a linked file go to `symbols` (paged addresses,
// sorted by value) when it is given.
std::optional<std::string> load_program_file(SimChip& chip, const std::string& path,
                                             std::optional<uint32_t> binary_address = std::nullopt,
                                             std::vector<TargetSymbol>* symbols = nullptr);
std::optional<std::string> load_program_bytes(SimChip& chip, std::span<const uint8_t> bytes,
                                              std::optional<uint32_t> binary_address = std::nullopt,
                                              std::vector<TargetSymbol>* symbols = nullptr);

// True when the bytes are a linked file for the CPU12X (processor type 7).
bool is_cpu12x_program(std::span<const uint8_t> bytes);

// A byte at a load address: paged (page = physical >> 14) when `paged`,
// else a CPU address.
bool load_byte(SimChip& chip, uint32_t address, bool paged, uint8_t value);
