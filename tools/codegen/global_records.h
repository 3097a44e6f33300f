// File-level records of the intermediate file: data objects and their
// contents, declarations, equates, literals, sections, debug data, in-line
// assembly at file level and switch tables written as data.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "tools/codegen/trees.h"

// The code the function loop expands itself in place of a switch table.
constexpr int kRecInlineSwitch = 191;

// Handles records until one it does not handle; returns that code (-1 at the end).
int read_global_records(bool inside_function);

// The switch kept for the function loop when the reader returned 191.
struct PendingSwitch {
    uint16_t table_label = 0;
    uint16_t default_label = 0;
    int kind = 0;
};
extern PendingSwitch pending_switch;

// The switch statements open around the current record, innermost last.
// A switch entered where no code is written has no jump into it, so neither
// its table nor its case labels are written. A switch entered where code is
// written (also through a label inside a switch that cannot be reached)
// makes the case labels around it live again: its end is reached from it.
void open_switch(bool dispatched);
void close_switch();
// Of the innermost switch: whether its table or in-line compares are written.
bool switch_dispatched();
// Whether a case label of the innermost switch (or one outside any) is reached.
bool case_labels_live();
// Page registers declared by equates (0x08 DPAGE/RPAGE, 0x10 EPAGE, 0x40 PPAGE, 0x80 GPAGE).
extern uint16_t page_registers_defined;
// The line where the current function's statements start (for ".dendfn").
extern int32_t statement_start_line;

int section_kind(SpaceFlags f);
// The label text of a 4-byte constant in the constant section.
std::string constant_label(int32_t value);
// Reads the remaining header strings and writes the ".info" lines.
void write_info_block();
// The debug space table: with no text the table itself, else its ".dopt" entry.
void write_space_table(const std::optional<std::string>& file_text);
// Whether a space table label was taken (debug information referred to it).
bool space_table_used();
// Resets the reader's state for a new unit.
void reset_global_reader();
