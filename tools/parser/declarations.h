// Declarations: specifiers, declarators, parameter lists, tags, enumeration
// bodies and the layout of structures, unions and bit-fields. The callers
// collect one declaration in a scratch SymbolNode (the declaration record)
// and install symbols from it.
#pragma once

#include <cstdint>
#include <span>

#include "tools/parser/symbols.h"

// Type-specifier bits of the keywords.
enum SpecifierBit : uint32_t {
    SPEC_CHAR = 0x001,
    SPEC_SHORT = 0x002,
    SPEC_INT = 0x004,
    SPEC_LONG = 0x008,
    SPEC_FLOAT = 0x010,
    SPEC_DOUBLE = 0x020,
    SPEC_SIGNED = 0x040,
    SPEC_UNSIGNED = 0x080,
    SPEC_CONST = 0x100,
    SPEC_VOLATILE = 0x200,
    SPEC_VOID = 0x400,
    SPEC_TAG = 0x800,
    SPEC_TYPEDEF = 0x1000,
};

// One accepted combination of specifier bits and the basic type it names.
struct SpecifierCombination {
    uint32_t bits;
    uint8_t kind;  // TypeKind; TK_CHAR stands for plain char
};
std::span<const SpecifierCombination> specifier_combinations();

// Storage codes the callers allow.
extern const uint16_t kFileStorage[3];     // extern, static, typedef
extern const uint16_t kFileStorageC99[4];  // inline, extern, static, typedef
extern const uint16_t kBlockStorage[5];    // extern, static, auto, register, typedef
extern const uint16_t kParameterStorage[1];  // register

// Parser state of the current specifiers.
extern uint32_t decl_specifier_bits;  // accumulated type-specifier bits
extern bool decl_implicit_int;        // the specifiers named no type
// Set by a declarator that was read and by a tag name or body.
extern bool declared_something;

// Fills storage, type, space, flags and value of `record`. `allowed` null:
// no check of the storage class. Returns 1 when a specifier was read.
int parse_decl_specifiers(SymbolNode& record, const std::span<const uint16_t>* allowed);
// Adds the name and wraps the type in pointer, function and array types.
// Returns 1 when the declarator named something or was an abstract pointer.
int parse_declarator(SymbolNode& record);
// After "(" of a function declarator (the caller requires ")").
void parse_parameter_list(TypeNode* function);
// Array and function parameters become pointers.
void adjust_parameter_type(SymbolNode& record);
// After struct, union or enum.
TypeNode* parse_tag_type(uint16_t keyword, uint16_t space);
// After "{".
void parse_struct_body(TypeNode* type, uint16_t space);
void parse_enum_body(TypeNode* type);
// Size of an int bit-field unit (1 when it shrinks to a char unit).
int close_bitfield_unit(SymbolNode* first, unsigned bits_used);

// Copies the fields a declarator starts from (specifiers) into a fresh record.
SymbolNode copy_declaration(const SymbolNode& specifiers);

// Looks up an enumeration constant visible now (the #if hook).
bool find_enumeration_constant(std::string_view name, long& value);

void reset_declarations();
