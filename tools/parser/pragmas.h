// Pragmas (#pragma and the _Pragma operator) and the preprocessed text of -e.
#pragma once

#include "tools/parser/logical_lines.h"

// Structure alignment switch of "#pragma align on/off".
extern bool pragma_align;
// Count of the last "#pragma unroll" (0 at the start and after one without a number).
extern long pragma_unroll_count;
// Set by the declaration parser while a function body is parsed.
extern bool pragma_in_function_body;

// Parsers of the bodies of "space", "section" and "attribute" pragmas. Each
// reads tokens with next_token (the body, ended by ";") and stops at the ";"
// (leaving it unread). The declaration parser installs its own; until then a
// body is read up to the ";" without effect.
using PragmaBodyParser = void (*)();
void set_pragma_body_parsers(PragmaBodyParser space, PragmaBodyParser section,
                             PragmaBodyParser attribute);

// Carries out a pragma, given the tokens after the word "pragma" (ending with
// the end-of-line token).
void handle_pragma(const PpList& tokens);

// The whole run under -e: every line processed and written to the output.
void write_preprocessed();

void reset_pragmas();
