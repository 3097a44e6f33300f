// Stand-in for the declaration parser and the intermediate-file writer:
// tokens are read (so the scanner's diagnostics are reported) and nothing is
// written. Replaced when the front end lands.
#include "tools/parser/translation_unit.h"

void begin_intermediate_file() {}
void write_file_level_asm(const Token&) {}
void parse_external_declaration() { next_token(); }
void finish_translation_unit() {}
