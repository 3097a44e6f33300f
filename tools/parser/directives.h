// Directives and conditionals: every logical line passes through
// process_line, which carries out directives, drops lines skipped by
// conditionals, turns #asm blocks into asm text and expands macros.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/parser/logical_lines.h"

// Bound of the texts directives assemble (include names, #error texts, -d definitions).
constexpr size_t kDirectiveBufferSize = 128;

// Processes one logical line's tokens. Returns true when `tokens` then hold a
// line to hand on; false for directives and skipped lines.
bool process_line(PpList& tokens);

// Reads logical lines until one is handed on; false at the end of the input.
bool next_expanded_line(PpList& out);

bool is_active();
// True inside an #asm block (asm mode 1 or 2).
bool in_asm_block();
// Opens or closes an #asm block (#asm, #endasm and their pragmas).
void begin_asm_block(const PpToken& at);
void end_asm_block(const PpToken& at);

// The names of the directive table, in the order they are searched.
std::vector<std::string_view> directive_names();

// Defines a macro from the text of a -d option ("NAME" or "NAME=value").
void define_from_option(std::string_view text);

// At the end of the unit: "missing #endif directive" for the innermost open conditional.
void report_open_conditional();

// Supplied by the declaration parser: the value of an enumeration constant of
// the unit, used by #if when -sa is not in force.
void set_enumeration_lookup(std::function<std::optional<long>(std::string_view)> lookup);

void reset_directives();
