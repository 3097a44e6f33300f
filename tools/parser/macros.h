// Macros: the macro table, expansion of macro invocations in
// preprocessing-token lists (object-like and function-like macros, # and ##,
// variadic macros) and the predefined names with "defined" and _Pragma.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/parser/logical_lines.h"

struct MacroDefinition {
    std::string name;
    PpList body;  // without its end-of-line token; parameters are PP_PARAMETER tokens
    int parameter_count = 0;  // 0 object-like, -1 function-like with an empty list
    bool variadic = false;    // the last parameter is "..." (__VA_ARGS__)
    bool used = false;        // expanded since the analyser output last listed it
    size_t order = 0;         // place among the definitions (see write_used_macros)
    std::vector<std::string> parameter_names;
};

// Special names, by code.
enum SpecialName {
    SPECIAL_NONE = 0, SPECIAL_DEFINED = 1, SPECIAL_PRAGMA = 2, SPECIAL_STDC_VERSION = 3,
    SPECIAL_STDC_HOSTED = 4, SPECIAL_DATE = 10, SPECIAL_TIME = 11, SPECIAL_FILE = 12,
    SPECIAL_LINE = 13, SPECIAL_STDC = 14, SPECIAL_VRNL = 15, SPECIAL_TRGT = 16, SPECIAL_CC99 = 17,
};

// Environment variable that fixes the clock of __DATE__ and __TIME__ (seconds
// since 1970, shown as UTC); without it the local time is used.
constexpr const char* kClockVariable = "VT_FIXED_CLOCK";

MacroDefinition* find_macro(std::string_view name);
// Enters a definition from the tokens after "define" (the name first). Returns
// nullptr when the parameter list is bad. An existing name is replaced (the
// caller checks same_macro_definition first).
MacroDefinition* enter_macro(const PpList& tokens);
// Parses a definition without entering it (for the comparison of redefinitions).
bool parse_macro_definition(const PpList& tokens, MacroDefinition& out);
void undefine_macro(std::string_view name);
bool same_macro_definition(const MacroDefinition& existing, const MacroDefinition& fresh);
int special_name_kind(std::string_view name);

// Expands `list` in place. Mode 0: a top-level line (an invocation may reach
// into the following lines); any other mode: directive operands and arguments.
// Returns whether anything was expanded.
bool expand_macros(PpList& list, int mode);

// Every macro used since the last call, with its body text; their used marks are cleared.
std::vector<std::pair<std::string, std::string>> write_used_macros();

void reset_macros();
