// External declarations: file-level symbols and their redeclaration rules,
// the default memory spaces (-m and "#pragma space"), the bodies of the
// space, section and attribute pragmas, "@" placements, and the writing and
// checking of the file-level symbols at the end of the unit.
#pragma once

#include <cstdint>
#include <string>

#include "tools/parser/space_defaults.h"
#include "tools/parser/symbols.h"

// Bodies of "#pragma section" and "#pragma attribute".
void parse_pragma_section();
void parse_pragma_attribute();
// Applies a "#pragma attribute" of the symbol's name.
void apply_pragma_attribute(SymbolNode* s);
// Compares an attribute's type with a declared type; a message or null.
const char* check_attribute_type(TypeNode* attribute, TypeNode* declared);

// One external declaration, from its specifiers to its ";" or function body.
void parse_external_declaration();
// After a declarator followed by "@".
void parse_address_alias(SymbolNode* s, uint16_t declared_space);
// Writes the file-level objects without initialiser; `final` at the end of
// the unit also checks undefined symbols and writes the public/extern records.
void finish_globals(bool final);
// A used local declared extern: its extern record is written at the end of
// the unit, unless a file-level definition or declaration of the name has
// been written by then (a later definition makes it a reference to that).
void defer_local_extern(const SymbolNode* s);
// Writes the public records of the file-level symbols defined so far that
// have none yet (at the end of each source file under -x). A name only
// declared waits for the end of the unit, so that it comes out once, as a
// reference or as a definition, whatever a later file makes of it.
void write_defined_names();

// Writes the user space modifiers not yet written (oldest first).
void write_pending_space_names();

// Set when the unit defines a function or object.
extern bool unit_defines_something;
// Name of the constant section in force ("#pragma section" with const).
extern std::string current_const_section;

void reset_external_decls();
