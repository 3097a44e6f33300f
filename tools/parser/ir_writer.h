// The intermediate file writer. The declaration, initialiser, statement and
// function parsers call these functions to put the unit into the file as
// soon as each piece is parsed (format: ir_format.h).
//
// The byte layer: the output (a file, or an in-memory capture for tests),
// little-endian integers, counted strings, name records, type descriptors,
// leaves, data records with their chunking, labels and switch tables.
// The tree layer (write_tree, write_condition ...) is declared in
// expr_tree.h's companion, ir_tree_writer.h.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// ---- Output ----
// Creates the output file; false when it cannot be created.
bool open_ir_output(const std::string& path);
// Collects the output in memory instead of a file (tests).
void capture_ir_output();
// The bytes collected since capture_ir_output (the capture goes on).
std::string take_captured_ir();
// Flushes and closes the output. False on a write error: the partial file is
// removed.
bool close_ir_output();
// Closes and removes the output (after errors no file is left behind).
void discard_ir_output();
bool ir_output_open();
// Resets every piece of writer state (tests run several units per process).
void reset_ir_writer();

// ---- Bytes ----
void put_byte(uint8_t value);
void put_u16(uint16_t value);
void put_u32(uint32_t value);
// A counted string: double quotes left out, at most 255 bytes.
void write_counted_text(std::string_view text);

// ---- Header ----
// The header (or the analyser header under -an/-asp) from the parser's settings.
void write_header();
void write_header_strings();

// ---- Names and types ----
// Longest name text a name record carries (its length byte counts a flag byte too).
constexpr size_t kMaxNameText = 254;
// A name record; an empty text writes length 0 and no flag byte. Longer
// texts are cut to kMaxNameText.
void write_name_record(std::string_view text, uint16_t label, uint8_t flags);
// An empty name: three zero bytes.
void write_empty_name();

struct TypeFields {
    uint8_t code = 3;            // type code (1..14)
    uint16_t space = 0;          // 0: no space word written
    uint16_t target_space = 0;   // pointers
    uint8_t bit_offset = 0, bit_width = 0;  // bit-fields
    uint32_t size = 0;           // structures and unions
};
void write_type_fields(const TypeFields& type);

// A leaf after its code byte 0: type, name, value, class, in-memory byte.
struct LeafName {
    std::string_view text;  // empty: a name record of length 0
    uint16_t label = 0;
    uint8_t flags = 0;
};
void write_leaf(const TypeFields& type, const LeafName& name, int32_t value, uint8_t leaf_class,
                bool in_memory);

// ---- File and line ----
// 19, only when `name` differs from the last file name written.
void write_file_record(std::string_view name, std::string_view directory = {});
// Says once of a file's name (`full`: with its directory, as its record holds
// it) that -l or -x cannot carry: longer than a record holds, or holding a
// double quote.
void refuse_unfit_file_name(std::string_view full, std::string_view name);
void write_line(int32_t line);

// ---- Data ----
void write_integer(int32_t value, int size);
void write_real(double value, int size);
// 148 chunks of at most 255 bytes; a chunk of 255 means more follows, so
// data of a length divisible by 255 ends with an empty chunk.
void write_string_data(std::string_view bytes);
void write_reserve(uint32_t count);
void write_data_end();
// 203 chunks of 1..255 bytes; nothing for empty text.
void write_asm_text(std::string_view text);
void write_literal_label(uint16_t label, uint8_t alignment);
void write_space_name(std::string_view name);
void write_section_pragma(std::string_view file, int32_t line, uint16_t space,
                          std::string_view name);

// ---- Labels and positions ----
// 139 jump_to when not 0; 140 define (line, and the loop-head byte when the
// line is not 0) when not 0.
void write_jump_label(uint16_t jump_to, uint16_t define, int32_t line, bool loop_head);
// 130: a label that a switch table jumps to.
void write_case_label(uint16_t label, int32_t line);
void write_position(int32_t line, uint16_t column, int32_t end_line, uint16_t end_column);

// ---- Switch tables ----
struct SwitchCase {
    int32_t value;
    uint16_t label;
};
// The run length at `at` of cases sorted by ascending value.
size_t case_run_length(std::span<const SwitchCase> cases, size_t at);
// case_run_length at every case, in n log n.
std::vector<size_t> case_run_lengths(std::span<const SwitchCase> cases);
// 185, the 205 runs, one 206 with the rest, 151. Returns end_label when there
// is no default case (it becomes the default), else 0.
uint16_t write_switch_table(uint16_t table_label, uint16_t end_label,
                            std::optional<uint16_t> default_label,
                            std::span<const SwitchCase> cases, uint16_t size);
