// The parser's type model: type kinds, the space word, type nodes, the
// shared basic types, the type pool and the type rules (size, equality,
// compatibility, alignment, range checks and redeclaration merges).
#pragma once

#include <cstdint>
#include <string>

struct SymbolNode;
struct ExprNode;

// Kinds of TypeNode. Bit 0 of an integer kind means unsigned and bit 1 a
// bit-field (every bit-field kind is its unit kind OR 3, so unsigned).
// Kinds 80..95 are the floating kinds.
enum TypeKind : uint8_t {
    TK_BYTE = 1,  // a one-byte kind known to the size and alignment rules only
    TK_CHAR = 16,
    TK_UCHAR = 17,
    TK_BITFIELD_CHAR = 19,
    TK_SHORT = 32,
    TK_USHORT = 33,
    TK_BITFIELD_SHORT = 35,
    TK_INT = 48,
    TK_UINT = 49,
    TK_BITFIELD_INT = 51,
    TK_LONG = 64,
    TK_ULONG = 65,
    TK_BITFIELD_LONG = 67,
    TK_FLOAT = 88,
    TK_DOUBLE = 92,
    TK_STRUCT = 96,
    TK_UNION = 100,
    TK_ENUM = 104,
    TK_VOID = 112,
    TK_POINTER = 128,
    TK_ARRAY = 132,
    TK_FUNCTION = 136,
};

inline bool is_integer_kind(unsigned kind) { return kind >= 1 && kind < 80; }
inline bool is_floating_kind(unsigned kind) { return kind >= 80 && kind <= 95; }
inline bool is_bitfield_kind(unsigned kind) { return kind < 80 && (kind & 2) != 0; }
inline bool is_unsigned_kind(unsigned kind) { return kind < 80 && (kind & 1) != 0; }
inline bool is_aggregate_kind(unsigned kind) {
    return kind == TK_STRUCT || kind == TK_UNION || kind == TK_ARRAY;
}

// The 16-bit space word of symbols and of the objects pointers point to.
enum SpaceWord : uint16_t {
    SPACE_CONST = 0x8000,
    SPACE_VOLATILE = 0x4000,
    SPACE_SIZE = 0x3000,  // size of the space: 0 not stated
    SPACE_TINY = 0x1000,  // 1-byte addresses
    SPACE_NEAR = 0x2000,  // 2-byte addresses
    SPACE_FAR = 0x3000,   // 4-byte addresses
    SPACE_FUNCTION = 0x0800,
    SPACE_NOSTACK = 0x0400,
    SPACE_INLINE = 0x0200,
    SPACE_PACKED = 0x0100,
    SPACE_USER = 0x00FF,  // user space modifiers, one bit each
    SPACE_QUALIFIERS = 0xC000,
};

// One type. Which fields mean something depends on the kind:
//  - pointer: `base` is the type pointed to, `info` the space word of that object;
//  - array: `base` the element type, `info` the element count (0 = not given);
//  - function: `base` the result type, `params` the parameter list (null for
//    "()" or "(...)"), `members` the first symbol and `proto_tags` the first tag
//    declared inside the prototype;
//  - structure/union: `members` the first member, `size` the size in bytes,
//    `tag` the tag symbol (null when anonymous), `base` the element type of a
//    flexible array member that ends it;
//  - enumeration: `base` the integer type of its values, `members` the first
//    constant, `tag` the tag symbol;
//  - bit-field: `info` the bit position (low byte) and the width (next byte).
struct TypeNode {
    TypeNode* next = nullptr;   // link in the type pool
    TypeNode* base = nullptr;
    uint8_t kind = 0;           // TypeKind
    uint16_t debug_label = 0;   // label of the type's debug description; 0 while new
    uint32_t info = 0;
    SymbolNode* params = nullptr;
    SymbolNode* tag = nullptr;
    SymbolNode* members = nullptr;
    SymbolNode* proto_tags = nullptr;
    int32_t size = 0;
};

inline unsigned bitfield_position(const TypeNode* t) { return t->info & 0xFF; }
inline unsigned bitfield_width(const TypeNode* t) { return (t->info >> 8) & 0xFF; }
// Space size of a pointer's target, 0 read as near.
inline unsigned pointer_space_size(const TypeNode* t) {
    unsigned s = t->info & SPACE_SIZE;
    return s == 0 ? unsigned(SPACE_NEAR) : s;
}

// ---- The type pool ----
// Passing kind | TYPE_PERMANENT gives a node that is never handed out again.
constexpr unsigned TYPE_PERMANENT = 0x100;
TypeNode* new_type_node(unsigned kind, TypeNode* base);
// Every node handed out since the last release may be handed out again.
void release_type_nodes();
// The nodes handed out since the last release stay valid for the whole run.
void pin_type_nodes();
// A pooled copy of one type node (fields as in `t`).
TypeNode* copy_type_node(const TypeNode* t);

// ---- The shared basic types ----
// The permanent records of unsigned char, signed char, unsigned short, short,
// unsigned int, int, unsigned long, long, float, double and void. Under -f the
// double record has the float kind.
TypeNode* basic_type(TypeKind kind);
// The record plain char names (unsigned char under -u).
TypeNode* plain_char_type();
// Builds the basic types from the parser settings (before parsing starts).
void init_basic_types();

// Skips an enumeration level (its integer base); other types unchanged.
const TypeNode* without_enum(const TypeNode* t);
TypeNode* without_enum(TypeNode* t);

// ---- Type rules ----
// Size in bytes on this target; reports "size unknown" and its kin and gives 0.
int32_t type_size(const TypeNode* t);
// The size in bytes, not cut to 32 bits (an array of arrays may pass 4 GB).
uint64_t full_type_size(const TypeNode* t);
// The whole size of a type as messages give it: "N bytes", or "N bytes or
// more" for a structure whose members pass the largest 32-bit size.
std::string size_text(const TypeNode* t);
// Whether the object fits the memory the target has for it (near, in any
// space: 64 KB; far: 8 MB); reports "object too large" with its size when
// not.
bool object_size_fits(const SymbolNode* s);
// Whether a structure or union value of `type` can be copied, passed or
// returned: the copy runs through 16-bit registers and counts, and
// arguments and results lie on the stack. Reports "object too large to
// copy" with the size (and the name of `what`, an object or a called
// function) when it is larger than 64 KB.
bool structure_copy_fits(const ExprNode* what, const TypeNode* type);
// The same for the value of an expression; a call is checked where it is
// made.
bool structure_value_fits(const ExprNode* value);
// 1 when the two chains are the same type.
int types_equal(const TypeNode* a, const TypeNode* b);
// 1 when a value of type `s` may be stored in type `d`.
int types_compatible(const TypeNode* d, const TypeNode* s);
// 1 when integer kind b ranks below integer kind a (int ranks as short).
int integer_rank_below(unsigned a, unsigned b);
// Range and truncation warnings of storing `e` into `t` (operator 95 for
// assignments and initialisers). Only called when warnings are asked for.
void check_value_range(int op, const TypeNode* t, ExprNode* e);
// 1 when an object of the type needs an even address.
int type_needs_even_alignment(const TypeNode* t);
// Completes the old symbol's type from a redeclaration.
void merge_declared_type(SymbolNode* old_symbol, SymbolNode* new_symbol);
// ORs the other's space word into the symbol's ("space attribute conflict").
SymbolNode* merge_space_flags(SymbolNode* symbol, const SymbolNode* other);
// ORs a type-specifier bit into `word` ("repeated type specification").
void add_type_specifier(uint32_t& word, uint32_t bit);

// Resets the pool and the basic types (program start and tests).
void reset_types();
