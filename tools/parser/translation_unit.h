// The front end's share of a run that writes the intermediate file: the
// header, the external declarations, file-level asm text and the end of the
// unit. The program entry drives these; the declaration parser and the
// intermediate-file writer provide them.
#pragma once

#include "tools/parser/scanner.h"

// Writes the intermediate file header.
void begin_intermediate_file();
// Writes asm text met at file level (code 31) at the current file and line.
void write_file_level_asm(const Token& asm_text);
// Parses one external declaration (the first token has been pushed back).
void parse_external_declaration();
// End of the unit (not under -e or -an), after the open-conditional report:
// the remaining external names, the checks of the file-level symbols, the
// "missing object declaration" check of -sa and, without errors, the literal pool.
void finish_translation_unit();
// Copies the intermediate (or analyser) file to the output unless errors
// were counted; a failed write is an error, so the output is removed.
void end_intermediate_file();
// Resets the declaration, statement, function and writer modules (tests run
// several units in one process).
void reset_translation_unit();
