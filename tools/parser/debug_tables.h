// The debug information tables written under -x: descriptions of the unit's
// source files, functions, variables and types, laid out as data records of
// the intermediate file that the code generator places in its debug section.
// The tables are linked by label addresses; the debugger and the converter
// follow the links (file descriptor, function descriptors, symbol entries,
// type-descriptor word lists, structure descriptors, cross-reference blocks).
#pragma once

#include <cstdint>
#include <span>

struct SymbolNode;
struct StatementNode;
struct ParserFileRecord;

// The debug type word: the basic code in the low byte, derivations in 2-bit
// fields from bit 30 down (1 pointer, 2 function, 3 array).
constexpr int kDebugMaxDerivations = 12;
uint32_t debug_type_word(uint8_t basic_code, std::span<const uint8_t> derivations);

// The basic code of a parser type kind (0 for a kind that has none); an
// enumeration's code follows from the kind of its integer type.
uint8_t debug_basic_code(unsigned kind, unsigned enum_base_kind = 0);

// The storage class byte the tables give a symbol (arguments also depend on
// the function being described: its static frame and its register argument).
uint8_t debug_storage_class(const SymbolNode* symbol, bool static_frame, bool first_in_register);

// A function definition's debug entry and scope tables (the file's debug
// block is opened first when it is not open yet). Written before the
// function's own records. `first_line` is the line of the declarator,
// `last_line` the line that closes the body; `blocks` is the chain of the
// function's block scopes (through `alt`), the outermost first.
void write_function_debug(const SymbolNode* function, StatementNode* blocks, int32_t first_line,
                          int32_t last_line);

// The end of a source file: closes its debug block, describing the
// file-level symbols defined in it.
void close_file_debug_block(ParserFileRecord& file);

void reset_debug_tables();
