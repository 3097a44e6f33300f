// Questions about types: sizes, equality, compatibility, alignment and the
// merges of redeclarations.
#include <climits>
#include <cstdint>
#include <string>

#include "tools/parser/conversions.h"
#include "tools/parser/diagnostics.h"
#include "tools/parser/expr_tree.h"
#include "tools/parser/settings.h"
#include "tools/parser/symbols.h"
#include "tools/parser/types.h"

namespace {

// Answers questions about types by walking each TypeNode chain along its base links, from the
// outermost kind inward. Sizes come from type_size and full_type_size, which call each other: the
// first cuts arrays to 32 bits, the second multiplies them out in 64. The checks on objects,
// structure copies and assigned values build on these sizes, and compatibility builds on equality.
// Answers depend on parser_settings, and asking for the size of an incomplete type can report a
// diagnostic, so these queries are not free of side effects.
struct SizeRow {
    uint8_t kind;
    uint8_t size;
};
// Sizes of the scalar kinds (double depends on -f).
constexpr SizeRow kScalarSizes[] = {
    {TK_BYTE, 1},  {TK_CHAR, 1},  {TK_UCHAR, 1}, {TK_BITFIELD_CHAR, 1},  {TK_SHORT, 2},
    {TK_USHORT, 2}, {TK_BITFIELD_SHORT, 2}, {TK_INT, 2}, {TK_UINT, 2}, {TK_BITFIELD_INT, 2},
    {TK_LONG, 4},  {TK_ULONG, 4}, {TK_BITFIELD_LONG, 4}, {TK_FLOAT, 4},
};

// Only the first entry decides: an empty list, or one whose first entry has no type, is not a
// prototype.
bool is_prototype_list(const SymbolNode* list) { return list && list->type; }

// Compares parameter lists of two functions.
int parameters_equal(const TypeNode* a, const TypeNode* b) {
    const SymbolNode* pa = a->params;
    const SymbolNode* pb = b->params;
    bool proto_a = is_prototype_list(pa), proto_b = is_prototype_list(pb);
    if (proto_a && proto_b) {
        for (; pa && pb; pa = pa->next, pb = pb->next) {
            const TypeNode* ta = pa->type;
            const TypeNode* tb = pb->type;
            if (ta && tb && ta->kind == TK_POINTER && tb->kind == TK_POINTER) {
                if (parser_settings.sa && (ta->info & SPACE_QUALIFIERS) != (tb->info & SPACE_QUALIFIERS))
                    return 0;
                // A pointer to void on either side matches the other pointer whatever its space
                // size, because types_equal is skipped.
                if ((ta->base && ta->base->kind == TK_VOID) || (tb->base && tb->base->kind == TK_VOID))
                    continue;
            }
            if (!types_equal(ta, tb)) return 0;
        }
        // Both lists must run out together, so (int, int) does not equal (int).
        return pa == nullptr && pb == nullptr;
    }
    if (!proto_a && !proto_b) return 1;
    const SymbolNode* p = proto_a ? pa : pb;
    const SymbolNode* o = proto_a ? pb : pa;
    // With no list on the other side, the prototype is walked against itself, so only the
    // promotion test below can reject it before its end.
    if (!o) o = p;
    bool same = o == p;
    // Stops at a last, unnamed void entry, which is how a fixed parameter list ends; (void) stops
    // at once.
    for (; p && !(p->type && p->type->kind == TK_VOID && !p->name && !p->next); p = p->next) {
        if (!o) return 0;
        if (!parser_settings.nw && p->type) {
            // Without a prototype, arguments arrive promoted, so a parameter of a char-sized kind
            // cannot match, nor a float one unless -f is set. The comparison relies on the kinds
            // up to TK_UCHAR being the narrow ones.
            unsigned k = without_enum(p->type)->kind;
            if (k <= TK_UCHAR || (k == TK_FLOAT && !parser_settings.f)) return 0;
        }
        o = o->next;
    }
    if (!p) return 0;  // a prototype ending in "..." never matches
    if (same) return 1;
    // The other list must be used up too, or stand at its own closing void entry.
    return o == nullptr || (o->type && o->type->kind == TK_VOID && !o->name) ? 1 : 0;
}

}  // namespace

