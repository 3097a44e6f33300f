// Macros and repeat blocks: definition, collection of bodies and expansion.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct KeywordEntry;

struct MacroBody {
    std::vector<std::string> params;  // parameter names, in order
    std::vector<std::string> lines;
};

struct MacroExpansion;

// Start of a pass: no definition open, the expansion counter at 0.
void start_pass_macros();
// True while a macro or repeat body is being collected.
bool macro_definition_open();
// Called for every line while a definition is open; `op` is the line's operation entry.
void collect_body_line(std::string_view line, const KeywordEntry* op);
// Starts the expansion of a macro call with the operand text and the size suffix.
void start_expansion(KeywordEntry* macro, std::string_view operands, std::string_view suffix);
// Starts the expansion of a body the assembler supplies itself, with its arguments.
void start_builtin_expansion(MacroBody* body, std::vector<std::string> args);
// Next line of an expansion; false at its end.
bool next_expansion_line(MacroExpansion* expansion, std::string& out);
// Ends an expansion the input stack has left.
void finish_expansion(MacroExpansion* expansion);
void free_macro_body(MacroBody* body);
// True when the innermost expansion is a repeat started at the outer level.
bool expansion_listed_as_outer_repeat();

// Bound of an expanded line.
constexpr size_t kExpandedLineMax = 240;
constexpr int kMaxMacroArguments = 63;
