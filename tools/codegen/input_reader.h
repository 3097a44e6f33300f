// The intermediate file's byte reader and its small field readers: bytes,
// little-endian numbers, counted strings, name records and type descriptors,
// and the mapping of the parser's space words to the generator's flags.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/codegen/trees.h"

void set_input(std::FILE* in);
// Next byte (0-255) or -1 at the end of the file.
int read_input_byte();
void unread_input_byte(int c);

// Next byte; the end of the file is the panic "EOF".
int read_byte();
uint16_t read_u16();
uint32_t read_u32();
// A length byte n and n bytes; false (nothing stored) when n is 0.
bool read_counted_string(std::string& out);
// A name record as a symbol-name text (">" label digits, "<", markers, name).
std::string read_name();
// The plain C text of the last name that had one.
const std::string& last_plain_name();

struct TypeRead {
    TypeWord type = 0;
    SpaceFlags space = 0;
    SpaceFlags target_space = 0;
    int32_t size = 0;
};
TypeRead read_type();

// The generator's flags of a parser space word.
SpaceFlags map_space(uint16_t word);
// Gives the named user space the next free user bit (record 186).
void define_space(const std::string& name);
// Resets the user space bits (start of a unit).
void reset_space_table();
// While set, a space word that maps to nothing is not reported.
void set_space_report_suppressed(bool on);
