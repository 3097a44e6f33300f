// The last pass run from a record of the first. While the first pass sizes
// the code for the sizing forecast, this record keeps, in statement order,
// what the pass emitted: constant bytes, values (a symbol or the location plus
// a constant, or a constant), relocation entries, sized instructions (by
// their note in the forecast), labels, section changes, alignments, filled
// and reserved space, pic switches, ".info." texts and debug records. Once
// the forecast has found the label values of the last pass, that pass is run
// from the record instead of the source: the same bytes, flows, labels and
// debug records, without reading a line.
//
// A first pass the record cannot describe (a value depending on positions
// otherwise than as one symbol or "*" plus a constant, a message recorded in
// the first pass, a symbol read in the first pass as other than it became,
// location-dependent string padding ...) keeps its last pass on the source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct AsmExpression;
struct AsmSection;
struct AsmSymbol;
struct EncSized;

namespace replay_detail {
extern bool recording;
}

// True while the first pass is recorded (checked at every emission).
inline bool replay_recording() { return replay_detail::recording; }

// Start of a first pass: records it when `enabled`.
void replay_begin_first_pass(bool enabled);
// The last pass is done with the record: its room goes back to the heap for
// the object file.
void replay_release();
// Something the record cannot describe was met: the last pass runs on the source.
void replay_unmodelled();
// The symbol table is emptied: the record forgets its symbols.
void replay_forget_symbols();

// Events of the first pass (outside offset blocks).
void replay_byte(uint8_t byte);
// `count` bytes at once, as many calls of replay_byte would record them.
void replay_bytes(const uint8_t* bytes, size_t count);
// A value field of `width` bytes (1, 2 or 4); `position_code` says how the
// value depends on label positions (asm_position_code).
void replay_value(const AsmExpression& value, uint8_t position_code, int width);
// A relocation entry written by itself (`code` as emit_relocation takes it).
void replay_relocation(int code, const AsmExpression* value, uint8_t position_code);
void replay_fill(uint32_t count, uint8_t byte);
void replay_alignment(uint32_t boundary, uint8_t fill);
void replay_section(AsmSection* section);
void replay_label(AsmSymbol* label);
void replay_instruction_start();
void replay_instruction_end();
// A sized instruction, with the index of its forecast note (-1 none).
void replay_sized(const EncSized& sized, int note);
void replay_pic(bool on);
void replay_info(std::string_view text);
void replay_debug(std::string_view text, uint8_t kind);

// After the first pass: the record describes it.
bool replay_usable();
// Emits the pass from the record, at the start of the last pass with the
// label values the forecast found. False when it does not reproduce the pass
// (a label moves, a symbol changed its kind, a message is recorded): the
// source must then be assembled without the record.
bool replay_emission();
