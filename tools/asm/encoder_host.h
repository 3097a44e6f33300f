// The assembler's side of the instruction encoder: processor set-up, the
// keyword rows of mnemonics and processor keywords, and the host interface
// through which the encoder evaluates operands and emits bytes.
#pragma once

#include <cstddef>
#include <string_view>

struct KeywordEntry;

// Enters register names, processor keywords and mnemonics for the -n variant (once).
void setup_processor();
// Per source and per pass set-up of the encoder.
void configure_encoder_for_source();
void begin_encoder_pass();
// Assembles one instruction statement.
// Returns the characters of `operands` the encoder read.
size_t assemble_instruction(const KeywordEntry& entry, std::string_view operands);
// Processor type of the object header (5 or 7).
int encoder_processor_type();
// Emits the part of a sized instruction that depends on its target (the last
// pass run from the record of the first).
struct EncSized;
struct EncValue;
void emit_sized_instruction(const EncSized& sized, const EncValue& target);
