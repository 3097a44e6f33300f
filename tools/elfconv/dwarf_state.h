// State the DWARF writers share while .debug_info is written, and the
// operations one writer offers another (types, abbreviations, register
// locations, symbol lists).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct Conversion;

// DWARF 2 tags, attributes and forms the converter writes.
enum DwarfTag : uint16_t {
    TAG_array_type = 0x01, TAG_enumeration_type = 0x04, TAG_formal_parameter = 0x05,
    TAG_label = 0x0a, TAG_lexical_block = 0x0b, TAG_member = 0x0d, TAG_pointer_type = 0x0f, TAG_compile_unit = 0x11,
    TAG_structure_type = 0x13, TAG_subroutine_type = 0x15, TAG_typedef = 0x16, TAG_union_type = 0x17,
    TAG_subrange_type = 0x21, TAG_base_type = 0x24, TAG_enumerator = 0x28, TAG_subprogram = 0x2e,
    TAG_variable = 0x34,
    TAG_void_subprogram = 0x36,  // written as a subprogram; its template has no type
};

// One (tag, variant) pair given a code, in order of first use.
struct AbbrevRecord {
    uint16_t tag;
    uint8_t variant;
    uint32_t code;
};

// A type entry written in the current unit.
struct TypeEntryRecord {
    uint32_t code;
    uint32_t size;       // base types only
    uint32_t info;       // type-info offset
    uint32_t offset;     // unit offset of the entry
    bool base;
};

// A location to be described by a location list once .debug_loc is written.
struct LocationListRecord {
    uint8_t storage_class;
    uint32_t type = 0;
    int store_group = -1;        // class 3: owner start item of the store group
    int32_t value = 0;           // class 3: the negated value
    int32_t register_word = 0;
    uint32_t start = 0, entry = 0, end = 0;
    uint32_t base = 0;           // the unit's base address (its low_pc, else 0)
    size_t field = 0;            // file position of the 4-byte DW_AT_location
    uint32_t window = 0;
    // Class 7 kept in its registers (no push in the prologue): this
    // expression where the store records say they hold it, none elsewhere.
    bool register_argument = false;
    bool wide_argument = false;  // its high word in X: the records of X count too
    std::vector<uint8_t> register_expr;
};

struct DwarfState {
    std::vector<AbbrevRecord> abbrevs;
    std::vector<TypeEntryRecord> types;
    std::array<uint16_t, 16> space_table{};
    bool unit_has_space_table = false;
    size_t unit_start = 0;
    uint32_t unit_base = 0;
    uint32_t bit_number = 0;
    int depth = 0;               // nesting of type and aggregate writing
    uint64_t steps = 0;          // type walks so far
    std::vector<LocationListRecord> locations;
};

// Abbreviations (abbreviations.cpp).
uint32_t abbrev_code(Conversion& cv, uint16_t tag, uint8_t variant);

// Types (types.cpp).
uint32_t type_size(Conversion& cv, uint32_t code, uint32_t info);
uint32_t base_type_entry(Conversion& cv, uint32_t code, uint32_t info, bool write);
uint32_t type_entry(Conversion& cv, uint32_t code, uint32_t info);
uint32_t type_reference(Conversion& cv, uint32_t code, uint32_t info);
uint16_t translate_space(const Conversion& cv, uint32_t v);
bool is_base_type_code(uint32_t code);
struct BaseTypeRow {
    uint8_t code;
    uint8_t encoding;
    const char* name;
};
std::span<const BaseTypeRow> base_type_table();

// Register locations (registers.cpp): expression bytes without their length.
bool is_wide_value(int family, uint32_t type);
std::vector<uint8_t> register_location(Conversion& cv, uint32_t reg, uint32_t type, uint32_t window);
// A place in the function's frame: DW_OP_fbreg with the offset.
std::vector<uint8_t> frame_base_expr(int32_t offset);
struct S12zAllocator {
    uint32_t offset = 0;
    uint32_t free_mask = 0x3FF;
};
uint32_t allocate_s12z_register(Conversion& cv, S12zAllocator& a, uint32_t value, uint32_t type, uint32_t info);
// The single register the store items of variable `v` name (family 19 only).
bool store_register_location(const Conversion& cv, long v, int group, std::vector<uint8_t>& expr);
bool store_letters_differ(const Conversion& cv, long v, int group);
// Whether the store records of local v (group `group`) say from the first
// address of the body (`entry`) on that it is not in its frame slot, and
// never that it is again: the optimiser left it no place there.
bool never_in_frame(const Conversion& cv, long v, int group, uint32_t entry);
// Whether the store group holds records of the register argument (variable
// 0 with 0 bytes: where optimised code stops keeping it in its registers).
bool register_argument_records(const Conversion& cv, int group);
// The location of a store letter in a location list ("s": the frame).
std::vector<uint8_t> store_letter_location(const Conversion& cv, char letter, int32_t frame_value);

// Symbol lists (units.cpp): the members or enumerators of an aggregate.
void write_aggregate_members(Conversion& cv, uint32_t list);
// Appends a DW_FORM_block2 expression.
void write_block2(Conversion& cv, const std::vector<uint8_t>& expr);
