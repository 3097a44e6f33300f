// Debug records: the .d* directives, the line and section records of -x, the
// file block and the -xx symbol block in ".debug".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct AsmSection;

struct AsmDebugRecord {
    uint32_t address = 0;
    uint8_t kind = 0;
    int section = 0;
    std::string text;
};

// Start of a pass (rebuild after a mismatch, else compare).
void start_pass_debug();
// End of a pass: drops records the pass did not make again.
void end_pass_debug_records();
// -x: the built-in file macro for the source (start of every pass).
void expand_file_macro();
// -x: end record of the source and the symbol block (end of every pass).
void end_pass_line_debug();
void add_debug_record(std::string_view text, uint8_t kind);
// -x: line record before an instruction.
void debug_line_record();
// -x: end record for the current section, start record for `to`.
void debug_section_change(AsmSection* to, bool source_line_only);
// Records of the pass, in the order made.
const std::vector<AsmDebugRecord>& debug_records();
// Forgets every record (start of a source).
void clear_debug_records();