int32_t type_size(const TypeNode* t) {
    if (!t) return 0;
    if (t->kind == TK_ENUM) {
        // The report does not end the query: the size is still taken from the base type, or from
        // int when there is none.
        if (!t->members && !parser_settings.ne) report_diagnostic("enum size unknown");
        return type_size(t->base ? t->base : basic_type(TK_INT));
    }
    for (const SizeRow& row : kScalarSizes)
        if (row.kind == t->kind) return row.size;
    switch (t->kind) {
    case TK_DOUBLE:
        return parser_settings.f ? 4 : 8;
    case TK_STRUCT:
    case TK_UNION:
        // A structure counts as complete once it has a member list; until then its size is
        // reported as unknown and 0 is returned.
        if (t->members) return t->size;
        report_diagnostic("struct/union size unknown");
        return 0;
    case TK_POINTER:
        // The space of the pointer itself sets its size, not the type it points to.
        switch (t->info & SPACE_SIZE) {
        case SPACE_FAR: return 4;
        case SPACE_TINY: return 1;
        default: return 2;
        }
    case TK_ARRAY: {
        // For an array, info is the element count, and 0 means that no count has been given.
        if (t->info == 0) {
            report_diagnostic("array size unknown");
            return 0;
        }
        // Never cut to 32 bits: a size beyond them stays the largest one,
        // which no object passes (full_type_size gives the whole size).
        const uint64_t size = full_type_size(t);
        return size > uint64_t(INT32_MAX) ? INT32_MAX : int32_t(size);
    }
    default:
        report_diagnostic("size unknown");
        return 0;
    }
}

uint64_t full_type_size(const TypeNode* t) {
    if (t && t->kind == TK_ARRAY && t->info != 0) {
        const uint64_t element = full_type_size(t->base);
        const uint64_t limit = uint64_t(1) << 62;
        // Dividing first keeps the product from overflowing, and anything above 2^62 becomes 2^62.
        // For int[40000][40000] the inner array takes 80000 bytes and the whole 3200000000, which
        // type_size cuts to INT32_MAX.
        return element != 0 && t->info > limit / element ? limit : element * t->info;
    }
    const int32_t size = type_size(t);
    return size > 0 ? uint64_t(size) : 0;
}

// The type must not be null, since its kind is read directly.
std::string size_text(const TypeNode* t) {
    const uint64_t size = full_type_size(t);
    // A structure keeps the largest 32-bit size when its members pass it.
    const bool beyond = t->kind != TK_ARRAY && size >= uint64_t(INT32_MAX);
    return std::to_string(size) + (beyond ? " bytes or more" : " bytes");
}

bool object_size_fits(const SymbolNode* s) {
    if (!s || !s->type || s->type->kind == TK_FUNCTION) return true;
    // An array still without a count passes here, which also avoids the "array size unknown"
    // report.
    if (s->type->kind == TK_ARRAY && s->type->info == 0) return true;
    // A near object, static or on the stack, lies in the 64 KB of the
    // address space, whatever space it is in (its address has 16 bits); a
    // far one in the largest global memory of the family, 8 MB.
    const bool paged = (s->space & SPACE_SIZE) == SPACE_FAR;
    const uint64_t size = full_type_size(s->type);
    // Both bounds are inclusive. An int array of 32768 elements takes 65536 bytes, so it is
    // refused as a near object and accepted as a far one.
    if (size <= (paged ? uint64_t(0x800000) : uint64_t(0xFFFF))) return true;
    const std::string text = "object too large: " + std::string(symbol_name(s)) + ", " + size_text(s->type);
    // At the object's own line: objects written at the end of the unit are
    // not all reported at its last position.
    if (s->line || s->def_line) {
        DiagnosticPosition p;
        p.line = s->line ? s->line : s->def_line;
        // The column belongs to line only, so a position taken from def_line gets column 0.
        p.column = s->line ? s->column : 0;
        report_diagnostic_at(p, text);
    } else {
        report_diagnostic(text);
    }
    return false;
}

// No value, or a call, passes without a size check.
bool structure_value_fits(const ExprNode* value) {
    return !value || value->op == EOP_CALL || structure_copy_fits(value, value->type);
}

// Only type decides the result; what merely supplies a name for the message and may be null.
bool structure_copy_fits(const ExprNode* what, const TypeNode* type) {
    const TypeNode* t = without_enum(type);
    if (!t || (t->kind != TK_STRUCT && t->kind != TK_UNION) || uint32_t(t->size) <= 0xFFFF) return true;
    std::string text = "object too large to copy: ";
    // Finds the symbol to name: for a call the search starts at the called expression, then steps
    // through conversions and address nodes. The text then reads like "f(), 70000 bytes" or "s,
    // 70000 bytes".
    const ExprNode* leaf = what && what->op == EOP_CALL ? what->u.left : what;
    while (leaf && (leaf->op == EOP_CONVERT || leaf->op == EOP_ADDRESS)) leaf = leaf->u.left;
    if (leaf && leaf->op == EOP_LEAF && (leaf->u.leaf & LEAF_SYMBOL) && leaf->u.symbol)
        text += std::string(symbol_name(leaf->u.symbol)) + (what->op == EOP_CALL ? "(), " : ", ");
    report_diagnostic(text + std::to_string(uint32_t(t->size)) + " bytes");
    return false;
}

