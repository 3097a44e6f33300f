// Initialisers: file-level and static data records, local initialisers as
// expressions, brace elision, designators, string initialisers of char
// arrays and arrays sized by their initialiser.
#pragma once

#include <cstdint>

#include "tools/parser/symbols.h"

struct ExprNode;

// One initialised scalar of an aggregate, in a list sorted by offset.
struct InitializerEntry {
    InitializerEntry* next = nullptr;
    ExprNode* value = nullptr;  // a copied leaf for constants
    TypeNode* type = nullptr;   // type of the initialised scalar
    int32_t offset = 0;         // byte offset in the object
    uint32_t mask = 0;          // bit-field: ((1 << width) - 1) << position
    bool run_time = false;      // computed at run time (local initialisers only)
};

// After a file-level declarator: reads "= ..." and writes the data.
// Returns 1 when the declaration defines the object.
int parse_global_initializer(SymbolNode* s);
// After a local declarator: the expression to run at the declaration, or null.
ExprNode* parse_local_initializer(SymbolNode* s);
// A file-level or static initialiser: parses and writes the data of `s`.
void parse_and_emit_initializer(TypeNode** slot, SymbolNode* keep, uint16_t space, SymbolNode* s);
InitializerEntry* parse_aggregate_initializer(TypeNode** slot, uint16_t space, bool run_time_allowed);
// A heap copy of the value (a constant leaf), a run-time value when
// `run_time` is given and set, or null.
ExprNode* parse_scalar_initializer(TypeNode* type, uint16_t space, bool* run_time);
bool emit_aggregate_initializer(InitializerEntry* entries, int32_t total, bool keep, uint16_t space);
bool emit_scalar_initializer(ExprNode* value, TypeNode* type, bool keep, uint16_t space);

void reset_initialisers();
