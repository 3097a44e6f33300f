// The narrowing pass over the expressions of a function body. The target
// computes best in 8 bits and stores integers big-endian, so where a value's
// consumer needs only its low-order bits, operations are retyped to the
// narrow type and wider memory operands are read at their low-order bytes.
// The same walk reports the divisions and remainders by a constant zero that
// the expression builders left unfolded ("zero divide", "zero modulus") and
// folds strlen of a string literal when strlen is declared inline.
//
// Objects that are volatile are never read in a narrower width than their
// own, and neither are register variables (they have no bytes to offset).
#include "tools/parser/narrowing.h"

#include "tools/parser/conversions.h"
#include "tools/parser/diagnostics.h"
#include "tools/parser/expr_tree.h"
#include "tools/parser/folding.h"
#include "tools/parser/inline_expansion.h"
#include "tools/parser/scanner.h"
#include "tools/parser/settings.h"
#include "tools/parser/types.h"

namespace {

constexpr int kMaxDepth = 4096;  // the expression parser's own nesting bound lies below

void report_at(const Token* position, const char* text) {
    if (!position) {
        report_diagnostic(text);
        return;
    }
    report_diagnostic_at(DiagnosticPosition{position->line, position->column, position->length}, text);
}

// strlen of a string literal, for a strlen declared inline: the number of
// bytes before the literal's first zero byte. The call keeps its type.
bool fold_inline_strlen(ExprNode* call) {
    ExprNode* f = strip_conversions(call->u.left);
    if (!f || f->op != EOP_LEAF || !(f->u.leaf & LEAF_SYMBOL) || !f->u.symbol ||
        !(f->u.symbol->space & SPACE_INLINE) || symbol_name(f->u.symbol) != "strlen")
        return false;
    ExprNode* argument = call->u.right;
    if (argument && argument->op == EOP_ARGUMENT) {
        if (argument->u.right) return false;  // more than one argument
        argument = argument->u.left;
    }
    argument = strip_conversions(argument);
    if (!argument || argument->op != EOP_LEAF || !(argument->u.leaf & LEAF_LITERAL) ||
        !argument->u.literal || !argument->type ||
        (argument->type->kind != TK_POINTER && argument->type->kind != TK_ARRAY))
        return false;
    const std::string& bytes = argument->u.literal->bytes;
    size_t start = argument->u.value > 0 ? size_t(argument->u.value) : 0;
    if (start > bytes.size()) return false;
    size_t end = bytes.find('\0', start);
    if (end == std::string::npos) end = bytes.size();
    if (argument->u.literal->uses > 0) --argument->u.literal->uses;
    TypeNode* type = call->type;
    make_int_constant(call, int32_t(end - start));
    call->type = type;
    return true;
}

// The deferred diagnostics and the strlen folding, over the whole tree.
void diagnose(ExprNode* node, int depth) {
    if (!node || depth > kMaxDepth) return;
    if (node->op == EOP_LEAF) {
        if (node->u.leaf & LEAF_ZERO_DIVIDE) report_at(node->u.position, "zero divide");
        if (node->u.leaf & LEAF_ZERO_MODULUS) report_at(node->u.position, "zero modulus");
        return;
    }
    if (node->op == EOP_CALL && fold_inline_strlen(node)) return;
    diagnose(node->u.left, depth + 1);
    diagnose(node->u.middle, depth + 1);
    diagnose(node->u.right, depth + 1);
}

// ---- Widths ----

unsigned kind_of(const ExprNode* e) {
    const TypeNode* t = e && e->type ? without_enum(e->type) : nullptr;
    return t ? t->kind : 0;
}

// The size class of a type: 16 char, 32 short, 48 int, 64 long; a bit-field
// counts by its width; other kinds keep their own value.
unsigned type_class(const TypeNode* t) {
    t = without_enum(t);
    if (!t) return 0;
    if (is_bitfield_kind(t->kind)) {
        unsigned width = bitfield_width(t);
        return width > 16 ? 64 : width < 9 ? 16 : 32;
    }
    return t->kind & ~0x0Fu;
}

unsigned width_class(unsigned w) { return w & ~0x0Fu; }

bool is_narrowable_width(unsigned w) {
    return w == 16 || w == 17 || w == 32 || w == 33 || w == 48 || w == 49 || w == 64 || w == 65;
}

bool is_plain_integer(const ExprNode* e) {
    unsigned k = kind_of(e);
    return is_integer_kind(k) && !is_bitfield_kind(k);
}

// True when the node's value is needed in no more bits than the width holds.
bool fits_width(const ExprNode* e, unsigned w) {
    if (w == 0 || !e) return false;
    if (is_int_constant(e)) return true;
    unsigned c = type_class(e->type);
    return c != 0 && c <= width_class(w) && c < 80;
}

// True when the value lies in the range of a char, unsigned char, short or
// unsigned short type; false for every other type.
bool value_fits_type(int32_t v, const TypeNode* t) {
    switch (without_enum(t) ? without_enum(t)->kind : 0) {
    case TK_CHAR: return v >= -128 && v <= 127;
    case TK_UCHAR: return v >= 0 && v <= 255;
    case TK_SHORT: return v >= -32768 && v <= 32767;
    case TK_USHORT: return v >= 0 && v <= 65535;
    default: return false;
    }
}

// Retypes a node to the basic type of the wanted width's size class. The
// result is unsigned when the node was unsigned or a pointer, or (for the
// wanted width unsigned char) when it combines an unsigned char operand.
// A node whose type a dropped conversion fixed keeps it, and a node is never
// widened by it.
void narrow_node_type(ExprNode* q, unsigned w) {
    if (!q || (q->flags & EXPR_CONVERTED) || !is_narrowable_width(w)) return;
    const TypeNode* t = without_enum(q->type);
    if (!t) return;
    bool pointer = t->kind == TK_POINTER;
    if (!pointer && (!is_integer_kind(t->kind) || is_bitfield_kind(t->kind))) return;
    if (!pointer && (t->kind & ~0x0Fu) < width_class(w)) return;
    bool is_unsigned = pointer || is_unsigned_kind(t->kind);
    if (w == TK_UCHAR && is_binary_op(q->op) &&
        (kind_of(q->u.left) == TK_UCHAR || kind_of(q->u.right) == TK_UCHAR))
        is_unsigned = true;
    unsigned kind = width_class(w) | (is_unsigned ? 1u : 0u);
    q->type = basic_type(TypeKind(kind));
    if (q->op == EOP_LEAF && is_int_constant(q)) q->u.value = reduce_to_kind(q->u.value, kind);
}

TypeNode* bit_field_type(unsigned kind, unsigned position, unsigned width) {
    TypeNode* t = new_type_node(kind, nullptr);
    t->info = (width << 8) | position;
    return t;
}

// ---- Memory operands ----

bool is_volatile_symbol(const SymbolNode* s) { return s && (s->space & SPACE_VOLATILE); }

// A named object in memory that may be read at other byte offsets.
bool is_offsettable_leaf(const ExprNode* e) {
    if (!e || e->op != EOP_LEAF || !(e->u.leaf & LEAF_MEMORY) || (e->u.leaf & LEAF_LITERAL) ||
        !(e->u.leaf & LEAF_SYMBOL))
        return false;
    const SymbolNode* s = e->u.symbol;
    return s && !is_volatile_symbol(s) && s->storage != STORAGE_REGISTER;
}

// True when the indirection reads through a pointer to a volatile object.
bool reads_volatile(const ExprNode* indirection) {
    const ExprNode* address = indirection->u.left;
    const TypeNode* p = address ? without_enum(address->type) : nullptr;
    if (p && p->kind == TK_POINTER && (p->info & SPACE_VOLATILE)) return true;
    if (address && address->op == EOP_LEAF && (address->u.leaf & LEAF_SYMBOL) &&
        is_volatile_symbol(address->u.symbol))
        return true;
    return false;
}

// Bit-fields are read in the narrowest unit that holds them: a long field
// within one half of its unit becomes a short field, a short field within
// one byte an unsigned char field. Returns the byte offset to add.
int narrow_bit_field(ExprNode* e) {
    const TypeNode* t = without_enum(e->type);
    if (!t || !is_bitfield_kind(t->kind)) return 0;
    unsigned p = bitfield_position(t), width = bitfield_width(t), end = p + width;
    unsigned kind = t->kind;
    int added = 0;
    if (kind == TK_BITFIELD_LONG) {
        if (p >= 16) {
            p -= 16;
        } else if (end <= 16) {
            added += 2;
        } else if (p >= 8 && end <= 24 && !parser_settings.b) {
            p -= 8;
            added += 1;
        } else {
            return 0;
        }
        kind = TK_BITFIELD_SHORT;
        end = p + width;
    }
    if (kind == TK_BITFIELD_SHORT || kind == TK_BITFIELD_INT) {
        if (p >= 8) {
            p -= 8;
            kind = TK_BITFIELD_CHAR;
        } else if (end <= 8) {
            added += 1;
            kind = TK_BITFIELD_CHAR;
        }
    }
    if (kind != t->kind) e->type = bit_field_type(kind, p, width);
    return added;
}

void narrow_leaf(ExprNode* e, unsigned w) {
    if (e->u.leaf & LEAF_ZERO_DIVIDE || e->u.leaf & LEAF_ZERO_MODULUS) return;
    unsigned k = kind_of(e);
    if (is_offsettable_leaf(e) && is_bitfield_kind(k)) {
        e->u.value += narrow_bit_field(e);
        return;
    }
    if (w == 0) return;
    if (is_offsettable_leaf(e)) {
        uint8_t converted = e->flags & EXPR_CONVERTED;
        e->flags &= uint8_t(~EXPR_CONVERTED);
        unsigned c = width_class(w);
        if ((k == TK_LONG || k == TK_ULONG) && (c == 16 || c == 32)) {
            e->u.value += c == 16 ? 3 : 2;
            narrow_node_type(e, w);
        } else if (c == 16 && (k == TK_SHORT || k == TK_USHORT || k == TK_INT || k == TK_UINT ||
                               (k == TK_POINTER && !converted && type_size(e->type) == 2))) {
            e->u.value += 1;
            narrow_node_type(e, w);
        }
        e->flags |= converted;
        return;
    }
    if (is_int_constant(e) && w < k) narrow_node_type(e, w);
}

// Adds n bytes to an address tree.
void add_address_offset(ExprNode*& address, int32_t n) {
    if (address->op == EOP_LEAF && !(address->u.leaf & LEAF_MEMORY) && (address->u.leaf & LEAF_SYMBOL)) {
        address->u.value += n;
        return;
    }
    if (address->op == EOP_ADD && is_int_constant(address->u.right) && kind_of(address->u.right) <= TK_UINT) {
        address->u.right = make_constant(address->u.right->type, address->u.right->u.value + n);
        return;
    }
    ExprNode* sum = new_expr_node(EOP_ADD);
    sum->type = address->type;
    sum->u.left = address;
    sum->u.right = make_constant(basic_type(TK_INT), n);
    address = sum;
}

// The walk itself.
void narrow(ExprNode* q, unsigned w, int depth);

void narrow_operands_plain(ExprNode* q, int depth) {
    narrow(q->u.left, 0, depth + 1);
    narrow(q->u.middle, 0, depth + 1);
    narrow(q->u.right, 0, depth + 1);
}

// A shift count: the code generator shifts by the count's whole value, so
// where narrowing leaves it in a type wider than the width wanted while its
// operands were computed in that width (-(unsigned long)x whose negation
// keeps int over an unsigned char operand), the count holds only its low
// bits right: it is converted to the width (keeping its signedness), which
// for every count below the shifted type's width is its value.
void narrow_shift_count(ExprNode*& count, unsigned w, int depth) {
    narrow(count, w, depth);
    if (!count || !is_narrowable_width(w) || !is_plain_integer(count)) return;
    if (count->op == EOP_LEAF || count->op == EOP_INDIRECT || count->op == EOP_CALL) return;  // read whole
    if (type_size(count->type) <= (width_class(w) == 16 ? 1 : 2)) return;
    ExprNode* conversion = new_expr_node(EOP_CONVERT);
    conversion->type = basic_type(TypeKind(width_class(w) | (is_unsigned_kind(kind_of(count)) ? 1u : 0u)));
    conversion->u.left = count;
    count = conversion;
}

void narrow_assignment(ExprNode* q, int depth) {
    ExprNode* target = q->u.left;
    narrow(target, 0, depth + 1);
    const TypeNode* tt = target ? without_enum(target->type) : nullptr;
    if (!tt) return;
    const TypeNode* qt = without_enum(q->type);
    if (qt && is_bitfield_kind(qt->kind) && is_bitfield_kind(tt->kind) && qt != tt) q->type = target->type;
    if (q->op == EOP_POST_INC || q->op == EOP_POST_DEC) return;  // their values are unused below
    unsigned right_width = 0;
    switch (tt->kind) {
    case TK_CHAR: case TK_UCHAR: case TK_SHORT: case TK_USHORT: case TK_INT: case TK_UINT:
        right_width = tt->kind;
        break;
    case TK_BITFIELD_LONG:
        right_width = bitfield_width(tt) > 16 ? TK_ULONG : bitfield_width(tt) > 8 ? TK_USHORT : TK_UCHAR;
        break;
    case TK_BITFIELD_SHORT:
    case TK_BITFIELD_INT:
        right_width = bitfield_width(tt) > 8 ? TK_USHORT : TK_UCHAR;
        break;
    case TK_BITFIELD_CHAR: right_width = TK_UCHAR; break;
    default: break;
    }
    if (q->op == EOP_SHL_ASSIGN)
        narrow_shift_count(q->u.right, right_width, depth + 1);
    else
        narrow(q->u.right, right_width, depth + 1);
}

void narrow_conversion(ExprNode* q, unsigned w, int depth) {
    ExprNode* operand = q->u.left;
    unsigned ck = kind_of(q);
    // Only integer conversions are made narrower: a conversion from a real
    // or a pointer keeps its full width.
    if (w != 0 && w < ck && ck <= TK_ULONG && is_integer_kind(kind_of(operand)) && !(q->flags & EXPR_CONVERTED))
        narrow_node_type(q, w);
    ck = kind_of(q);
    narrow(operand, ck > 63 ? 0 : ck, depth + 1);
    if (!operand) return;
    unsigned ok = kind_of(operand);
    if (is_bitfield_kind(ok) || is_floating_kind(ok) || ok == TK_POINTER || !is_integer_kind(ok)) return;
    if (!is_integer_kind(ck) || is_bitfield_kind(ck)) return;
    if (operand->op == EOP_SHR) return;
    if (is_int_constant(operand)) {
        operand->type = q->type;
        operand->u.value = reduce_to_kind(operand->u.value, ck);
        return;
    }
    // The operand then carries the signedness itself. Only values computed
    // here or read from a plain object take it: an assignment, a call or a
    // conditional keeps the type of what it stores or returns.
    bool retypable = operand->op == EOP_LEAF || operand->op == EOP_ADD || operand->op == EOP_SUB ||
                     operand->op == EOP_MUL || operand->op == EOP_AND || operand->op == EOP_OR ||
                     operand->op == EOP_XOR || operand->op == EOP_NEGATE || operand->op == EOP_COMPLEMENT ||
                     operand->op == EOP_SHL;
    if (retypable && type_class(operand->type) == type_class(q->type) && !(operand->flags & EXPR_CONVERTED) &&
        !(operand->op == EOP_LEAF && (operand->u.leaf & LEAF_SYMBOL) && is_volatile_symbol(operand->u.symbol)))
        operand->type = q->type;
}

void narrow_call(ExprNode* q, int depth) {
    for (ExprNode* a = q->u.right; a;) {
        ExprNode* argument = a->op == EOP_ARGUMENT ? a->u.left : a;
        if (argument) {
            argument->flags |= EXPR_CONVERTED;
            unsigned k = kind_of(argument);
            narrow(argument, parser_settings.nw && (k == TK_CHAR || k == TK_UCHAR) ? k : 0u, depth + 1);
        }
        a = a->op == EOP_ARGUMENT ? a->u.right : nullptr;
    }
    ExprNode* f = strip_conversions(q->u.left);
    if (f && f->op == EOP_LEAF && (f->u.leaf & LEAF_SYMBOL) && f->u.symbol && (f->u.symbol->space & SPACE_INLINE)) {
        // An inline function with a body is not written: a call of it that
        // was not expanded in place has nothing to call.
        if (inline_function_replaces_calls(f->u.symbol)) report_diagnostic("invalid inline function usage");
        return;
    }
    narrow(q->u.left, 0, depth + 1);
}

void narrow_indirection(ExprNode* q, unsigned w, int depth) {
    unsigned k = kind_of(q);
    // A bit-field read through a near pointer uses the narrowest unit that
    // holds it, as a named one does; a volatile one keeps its unit.
    if (is_bitfield_kind(k) && q->u.left && !reads_volatile(q) && kind_of(q->u.left) == TK_POINTER &&
        type_size(q->u.left->type) <= 2) {
        if (int added = narrow_bit_field(q)) add_address_offset(q->u.left, added);
        narrow(q->u.left, 0, depth + 1);
        return;
    }
    if (w != 0 && is_integer_kind(w) && w <= TK_UINT && is_integer_kind(k) && !is_bitfield_kind(k) &&
        k <= TK_ULONG && width_class(w) < type_class(q->type) && !reads_volatile(q) && q->u.left) {
        int32_t wanted_size = width_class(w) == 16 ? 1 : 2;
        add_address_offset(q->u.left, type_size(q->type) - wanted_size);
        q->flags &= uint8_t(~EXPR_CONVERTED);
        narrow_node_type(q, w);
    }
    narrow(q->u.left, 0, depth + 1);
}

void narrow_division(ExprNode* q, unsigned w, int depth) {
    ExprNode* a = q->u.left;
    ExprNode* b = q->u.right;
    narrow(a, 0, depth + 1);
    narrow(b, 0, depth + 1);
    if (!a || !b || w == 0 || w >= kind_of(q) || !fits_width(a, w) || !fits_width(b, w)) return;
    bool a_unsigned = is_unsigned_kind(kind_of(a));
    bool b_unsigned = is_unsigned_kind(kind_of(b));
    if (!is_int_constant(b)) {
        if (a_unsigned == b_unsigned && !is_int_constant(a)) narrow_node_type(q, w);
        return;
    }
    if ((a_unsigned == b_unsigned || a_unsigned) && !is_int_constant(a) && value_fits_type(b->u.value, a->type))
        narrow_node_type(q, w);
}

// A memory leaf read at another offset in another type.
void read_leaf_as(ExprNode* q, ExprNode* leaf, int32_t offset, TypeKind kind) {
    take_operands(q, leaf);
    q->u.value = leaf->u.value + offset;
    q->type = basic_type(kind);
    q->flags = 0;
}

// (long >> 8k) and (short >> 8) read straight from the byte that holds the
// wanted bits. Returns true when the shift was replaced.
bool narrow_constant_shift(ExprNode* q, unsigned w) {
    ExprNode* left = q->u.left;
    ExprNode* count = q->u.right;
    if (w == 0 || !is_int_constant(count) || !is_offsettable_leaf(left)) return false;
    unsigned lk = kind_of(left);
    int32_t n = count->u.value;
    bool leaf_unsigned = is_unsigned_kind(lk);
    unsigned c = width_class(w);
    if ((lk == TK_LONG || lk == TK_ULONG) && w <= TK_UINT && (c == 16 || c == 32 || c == 48)) {
        int32_t s = c == 16 ? 1 : 2;
        TypeKind narrow_kind = c == 16 ? (leaf_unsigned ? TK_UCHAR : TK_CHAR) : (leaf_unsigned ? TK_USHORT : TK_SHORT);
        if (q->op == EOP_SHL && n == 8) {
            left->u.value += 2;
            left->type = basic_type(TK_USHORT);
            narrow_node_type(q, w);
            return true;
        }
        if (q->op != EOP_SHR) return false;
        if (n == 8) {
            read_leaf_as(q, left, 3 - s, narrow_kind);
            return true;
        }
        if (n == 16) {
            read_leaf_as(q, left, 2 - s, narrow_kind);
            return true;
        }
        if (n == 24) {
            read_leaf_as(q, left, 0, leaf_unsigned ? TK_UCHAR : TK_CHAR);
            return true;
        }
        if (n > 16 && n < 32) {
            // The high half shifted by the rest, in the high half's own
            // signedness so that an unsigned value shifts in zeros.
            left->type = basic_type(leaf_unsigned ? TK_USHORT : TK_SHORT);
            q->u.right = make_constant(count->type, n - 16);
            q->type = left->type;
            return true;
        }
        return false;
    }
    if ((lk == TK_SHORT || lk == TK_USHORT || lk == TK_INT || lk == TK_UINT) && c == 16 && q->op == EOP_SHR &&
        n == 8) {
        read_leaf_as(q, left, 0, w == TK_UCHAR ? TK_UCHAR : TK_CHAR);
        return true;
    }
    return false;
}

// (int)c << n of a char c needs no widening of its own: the shift itself
// works in its type, so a conversion to that type over a plain integer leaf
// of the same signedness and no wider kind is dropped, and the leaf may then
// be read in another width below.
void drop_shift_widening(ExprNode* q) {
    ExprNode* conversion = q->u.left;
    if (!conversion || conversion->op != EOP_CONVERT || !conversion->u.left) return;
    ExprNode* leaf = conversion->u.left;
    unsigned qk = kind_of(q);
    unsigned lk = kind_of(leaf);
    if (leaf->op != EOP_LEAF || kind_of(conversion) != qk || !is_plain_integer(q) || !is_plain_integer(leaf) ||
        lk > qk || is_unsigned_kind(lk) != is_unsigned_kind(qk))
        return;
    q->u.left = leaf;
}

void narrow_shift(ExprNode* q, unsigned w, int depth) {
    drop_shift_widening(q);
    if (narrow_constant_shift(q, w)) return;
    ExprNode* left = q->u.left;
    ExprNode* count = q->u.right;
    narrow(left, q->op == EOP_SHL ? w : 0, depth + 1);
    // A constant count keeps its type: the shift-by-constant forms of the
    // code generator take it as it is.
    bool char_left = left && type_class(left->type) == 16;
    if (!is_int_constant(count)) narrow_shift_count(q->u.right, char_left ? TK_UCHAR : TK_USHORT, depth + 1);
    count = q->u.right;
    if (!left) return;
    unsigned lk = kind_of(left);
    if (q->op == EOP_SHR) {
        if (is_int_constant(left)) {
            int32_t v = left->u.value;
            if (w == TK_UCHAR && v >= 0 && v <= (type_class(left->type) == 16 ? 127 : 255)) narrow_node_type(q, w);
            return;
        }
        if ((lk | 1u) == (w | 1u)) return;
        if (w == (lk & ~1u) && count && kind_of(count) == (w | 1u) && is_unsigned_kind(kind_of(q))) return;
        // A right shift brings high bits down: only a left operand whose
        // whole value lies within the width may be shifted in it.
        if (fits_width(left, w) && is_plain_integer(left)) narrow_node_type(q, w);
        return;
    }
    if (fits_width(left, w)) narrow_node_type(q, w);
}

// (x & m) == k on a long x: the test reads only the byte or the two bytes
// that hold every bit of m and k.
void narrow_bit_test(ExprNode* q) {
    ExprNode* mask_and = q->u.left;
    ExprNode* k = q->u.right;
    if (!mask_and || mask_and->op != EOP_AND || !is_int_constant(k)) return;
    ExprNode* x = mask_and->u.left;
    ExprNode* m = mask_and->u.right;
    unsigned xk = kind_of(x);
    if (!is_int_constant(m) || !is_offsettable_leaf(x) || (xk != TK_LONG && xk != TK_ULONG)) return;
    if (mask_and->flags & EXPR_CONVERTED) return;
    uint32_t mv = uint32_t(m->u.value), kv = uint32_t(k->u.value);
    uint32_t bits = mv | kv;
    if (bits == 0 || (kv & ~mv) != 0) return;
    // Windows from the narrowest: one byte (bits 0-7, 8-15, ...), then two.
    struct Window { unsigned shift; unsigned bytes; };
    const Window windows[] = {{0, 1}, {8, 1}, {16, 1}, {24, 1}, {0, 2}, {8, 2}, {16, 2}};
    for (const Window& wnd : windows) {
        uint32_t span = (wnd.bytes == 1 ? 0xFFu : 0xFFFFu) << wnd.shift;
        if ((bits & ~span) != 0) continue;
        int32_t byte_position = int32_t(4 - wnd.bytes - wnd.shift / 8);
        TypeKind kind = wnd.bytes == 1 ? TK_UCHAR : TK_USHORT;
        x->u.value += byte_position;
        x->type = basic_type(kind);
        mask_and->type = basic_type(kind);
        mask_and->u.right = make_constant(basic_type(kind), int32_t(mv >> wnd.shift));
        if (kv != 0) q->u.right = make_constant(basic_type(kind), int32_t(kv >> wnd.shift));
        return;
    }
}

// Whether constant k, read in the comparison type `common`, lies in the
// range of the integer type `t`.
bool constant_fits(const ExprNode* k, const TypeNode* common, const TypeNode* t) {
    IntWidth width = width_of_kind(without_enum(common)->kind);
    int64_t v = reduce_to_width(k->u.value, width);
    if (width == IntWidth::UInt16) v = uint16_t(uint32_t(v));
    if (width == IntWidth::UInt32) v = uint32_t(v);
    int bits = int(type_size(t)) * 8;
    if (bits <= 0 || bits >= 32) return true;
    int64_t low = is_unsigned_kind(without_enum(t)->kind) ? 0 : -(int64_t(1) << (bits - 1));
    int64_t high = is_unsigned_kind(without_enum(t)->kind) ? (int64_t(1) << bits) - 1
                                                             : (int64_t(1) << (bits - 1)) - 1;
    return v >= low && v <= high;
}

// An operand narrowed below its own type keeps its value, but the other
// operand may then meet it in another type: (84UL & c) > (signed char)-85
// compares in unsigned long, the narrowed (unsigned char)(c & 84) with the
// signed char in int. Where the type the two operands meet in changes, the
// narrowed operand is converted back to its former type.
void keep_comparison_type(ExprNode* q, TypeNode* const before[2]) {
    ExprNode** sides[2] = {&q->u.left, &q->u.right};
    if (!*sides[0] || !*sides[1] || !before[0] || !before[1]) return;
    for (int i = 0; i < 2; ++i) {
        unsigned was = without_enum(before[i])->kind, now = kind_of(*sides[i]);
        if (!is_integer_kind(was) || !is_integer_kind(now) || is_bitfield_kind(was)) return;
    }
    TypeNode* common_before = arithmetic_result_type(before[0], before[1]);
    TypeNode* common_after = arithmetic_result_type((*sides[0])->type, (*sides[1])->type);
    bool keep_common = common_before->kind != common_after->kind;
    for (int i = 0; i < 2; ++i) {
        if (kind_of(*sides[i]) == without_enum(before[i])->kind) continue;
        // A constant on the other side beyond the narrowed type's range is
        // compared in the former type as well (a byte against 0xFFFFFEE8UL).
        const ExprNode* other = *sides[1 - i];
        if (!keep_common && !(is_int_constant(other) && !constant_fits(other, common_before, (*sides[i])->type)))
            continue;
        ExprNode* conversion = new_expr_node(EOP_CONVERT);
        conversion->type = before[i];
        conversion->u.left = *sides[i];
        *sides[i] = conversion;
    }
}

void narrow_comparison(ExprNode* q, unsigned w, int depth) {
    if ((q->op == EOP_EQ || q->op == EOP_NE)) narrow_bit_test(q);
    if (width_class(w) == 16 && is_integer_kind(kind_of(q)) && !(q->flags & EXPR_CONVERTED))
        q->type = basic_type(TK_UCHAR);
    // A char compared with the 0 or 1 of a comparison: both sides are
    // compared as chars of the char's signedness.
    ExprNode* l = q->u.left;
    ExprNode* r = q->u.right;
    if (l && r && is_comparison(q->op)) {
        for (int side = 0; side < 2; ++side) {
            ExprNode* chars = side == 0 ? r : l;
            ExprNode* test = side == 0 ? l : r;
            unsigned ck = kind_of(chars);
            if ((ck == TK_CHAR || ck == TK_UCHAR) && is_comparison(test->op) && !(test->flags & EXPR_CONVERTED)) {
                narrow(chars, ck, depth + 1);
                narrow(test, 0, depth + 1);
                // The same signedness on both sides keeps relations right
                // for unsigned chars above 127.
                test->type = basic_type(TypeKind(ck));
                return;
            }
        }
    }
    TypeNode* before[2] = {l ? l->type : nullptr, r ? r->type : nullptr};
    for (ExprNode* operand : {q->u.left, q->u.right}) {
        if (!operand) continue;
        unsigned k = kind_of(operand);
        narrow(operand, k > 63 ? 0 : k, depth + 1);
    }
    keep_comparison_type(q, before);
}

void narrow_arithmetic(ExprNode* q, unsigned w, int depth) {
    ExprNode* a = q->u.left;
    ExprNode* b = q->u.right;
    if (!a || !b) return;
    bool pointer_result = kind_of(q) == TK_POINTER;
    if ((q->op == EOP_ADD || q->op == EOP_SUB) && (pointer_result || kind_of(a) == TK_POINTER)) {
        if (kind_of(a) == TK_POINTER && kind_of(b) == TK_POINTER) {
            narrow(a, 0, depth + 1);
            narrow(b, 0, depth + 1);
            return;
        }
        // The index of a pointer sum keeps its full value when the pointer
        // may be wider than any narrowed index would reach. A pointer of at
        // most two bytes only sees the low 16 bits of a long index: it is read
        // as an unsigned 16-bit value.
        bool a_pointer = kind_of(a) == TK_POINTER;
        ExprNode* pointer = a_pointer ? a : b;
        ExprNode* index = a_pointer ? b : a;
        unsigned ik = kind_of(index);
        bool short_index = kind_of(pointer) == TK_POINTER && type_size(pointer->type) <= 2 &&
                           is_integer_kind(ik) && !is_bitfield_kind(ik) && ik >= 50 && ik <= TK_ULONG;
        narrow(pointer, 0, depth + 1);
        narrow(index, short_index ? unsigned(TK_USHORT) : 0u, depth + 1);
        return;
    }
    if (is_floating_kind(kind_of(a)) || is_floating_kind(kind_of(b)) || is_floating_kind(kind_of(q))) w = 0;
    narrow(a, w, depth + 1);
    narrow(b, w, depth + 1);
    if (fits_width(a, w) && fits_width(b, w)) narrow_node_type(q, w);
}

void narrow_bitwise(ExprNode* q, unsigned w, int depth) {
    ExprNode* a = q->u.left;
    ExprNode* b = q->u.right;
    if (!a || !b) return;
    if (q->op == EOP_AND && is_int_constant(b) && b->u.value >= 0 && b->u.value <= 255 && is_integer_kind(kind_of(q))) {
        bool volatile_read = (a->op == EOP_LEAF && (a->u.leaf & LEAF_SYMBOL) && is_volatile_symbol(a->u.symbol)) ||
                             (a->op == EOP_INDIRECT && reads_volatile(a));
        narrow(a, w == 0 && !volatile_read ? unsigned(TK_UCHAR) : w, depth + 1);
        if (!is_bitfield_kind(kind_of(a)) && fits_width(a, TK_UCHAR) && type_class(q->type) != 16 &&
            !(q->flags & EXPR_CONVERTED)) {
            q->type = basic_type(TK_UCHAR);
            q->u.right = make_constant(basic_type(TK_UCHAR), b->u.value);
            return;
        }
    } else if (q->op != EOP_AND || w != 0) {
        narrow(a, w, depth + 1);
    } else {
        narrow(a, 0, depth + 1);
    }
    b = q->u.right;
    narrow(b, w, depth + 1);
    if (w != 0 && fits_width(a, w) && fits_width(b, w)) narrow_node_type(q, w);
}

void narrow(ExprNode* q, unsigned w, int depth) {
    if (!q || depth > kMaxDepth) return;
    switch (q->op) {
    case EOP_LEAF: narrow_leaf(q, w); return;
    case EOP_WRAPPER: narrow(q->u.right, w, depth + 1); return;
    case EOP_COMMA:
        narrow(q->u.left, 0, depth + 1);
        narrow(q->u.right, w, depth + 1);
        if (fits_width(q->u.right, w)) {
            narrow_node_type(q, w);
        } else if (q->u.right && is_bitfield_kind(kind_of(q)) && q->u.right->op == EOP_LEAF &&
                   is_bitfield_kind(kind_of(q->u.right)) && kind_of(q->u.right) != kind_of(q)) {
            q->type = q->u.right->type;
        }
        return;
    case EOP_CONDITIONAL:
        narrow(q->u.left, 0, depth + 1);
        narrow(q->u.middle, w, depth + 1);
        narrow(q->u.right, w, depth + 1);
        if (fits_width(q->u.middle, w) && fits_width(q->u.right, w)) narrow_node_type(q, w);
        return;
    case EOP_ASSIGN: case EOP_ADD_ASSIGN: case EOP_SUB_ASSIGN: case EOP_MUL_ASSIGN:
    case EOP_SHL_ASSIGN: case EOP_AND_ASSIGN: case EOP_XOR_ASSIGN: case EOP_OR_ASSIGN:
    case EOP_POST_INC: case EOP_POST_DEC:
        narrow_assignment(q, depth);
        return;
    case EOP_DIV_ASSIGN: case EOP_MOD_ASSIGN: case EOP_SHR_ASSIGN:
        narrow(q->u.right, 0, depth + 1);
        narrow(q->u.left, 0, depth + 1);
        return;
    case EOP_NOT: narrow(q->u.left, 0, depth + 1); return;
    case EOP_CONVERT: narrow_conversion(q, w, depth); return;
    case EOP_CALL: narrow_call(q, depth); return;
    case EOP_NEGATE:
    case EOP_COMPLEMENT:
        narrow(q->u.left, w, depth + 1);
        if (fits_width(q->u.left, w)) narrow_node_type(q, w);
        return;
    case EOP_INDIRECT: narrow_indirection(q, w, depth); return;
    case EOP_DIV:
    case EOP_MOD: narrow_division(q, w, depth); return;
    case EOP_SHL:
    case EOP_SHR: narrow_shift(q, w, depth); return;
    case EOP_LT: case EOP_GE: case EOP_GT: case EOP_LE: case EOP_EQ: case EOP_NE:
    case EOP_ANDAND: case EOP_OROR:
        narrow_comparison(q, w, depth);
        return;
    case EOP_ADD:
    case EOP_SUB:
    case EOP_MUL: narrow_arithmetic(q, w, depth); return;
    case EOP_AND:
    case EOP_XOR:
    case EOP_OR: narrow_bitwise(q, w, depth); return;
    default:
        // Nothing to narrow here; bit-fields below are still read in their
        // narrowest unit.
        narrow_operands_plain(q, depth);
        return;
    }
}

}  // namespace

void narrow_tree(ExprNode* tree, int wanted_width) {
    if (!tree) return;
    int errors = error_count();
    diagnose(tree, 0);
    if (error_count() != errors) return;
    narrow(tree, unsigned(wanted_width), 0);
}