// Compares both chains level by level; after a function's parameters match, the next step compares
// the return types.
int types_equal(const TypeNode* a, const TypeNode* b) {
    for (; a; a = a->base, b = b->base) {
        a = without_enum(a);
        b = without_enum(b);
        if (!b || a->kind != b->kind) return 0;
        switch (a->kind) {
        case TK_STRUCT:
        case TK_UNION:
            // Structures are equal only when they share one member list; separate lists with the
            // same contents differ.
            return a->members == b->members;
        case TK_POINTER:
            if (pointer_space_size(a) != pointer_space_size(b)) return 0;
            break;
        case TK_ARRAY:
            // A missing count matches any count: int[] equals int[5], but int[3] does not.
            if (a->info && b->info && a->info != b->info) return 0;
            break;
        case TK_FUNCTION:
            if (!parameters_equal(a, b)) return 0;
            break;
        default:
            break;
        }
    }
    // Chain a has ended, so b must have ended as well.
    return b == nullptr;
}

// The order of the arguments matters: d receives the value and s supplies it.
int types_compatible(const TypeNode* d, const TypeNode* s) {
    if (!d || !s) return 0;
    d = without_enum(d);
    s = without_enum(s);
    if (d->kind == TK_STRUCT || d->kind == TK_UNION) return types_equal(d, s);
    if (d->kind == TK_POINTER) {
        if (s->kind != TK_POINTER) return 0;
        // A pointer may be widened, never narrowed, and only at this outermost level; deeper
        // pointer levels must agree in size below.
        if (pointer_space_size(d) < pointer_space_size(s)) return 0;
        // A near function returns with rts, a far one with rtc: a pointer to
        // one is not made a pointer to the other by widening it.
        if (d->base && s->base && d->base->kind == TK_FUNCTION && s->base->kind == TK_FUNCTION &&
            pointer_space_size(d) != pointer_space_size(s))
            return 0;
        // A @nostack function takes its arguments in its static frame, any
        // other one on the stack: a pointer to one is no pointer to the other.
        if (d->base && s->base && d->base->kind == TK_FUNCTION && s->base->kind == TK_FUNCTION &&
            ((d->info ^ s->info) & SPACE_NOSTACK))
            return 0;
        // Under -sa the destination may add qualifiers but not drop one that the source has.
        if (parser_settings.sa && (s->info & SPACE_QUALIFIERS & ~d->info)) return 0;
        const TypeNode* dt = d->base;
        const TypeNode* st = s->base;
        while (dt && st && dt->kind == TK_POINTER && st->kind == TK_POINTER) {
            if (pointer_space_size(dt) != pointer_space_size(st)) return 0;
            dt = dt->base;
            st = st->base;
        }
        if (!dt || !st) return 0;
        // Void at the depth where the pointer levels stop matches anything on the other side.
        if (dt->kind == TK_VOID || st->kind == TK_VOID) return 1;
        return types_equal(dt, st);
    }
    // What remains is a destination that is neither pointer nor structure; it takes any source
    // that is neither of these, so an int accepts a double.
    return s->kind != TK_POINTER && s->kind != TK_STRUCT && s->kind != TK_UNION;
}

// Returns 1 when b has the lower kind of the two. int counts as short and unsigned int as unsigned
// short, having the same sizes, so int against short gives 0 in either order.
int integer_rank_below(unsigned a, unsigned b) {
    auto map = [](unsigned k) { return k == TK_INT ? unsigned(TK_SHORT) : k == TK_UINT ? unsigned(TK_USHORT) : k; };
    return map(b) < map(a) ? 1 : 0;
}

