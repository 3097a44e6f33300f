// The statement processor: label, operation lookup, dispatch and the end of
// each statement.
#pragma once

#include <string>
#include <string_view>

struct AsmSymbol;

// Processes one line of input.
void process_statement(std::string_view line);
// Start of a pass: forgets the last label.
void start_pass_statements();

// The last label of the pass (none after section changes and org).
AsmSymbol* last_label();
void forget_last_label();
// With -x: the last label's size becomes the distance to the current location.
void size_last_label();

// Set while a line of a macro expansion that held the double-backslash escape is processed.
void set_escape_seen();
