// The processor table, the family parameters and the type sizes that the
// selected processor sets.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "tools/elfconv/address_map.h"

struct ProcessorEntry {
    uint8_t ei_data;        // 1 little-endian, 2 big-endian
    uint8_t family;
    uint8_t number;         // header byte 1
    uint8_t type;           // header byte 2
    uint8_t address_size;
    uint8_t int32;          // int is 32 bits
    uint8_t bit_types;      // base types described with bit sizes
    uint16_t machine;       // e_machine
    const char* name;
};

// The 26 rows, in search order.
std::span<const ProcessorEntry> processor_table();

// Return-address size and stack adjustment by family. A stack adjustment of
// -1 means "1 when -so is given, else 0"; return size -1 means "5 for header
// type 11, else 4".
struct FamilyParameters {
    uint8_t family;
    int8_t return_address_size;
    int8_t stack_adjustment;
};
std::span<const FamilyParameters> family_parameters();

// Default sizes of the base codes (codes outside the table have size 0).
struct TypeSizeRow {
    uint8_t code;
    uint8_t size;
};
std::span<const TypeSizeRow> default_type_sizes();

// The selected processor.
struct Target {
    const ProcessorEntry* row = nullptr;
    int family = 0;               // the current family (14 inside an XGATE unit)
    int return_address_size = 0;
    int stack_adjustment = 0;
    std::array<uint8_t, 256> sizes{};

    bool little_endian() const { return row && row->ei_data == 1; }
};

// Selects the first row of the processor number and type; false when none matches.
bool select_processor(Target& target, uint8_t number, uint8_t type, bool stack_offset);
