// Branch sizing ahead of the passes. The first pass records, in statement
// order, what the later passes' label values depend on: the labels, the
// instructions whose size or range check depends on a distance, alignments
// and pic switches. The passes after it are then run on that record in
// memory, with the encoder's own sizing, until one of them moves no label;
// only that pass is run on the source. The result is the pass loop's own:
// the source's passes would have made the same choices from the same values.
//
// A source the record cannot describe (a distance used as a value outside
// data, an `org`, a pc-relative operand sized by its distance, an equate
// read before its definition, a label of an abs section...) is not forecast:
// its passes run as before.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tools/asm/encoder.h"

struct AsmSection;
struct AsmSymbol;

// Start of a first pass: records it when `enabled` (branches are sized).
void forecast_begin_first_pass(bool enabled);
// True while the first pass is recorded.
bool forecast_recording();
// Test-only: every sizing the passes take from an earlier one is also made
// again, and a difference reported as an internal error.
void forecast_set_checking(bool on);

// Events of the first pass.
void forecast_label(AsmSymbol* label, AsmSection* section, uint32_t location);
// A sized instruction: returns the index of its note (-1 when not recorded).
int forecast_sized(const EncSized& sized);
void forecast_align(AsmSection* section, uint32_t location, uint32_t boundary, uint32_t pad);
void forecast_pic(bool on);
// The passes are done with the record: its room goes back to the heap for
// the object file (the symbols keep their slots until the next first pass).
void forecast_release();
// Something the record cannot describe was met.
void forecast_unmodelled();
// The symbol table is emptied: the record forgets its symbols.
void forecast_forget_symbols();
// End of a statement: `data` for the dc family (values of any kind), and
// `instruction` for mnemonics (a relocatable value's form does not depend on
// it); the position-dependent values the statement parsed decide whether the
// record still describes the source.
void forecast_statement_end(bool data, bool instruction);

// After the first pass and the numbering: runs the later passes on the
// record. Returns the number of the first pass that moves no label, with the
// labels holding the values that pass starts from and the encoder the sizes of
// the pass before it; 0 when the source cannot be forecast (nothing changed).
int forecast_passes();

// After forecast_passes: recorded instruction `note` and its target for an
// instruction at `here`, from the symbols' values.
const EncSized& forecast_note(uint32_t note);
EncValue forecast_target(uint32_t note, int32_t here);