int type_needs_even_alignment(const TypeNode* t) {
    // An array is aligned as its element is, and an enumeration as its base type, or as int
    // without one.
    while (t && (t->kind == TK_ENUM || t->kind == TK_ARRAY))
        t = t->base ? t->base : basic_type(TK_INT);
    if (!t) return 0;
    switch (t->kind) {
    case TK_BYTE:
    case TK_CHAR:
    case TK_UCHAR:
    case TK_BITFIELD_CHAR:
        return 0;
    case TK_STRUCT:
    case TK_UNION:
        for (const SymbolNode* m = t->members; m; m = m->next)
            if (type_needs_even_alignment(m->type)) return 1;
        // Size alone is enough: a structure of two chars is aligned, one of a single char is not.
        return t->size >= 2 ? 1 : 0;
    case TK_POINTER:
        return (t->info & SPACE_SIZE) == SPACE_TINY ? 0 : 1;
    default:
        return 1;
    }
}

// Completes the old symbol's type in place, so every holder of those nodes sees the change. The
// two types should already match in shape: an array without a count takes n->info without a look
// at n's kind. After int a[] and then int a[5], the old type has count 5.
void merge_declared_type(SymbolNode* old_symbol, SymbolNode* new_symbol) {
    TypeNode* o = old_symbol->type;
    TypeNode* n = new_symbol->type;
    while (o && n) {
        if (o->kind == TK_ENUM) o = o->base;
        if (n && n->kind == TK_ENUM) n = n->base;
        if (!o || !n) break;
        if (o->kind == TK_POINTER && n->kind == TK_POINTER)
            o->info |= n->info;
        else if (o->kind == TK_ARRAY && o->info == 0)
            o->info = n->info;
        else if (o->kind == TK_FUNCTION && n->kind == TK_FUNCTION && n->params)
            o->params = n->params;
        o = o->base;
        n = n->base;
    }
}

SymbolNode* merge_space_flags(SymbolNode* symbol, const SymbolNode* other) {
    unsigned a = symbol->space & SPACE_SIZE, b = other->space & SPACE_SIZE;
    // Only two different, non-zero sizes conflict; the flags are combined even after the report.
    if (a && b && a != b) report_diagnostic("space attribute conflict");
    symbol->space = uint16_t(symbol->space | other->space);
    return symbol;
}

void add_type_specifier(uint32_t& word, uint32_t bit) {
    if (word & bit) report_diagnostic("repeated type specification");
    word |= bit;
}

namespace {

// Size in bytes that a value of `e` occupies for the truncation check.
int32_t source_size(const ExprNode* e) {
    const TypeNode* t = e->type;
    if (t && is_bitfield_kind(t->kind)) {
        unsigned width = bitfield_width(t);
        // A bit-field counts by its width, not its declared type: 8 bits give 1 byte, 12 give 2
        // and 17 give 4.
        return width <= 8 ? 1 : width > 16 ? 4 : 2;
    }
    int32_t size = type_size(t);
    // Doubling ranks floating types above integers of the same size: a float counts as 8, so it
    // truncates into a long of 4. check_value_range doubles its destination in the same way.
    return t && is_floating_kind(without_enum(t)->kind) ? size * 2 : size;
}

}  // namespace

void check_value_range(int op, const TypeNode* t, ExprNode* e) {
    if (!t || !e || !e->type) return;
    const TypeNode* target = without_enum(t);
    if (is_int_constant(e)) {
        if (is_floating_kind(target->kind)) return;
        int bits = is_bitfield_kind(target->kind) ? int(bitfield_width(target))
                                                  : 8 * type_size(target);
        uint32_t value = uint32_t(e->u.value);
        if (!is_unsigned_kind(target->kind)) {
            // A signed target loses one bit to the sign, and a negative value is complemented to
            // compare its magnitude. For 8 bits, -128 becomes 127 and fits in 7 bits, while -129
            // becomes 128 and is reported.
            --bits;
            if (!is_unsigned_kind(without_enum(e->type)->kind) && e->u.value < 0) value = ~value;
        }
        // A 32-bit shift of a 32-bit value is undefined, so a full-width target is skipped; it
        // holds every value anyway. A signed target of size 0 gives -1 and is skipped too.
        if (bits < 32 && bits >= 0 && (value >> bits) != 0) report_diagnostic("W2value out of range");
        return;
    }
    decay_if_needed(e);
    if (target->kind == TK_POINTER && e->type->kind != TK_POINTER && op != 95) return;
    if (is_bitfield_kind(target->kind)) {
        // Only a wider bit-field is reported here; a value of another type stored in a bit-field
        // gets no warning.
        if (is_bitfield_kind(e->type->kind) && bitfield_width(target) < bitfield_width(e->type))
            report_diagnostic("W1truncating assignment");
        return;
    }
    int32_t destination = type_size(target);
    if (is_floating_kind(target->kind)) destination *= 2;
    if (destination < source_size(e)) report_diagnostic("W1truncating assignment");
}
