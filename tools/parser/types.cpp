// The type pool and the shared basic types.
#include "tools/parser/types.h"

#include "tools/parser/settings.h"
#include "tools/parser/symbols.h"

namespace {

NodePool<TypeNode> type_pool;

// unsigned char, signed char, unsigned short, short, unsigned int, int,
// unsigned long, long, float, double, void
TypeNode basic_types[11];
constexpr uint8_t kBasicKinds[11] = {TK_UCHAR, TK_CHAR, TK_USHORT, TK_SHORT, TK_UINT, TK_INT,
                                     TK_ULONG, TK_LONG, TK_FLOAT, TK_DOUBLE, TK_VOID};
bool basics_ready = false;

}  // namespace

TypeNode* new_type_node(unsigned kind, TypeNode* base) {
    // TYPE_PERMANENT lies above the kind byte: 0x180 asks for a permanent node, and the mask
    // stores kind 128, TK_POINTER.
    TypeNode* t = type_pool.allocate((kind & TYPE_PERMANENT) != 0);
    t->kind = uint8_t(kind & 0xFF);
    t->base = base;
    return t;
}

void release_type_nodes() { type_pool.release(); }
void pin_type_nodes() { type_pool.pin(); }

TypeNode* copy_type_node(const TypeNode* t) {
    TypeNode* c = new_type_node(t->kind, t->base);
    // The whole-node assignment below overwrites the pool link with the source's, so the new
    // node's own link is saved and put back.
    TypeNode* link = c->next;
    *c = *t;
    c->next = link;
    c->debug_label = 0;
    return c;
}

void init_basic_types() {
    for (int i = 0; i < 11; ++i) {
        basic_types[i] = TypeNode{};
        basic_types[i].kind = kBasicKinds[i];
    }
    if (parser_settings.f) basic_types[9].kind = TK_FLOAT;
    basics_ready = true;
}

TypeNode* basic_type(TypeKind kind) {
    if (!basics_ready) init_basic_types();
    // Slot 9 answers for double even when -f gave it kind TK_FLOAT; a TK_FLOAT request gets slot
    // 8.
    if (kind == TK_DOUBLE) return &basic_types[9];
    for (int i = 0; i < 11; ++i)
        if (kBasicKinds[i] == kind && i != 9) return &basic_types[i];
    // Kinds without a shared record, such as TK_POINTER, also end up here.
    return &basic_types[5];  // int
}

TypeNode* plain_char_type() {
    return basic_type(parser_settings.u || parser_settings.plain_char_unsigned ? TK_UCHAR
                                                                               : TK_CHAR);
}

// Null comes back as null, and an enumeration without a base counts as int.
const TypeNode* without_enum(const TypeNode* t) {
    while (t && t->kind == TK_ENUM) t = t->base ? t->base : basic_type(TK_INT);
    return t;
}
TypeNode* without_enum(TypeNode* t) {
    while (t && t->kind == TK_ENUM) t = t->base ? t->base : basic_type(TK_INT);
    return t;
}

void reset_types() {
    type_pool.clear();
    basics_ready = false;
    // The records are rebuilt in place, so they keep their addresses but follow the settings in
    // force now.
    init_basic_types();
}
