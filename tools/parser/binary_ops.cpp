// The common entry of every binary node and the arithmetic, bitwise, shift
// and pointer operators: checks, result types, constant folding and the
// algebraic rewrites made before the code generator sees the tree.
#include <cmath>

#include "tools/parser/const_propagation.h"
#include "tools/parser/conversions.h"
#include "tools/parser/diagnostics.h"
#include "tools/parser/folding.h"
#include "tools/parser/operators.h"
#include "tools/parser/settings.h"

namespace {

bool is_pointer(const ExprNode* e) { return e->type && e->type->kind == TK_POINTER; }

// Bit width of an operand: a bit-field's width, else its size in bits.
int bit_width(const TypeNode* t) {
    if (is_bitfield_kind(t->kind)) return int(bitfield_width(t));
    return int(type_size(t)) * 8;
}

ExprNode* marked(ExprNode* e) {
    e->flags |= EXPR_NOT_LVALUE;
    return e;
}

ExprNode* rebuild(int op, ExprNode* left, ExprNode* right) {
    ExprNode* n = new_expr_node(op);
    n->u.left = left;
    n->u.right = right;
    return build_binary(n);
}

ExprNode* rebuild_unary(int op, ExprNode* operand) {
    ExprNode* n = new_expr_node(op);
    n->u.left = operand;
    return build_unary(n);
}

void mark_zero(ExprNode* zero, int op) {
    zero->u.leaf |= op == EOP_MOD ? LEAF_ZERO_MODULUS : LEAF_ZERO_DIVIDE;
    zero->u.position = copy_token_position();
}

// The range of values of an integer type, as mathematical values.
void type_range(const TypeNode* t, int64_t& low, int64_t& high) {
    int bits = bit_width(t);
    if (bits <= 0 || bits > 32) bits = 32;
    if (is_unsigned_kind(t->kind)) {
        low = 0;
        high = (int64_t(1) << bits) - 1;
    } else {
        low = -(int64_t(1) << (bits - 1));
        high = (int64_t(1) << (bits - 1)) - 1;
    }
}

bool fits(int64_t value, const TypeNode* t) {
    int64_t low, high;
    type_range(t, low, high);
    return value >= low && value <= high;
}

// The constant as a mathematical value of its type.
int64_t constant_value(const ExprNode* c) {
    unsigned kind = c->type->kind;
    if (kind == TK_UCHAR) return uint32_t(c->u.value) & 0xFF;
    if (kind == TK_USHORT || kind == TK_UINT) return uint32_t(c->u.value) & 0xFFFF;
    if (kind == TK_ULONG) return uint32_t(c->u.value);
    return c->u.value;
}

// ---- Pointer arithmetic ----

ExprNode* add_to_base(ExprNode* p, int32_t offset) {
    ExprNode* base = p;
    while (base->op == EOP_ADD) base = base->u.left;
    if (base->op != EOP_LEAF || (base->u.leaf & LEAF_MEMORY)) return nullptr;
    base->u.value = int32_t(uint32_t(base->u.value) + uint32_t(offset));
    if (base == p && !(base->u.leaf & (LEAF_SYMBOL | LEAF_LITERAL)) && p->type->kind == TK_POINTER) {
        uint32_t size = p->type->info & SPACE_SIZE;
        bool direct = base->u.value >= 0 && base->u.value <= 255;
        if (size == SPACE_TINY && !direct) {
            p->type = copy_type_node(p->type);
            p->type->info &= ~uint32_t(SPACE_TINY);
        } else if (size == 0 && base->u.value >= 1 && base->u.value <= 255) {
            p->type = copy_type_node(p->type);
            p->type->info |= SPACE_TINY;
        }
    }
    return p;
}

// Constant parts of an index move into the base address: p + (i + c) is
// (p + c) + i when p is a known address (not far: the 16-bit index would
// wrap differently from the 32-bit address).
ExprNode* offset_into_base(ExprNode* node) {
    if (node->op != EOP_ADD || (node->type->info & SPACE_SIZE) == SPACE_FAR) return node;
    ExprNode* base = node->u.left;
    while (base->op == EOP_ADD) base = base->u.left;
    if (base->op != EOP_LEAF || (base->u.leaf & LEAF_MEMORY)) return node;
    if ((base->u.leaf & LEAF_SYMBOL) && base->u.symbol->storage == STORAGE_PARAM && base->u.symbol->type &&
        (base->u.symbol->type->kind == TK_STRUCT || base->u.symbol->type->kind == TK_UNION))
        return node;
    ExprNode* index = node->u.right;
    auto signed_constant = [](const ExprNode* sum) {
        return sum->op == EOP_SUB ? -sum->u.right->u.value : sum->u.right->u.value;
    };
    auto is_offset_sum = [](const ExprNode* e) {
        return (e->op == EOP_ADD || e->op == EOP_SUB) && is_int_constant(e->u.right) &&
               !(e->flags & EXPR_CONVERTED);
    };
    if (is_offset_sum(index)) {
        base->u.value += signed_constant(index);
        node->u.right = index->u.left;
    } else if ((index->op == EOP_MUL || index->op == EOP_SHL) && is_int_constant(index->u.right) &&
               is_offset_sum(index->u.left) && type_size(index->u.left->type) > 1) {
        int32_t c = signed_constant(index->u.left);
        int32_t k = index->u.right->u.value;
        base->u.value += index->op == EOP_MUL ? int32_t(uint32_t(c) * uint32_t(k))
                                              : int32_t(uint32_t(c) << (uint32_t(k) & 31));
        index->u.left = index->u.left->u.left;
    } else if (index->op == EOP_CONVERT && index->u.left && index->u.left->type &&
               index->u.left->type->kind < TK_SHORT && index->type && type_size(index->type) > 1) {
        // A char widened: the index is the char itself, which the code
        // generator widens as its type says. A conversion between the two
        // char types stays: (unsigned char)c of a char c indexed tab[-1].
        node->u.right = index->u.left;
    }
    return node;
}

ExprNode* pointer_arithmetic(ExprNode* node) {
    ExprNode* left = node->u.left;
    ExprNode* right = node->u.right;
    int op = node->op;
    if (!is_pointer(left)) {
        // i + p becomes p + i.
        if (right->type->base && right->type->base->kind == TK_VOID)
            report_diagnostic("invalid void pointer");
        if (op != EOP_ADD) {
            report_diagnostic("invalid pointer operation");
            node->type = right->type;
            return node;
        }
        if (left->type->kind > 75) report_diagnostic("invalid pointer operand");
        std::swap(node->u.left, node->u.right);
        left = node->u.left;
        right = node->u.right;
    } else {
        if (left->type->base && left->type->base->kind == TK_VOID)
            report_diagnostic("invalid void pointer");
        if (op != EOP_ADD && op != EOP_SUB) {
            report_diagnostic("invalid pointer operation");
        } else if (op == EOP_SUB && is_pointer(right)) {
            if (!types_equal(left->type, right->type)) report_diagnostic("invalid pointer types");
            bool far = (left->type->info & SPACE_SIZE) == SPACE_FAR ||
                       (right->type->info & SPACE_SIZE) == SPACE_FAR;
            TypeNode* result = basic_type(far ? TK_LONG : TK_INT);
            node->type = result;
            int32_t size = left->type->base ? type_size(left->type->base) : 1;
            if (left->op == EOP_LEAF && right->op == EOP_LEAF &&
                !(left->u.leaf & LEAF_MEMORY) && !(right->u.leaf & LEAF_MEMORY) &&
                left->u.leaf == right->u.leaf && left->u.symbol == right->u.symbol &&
                left->u.literal == right->u.literal) {
                int32_t difference = int32_t(uint32_t(left->u.value) - uint32_t(right->u.value));
                if (size > 1) difference /= size;
                return make_constant(result, difference);
            }
            if (size > 1) {
                int k = power_of_two(size);
                ExprNode* count = make_int_constant(nullptr, k ? k : size);
                return rebuild(k ? EOP_SHR : EOP_DIV, node, count);
            }
            return node;
        } else if (right->type->kind > 75) {
            report_diagnostic("invalid pointer operand");
        }
    }
    node->type = left->type;
    int32_t size = left->type->base ? type_size(left->type->base) : 1;
    if (is_int_constant(right)) {
        if (right->u.value == 0) return marked(left);
        // The scaled offset, exactly: beyond the 32 bits of address arithmetic
        // it can reach no object.
        int64_t index = is_unsigned_kind(right->type->kind) ? int64_t(uint32_t(right->u.value))
                                                             : int64_t(right->u.value);
        int64_t scaled = index * size;
        if (scaled < INT32_MIN || scaled > INT32_MAX || (node->op == EOP_SUB && scaled == INT32_MIN))
            report_diagnostic("pointer offset out of range");
        int32_t offset = int32_t(uint32_t(uint64_t(scaled)));
        if (ExprNode* p = add_to_base(left, node->op == EOP_SUB ? int32_t(0u - uint32_t(offset)) : offset)) {
            p->flags &= uint8_t(~EXPR_CONVERTED);
            return p;
        }
        right->u.value = offset;
        return node;
    }
    node->u.right = scaled_index(right, size, left->type, object_reach(left));
    // A far address indexed by a scaled unsigned char: the index is unsigned.
    ExprNode* index = node->u.right;
    if (node->op == EOP_ADD && (node->type->info & SPACE_SIZE) == SPACE_FAR &&
        (index->op == EOP_MUL || index->op == EOP_SHL) && index->type && index->type->kind == TK_INT &&
        is_int_constant(index->u.right) && index->u.right->u.value > 0 && index->u.left->type &&
        index->u.left->type->kind == TK_UCHAR)
        index->type = basic_type(TK_UINT);
    return offset_into_base(node);
}

// ---- Arithmetic ----

ExprNode* fold_real(ExprNode* node) {
    ExprNode* left = node->u.left;
    ExprNode* right = node->u.right;
    // Both operands converted to the result type; a float result is
    // rounded to a single by make_real_constant.
    double a = real_operand_in_type(left, node->type), b = real_operand_in_type(right, node->type);
    double r = a;
    switch (node->op) {
    case EOP_ADD: r = a + b; break;
    case EOP_SUB: r = a - b; break;
    case EOP_MUL: r = a * b; break;
    case EOP_DIV: r = a / b; break;
    default: break;
    }
    for (ExprNode* e : {left, right})
        if (is_real_constant(e) && e->u.literal->uses > 0) --e->u.literal->uses;
    return make_real_constant(node, node->type, r);
}

ExprNode* fold_constants(ExprNode* node) {
    ExprNode* left = node->u.left;
    ExprNode* right = node->u.right;
    TypeNode* result = node->type;
    bool unsigned_left = is_unsigned_kind(without_enum(left->type)->kind);
    int32_t a = reduce_to_kind(left->u.value, result->kind);
    int32_t b = node->op == EOP_SHL || node->op == EOP_SHR ? int32_t(uint32_t(right->u.value) & 0xFF)
                                                           : reduce_to_kind(right->u.value, result->kind);
    if ((node->op == EOP_DIV || node->op == EOP_MOD) && b == 0) {
        mark_zero(right, node->op);
        return node;
    }
    int32_t value = 0;
    if (!fold_integer(node->op, a, b, width_of_kind(result->kind), unsigned_left, value))
        return node;
    ExprNode* leaf = make_int_constant(node, value);
    leaf->type = result;
    truncate_constant(leaf, result);
    return leaf;
}

// Step 8: right operand an integer constant c, left not constant.
ExprNode* rewrite_with_constant(ExprNode* node) {
    ExprNode* x = node->u.left;
    ExprNode* c = node->u.right;
    TypeNode* result = node->type;
    int op = node->op;
    int32_t cv = c->u.value;

    // (integer)(address constant) +- c: the address moves.
    if ((op == EOP_ADD || op == EOP_SUB) && x->op == EOP_CONVERT && x->u.left &&
        is_address_leaf(x->u.left) && x->u.left->type->kind == TK_POINTER &&
        type_size(x->u.left->type) >= type_size(c->type)) {
        x->u.left->u.value = int32_t(op == EOP_ADD ? uint32_t(x->u.left->u.value) + uint32_t(cv)
                                                   : uint32_t(x->u.left->u.value) - uint32_t(cv));
        return marked(convert_to(x, result));
    }
    // (t ? k1 : k2) op c with constant arms.
    if (x->op == EOP_CONDITIONAL && is_int_constant(x->u.middle) && is_int_constant(x->u.right)) {
        int32_t k = reduce_to_kind(cv, result->kind);
        if ((op == EOP_DIV || op == EOP_MOD) && k == 0) {
            mark_zero(c, op);
            return node;
        }
        bool unsigned_left = is_unsigned_kind(without_enum(x->type)->kind);
        for (ExprNode* arm : {x->u.middle, x->u.right}) {
            int32_t folded = 0;
            // The arm's value as the conditional's type holds it (-31205 of
            // t ? -31205 : 255u is 34331), then in the operation's type.
            int32_t armv = reduce_to_kind(reduce_to_kind(arm->u.value, without_enum(x->type)->kind), result->kind);
            if (op == EOP_SHL || op == EOP_SHR) k = int32_t(uint32_t(cv) & 0xFF);
            fold_integer(op, armv, k, width_of_kind(result->kind), unsigned_left, folded);
            arm->u.value = reduce_to_kind(folded, result->kind);
            arm->type = result;
        }
        x->type = result;
        return x;
    }
    if (cv == 0) {
        switch (op) {
        case EOP_DIV:
        case EOP_MOD: mark_zero(c, op); return node;
        case EOP_SHL:
        case EOP_SHR:
        case EOP_XOR:
        case EOP_OR:
        case EOP_ADD:
        case EOP_SUB: return marked(convert_to(x, result));
        case EOP_MUL:
        case EOP_AND: return constant_keeping(x, result, 0);  // x's side effects stay
        default: return node;
        }
    }
    // (k - x) +- c becomes (k +- c) - x.
    if ((op == EOP_ADD || op == EOP_SUB) && x->op == EOP_SUB && is_int_constant(x->u.left) &&
        x->type == result) {
        int32_t k = 0;
        fold_integer(op, x->u.left->u.value, cv, width_of_kind(result->kind), false, k);
        if (k == 0) return rebuild_unary(EOP_NEGATE, convert_to(x->u.right, result));
        x->u.left = make_constant(result, k);
        return convert_to(x, result);
    }
    if (cv == 1) {
        if (op == EOP_DIV || op == EOP_MUL) return marked(convert_to(x, result));
        if (op == EOP_MOD) return constant_keeping(x, result, 0);
    }
    bool unsigned_result = is_unsigned_kind(result->kind);
    if (reduce_to_kind(cv, result->kind) == -1 || (result->kind >= TK_LONG && cv == -1)) {
        switch (op) {
        case EOP_MUL: return rebuild_unary(EOP_NEGATE, convert_to(x, result));
        case EOP_DIV:
            if (!unsigned_result) return rebuild_unary(EOP_NEGATE, convert_to(x, result));
            break;
        case EOP_XOR: return rebuild_unary(EOP_COMPLEMENT, convert_to(x, result));
        case EOP_OR: return constant_keeping(x, result, -1);
        case EOP_AND: return marked(convert_to(x, result));
        default: break;
        }
    }
    if (x->type->kind >= 80) return node;
    int n = bit_width(x->type);
    uint32_t mask = n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1;
    int k = power_of_two(cv);
    bool x_unsigned = is_unsigned_kind(x->type->kind);
    bool same_size = type_size(x->type) == type_size(result);
    switch (op) {
    case EOP_DIV:
        if (k && (x_unsigned || unsigned_result)) {
            node->op = EOP_SHR;
            node->u.left = convert_to(x, result);
            make_int_constant(c, k);
        }
        break;
    case EOP_SHR:
        if (x_unsigned && cv >= n) return constant_keeping(x, result, 0);
        break;
    case EOP_MOD:
        if (k && (x_unsigned || unsigned_result)) {
            node->op = EOP_AND;
            c->u.value = cv - 1;
            c->type = result;
            return rewrite_with_constant(node);
        }
        break;
    case EOP_AND:
        if ((uint32_t(cv) & mask) == mask && (same_size || x_unsigned))
            return marked(convert_to(x, result));
        break;
    case EOP_SHL:
        if (cv >= bit_width(promoted_type(x->type, false))) return constant_keeping(x, result, 0);
        break;
    case EOP_XOR:
        if (((n == 16 && result->kind < TK_LONG) || n == 32) && (uint32_t(cv) & mask) == mask &&
            (same_size || (x_unsigned && (uint32_t(cv) & ~mask) == 0)))
            return rebuild_unary(EOP_COMPLEMENT, convert_to(x, result));
        break;
    case EOP_OR:
        if ((uint32_t(cv) & mask) == mask && (same_size || (x_unsigned && (uint32_t(cv) & ~mask) == 0)))
            return constant_keeping(x, result, cv);  // every bit of x is set in c: x | c is c
        break;
    case EOP_MUL:
        if (k) {
            node->op = EOP_SHL;
            make_int_constant(c, k);
        }
        break;
    default: break;
    }
    return node;
}

// Step 10: reassociation of two constant operands, only where no
// intermediate value can overflow the result type.
ExprNode* reassociate(ExprNode* node) {
    ExprNode* inner = node->u.left;
    ExprNode* c2 = node->u.right;
    if (!is_binary_op(node->op) || !is_int_constant(c2) || !inner || !is_binary_op(inner->op) ||
        !is_int_constant(inner->u.right))
        return node;
    ExprNode* c1 = inner->u.right;
    ExprNode* x = inner->u.left;
    TypeNode* type = node->type;
    if (!type || type->kind >= 80 || !inner->type || !types_equal(inner->type, type)) return node;
    int64_t a = constant_value(c1), b = constant_value(c2);
    int op = node->op, iop = inner->op;
    IntWidth width = width_of_kind(type->kind);
    auto combined = [&](int new_op, int64_t value) {
        if (!fits(value, type)) return node;
        inner->op = uint8_t(new_op);
        inner->u.right = make_constant(type, int32_t(value));
        inner->flags |= EXPR_NOT_LVALUE;
        return marked(convert_to(inner, type));
    };
    int bits = int(type_size(type)) * 8;
    if (op == EOP_DIV && iop == EOP_MUL && b > 0 && a > 0 && a % b == 0) {
        // x * c1 must not overflow for any value of x's own type.
        int64_t low, high;
        type_range(x->type, low, high);
        if (!fits(low * a, type) || !fits(high * a, type)) return node;
        if (a / b == 1) return marked(convert_to(x, type));
        return combined(EOP_MUL, a / b);
    }
    if (op == EOP_MUL && iop == EOP_MUL) {
        int32_t product = 0;
        fold_integer(EOP_MUL, c1->u.value, c2->u.value, width, false, product);
        inner->u.right = make_constant(type, product);
        return marked(convert_to(inner, type));
    }
    if (op == EOP_DIV && iop == EOP_DIV && a > 0 && b > 0) return combined(EOP_DIV, a * b);
    // (x +- c1) * c2 and (x +- c1) << c2 distribute: exact in wrap-around arithmetic.
    if ((iop == EOP_ADD || iop == EOP_SUB) &&
        ((op == EOP_MUL && b > 0) || (op == EOP_SHL && b >= 0 && b < bits))) {
        int32_t folded = 0;
        fold_integer(op, c1->u.value, c2->u.value, width, false, folded);
        // x is shifted in the sum's type (a shift keeps its left operand's):
        // (i + 1L) << 4 shifts a long.
        ExprNode* scaled = rebuild(op, convert_to(x, type), make_constant(type, c2->u.value));
        return marked(convert_to(rebuild(iop, scaled, make_constant(type, folded)), type));
    }
    if ((op == EOP_SHL && iop == EOP_SHL) || (op == EOP_SHR && iop == EOP_SHR)) {
        if (a < 0 || b < 0 || a + b >= bits) return node;
        return combined(op, a + b);
    }
    if ((op == EOP_ADD || op == EOP_SUB) && (iop == EOP_ADD || iop == EOP_SUB)) {
        bool agree = op == iop;
        int32_t c = 0;
        fold_integer(agree ? EOP_ADD : EOP_SUB, c1->u.value, c2->u.value, width, false, c);
        if (c == 0) return marked(convert_to(x, type));
        int new_op = iop;
        if (!is_unsigned_kind(type->kind) && c < 0 && c != reduce_to_kind(INT32_MIN, type->kind)) {
            c = -c;
            new_op = iop == EOP_ADD ? EOP_SUB : EOP_ADD;
        }
        inner->op = uint8_t(new_op);
        inner->u.right = make_constant(type, c);
        return marked(convert_to(inner, type));
    }
    return node;
}

// Two negations met by +, -, * or /, or two complements met by & or |:
// they may be taken out only when each one is made in the operation's type,
// or is signed and widens to it as the value it stands for (a negated
// unsigned int widened to long is 65536 - x, not -x; a complemented one
// keeps its high word clear where ~(long)x sets it). Their operands must meet in that type as well: the negation of
// a bit-field is an int where the field itself is taken as unsigned, so
// -f * -1 multiplies in int and f * 1 in unsigned.
bool negations_distribute(const ExprNode* a, const ExprNode* b) {
    TypeNode* result = arithmetic_result_type(a->type, b->type);
    for (const ExprNode* n : {a, b})
        if (!types_equal(n->type, result) && is_unsigned_kind(n->type->kind)) return false;
    if (!a->u.left || !b->u.left || !a->u.left->type || !b->u.left->type) return false;
    // A field's negation made an int is cut to 16 bits before it widens:
    // -f of a 16-bit field holding 65535 is 1, so (-f) - (-l) of a long l is
    // not l - f (-65532 for 4).
    for (const ExprNode* n : {a, b})
        if (is_bitfield_kind(n->u.left->type->kind) && !types_equal(n->type, result)) return false;
    return types_equal(arithmetic_result_type(a->u.left->type, b->u.left->type), result);
}

// A conversion that keeps every value of its operand (an integer widened,
// unsigned or into a signed type): (long)x - x is 0, (signed char)c ^ c
// with an unsigned char c is not.
bool keeps_every_value(const ExprNode* conversion) {
    const ExprNode* x = conversion->u.left;
    if (!x || !x->type || !conversion->type) return false;
    unsigned from = without_enum(x->type)->kind, to = without_enum(conversion->type)->kind;
    if (!is_integer_kind(from) || !is_integer_kind(to) || is_bitfield_kind(from)) return false;
    unsigned from_size = type_size(x->type), to_size = type_size(conversion->type);
    if (to_size > from_size) return is_unsigned_kind(from) || !is_unsigned_kind(to);
    return to_size == from_size && is_unsigned_kind(from) == is_unsigned_kind(to);
}

// Step 1: unary operators distributed over both operands.
ExprNode* distribute(ExprNode* node) {
    ExprNode* a = node->u.left;
    ExprNode* b = node->u.right;
    int op = node->op;
    if (a->op == EOP_COMPLEMENT && b->op == EOP_COMPLEMENT && (op == EOP_AND || op == EOP_OR) &&
        negations_distribute(a, b))
        return rebuild_unary(EOP_COMPLEMENT, rebuild(op == EOP_AND ? EOP_OR : EOP_AND, a->u.left, b->u.left));
    if (a->op == EOP_NEGATE && b->op == EOP_NEGATE && negations_distribute(a, b)) {
        if (op == EOP_ADD || op == EOP_SUB)
            return rebuild_unary(EOP_NEGATE, rebuild(op, a->u.left, b->u.left));
        // -a / -b is a / b only in signed division: 65535u / 65534u is 1.
        bool unsigned_result = is_unsigned_kind(arithmetic_result_type(a->type, b->type)->kind);
        if (op == EOP_MUL || (op == EOP_DIV && !unsigned_result)) return rebuild(op, a->u.left, b->u.left);
    }
    if (op == EOP_SUB && is_int_constant(a) && a->u.value == 1 && b->type &&
        is_bitfield_kind(b->type->kind) && bitfield_width(b->type) == 1)
        return rebuild(EOP_XOR, b, make_int_constant(nullptr, 1));
    return nullptr;
}

// Step 2: a common operand factored out: f*a + f*b is f*(a + b).
ExprNode* factor(ExprNode* node) {
    ExprNode* l = node->u.left;
    ExprNode* r = node->u.right;
    int op = node->op;
    int inner = 0;
    if ((op == EOP_ADD || op == EOP_SUB) && l->op == EOP_MUL) inner = EOP_MUL;
    if ((op == EOP_OR || op == EOP_XOR) && l->op == EOP_AND) inner = EOP_AND;
    if (op == EOP_AND && l->op == EOP_OR) inner = EOP_OR;
    if (!inner || r->op != inner || same_expression(l, r, true)) return nullptr;
    // Integer arithmetic only: the factored form rounds differently for reals.
    if ((l->type && l->type->kind >= 80) || (r->type && r->type->kind >= 80)) return nullptr;
    ExprNode* common = nullptr;
    ExprNode *a = nullptr, *b = nullptr;
    ExprNode* lo[2] = {l->u.left, l->u.right};
    ExprNode* ro[2] = {r->u.left, r->u.right};
    for (int i = 0; i < 2 && !common; ++i)
        for (int j = 0; j < 2 && !common; ++j)
            if (same_expression(lo[i], ro[j], true)) {
                common = lo[i];
                a = lo[1 - i];
                b = ro[1 - j];
            }
    if (!common) return nullptr;
    return rebuild(inner, common, rebuild(op, a, b));
}

// Step 3: (x << c) op (y << c) is (x op y) << c for &, | and ^.
ExprNode* merge_shifts(ExprNode* node) {
    ExprNode* l = node->u.left;
    ExprNode* r = node->u.right;
    int op = node->op;
    if (op != EOP_AND && op != EOP_OR && op != EOP_XOR) return nullptr;
    if (l->op != r->op || (l->op != EOP_SHL && l->op != EOP_SHR)) return nullptr;
    if (!is_int_constant(l->u.right) || !is_int_constant(r->u.right) ||
        l->u.right->u.value != r->u.right->u.value || !l->type || l->type != r->type)
        return nullptr;
    return rebuild(l->op, rebuild(op, l->u.left, r->u.left), l->u.right);
}

// Subtractions from a constant and (x + c) + y, where the inner node has the
// node's own type.
ExprNode* regroup(ExprNode* node) {
    ExprNode* l = node->u.left;
    ExprNode* r = node->u.right;
    TypeNode* type = node->type;
    if (!type || type->kind >= 80) return nullptr;
    IntWidth width = width_of_kind(type->kind);
    if (node->op == EOP_SUB && is_int_constant(l) && (r->op == EOP_ADD || r->op == EOP_SUB) &&
        r->type && types_equal(r->type, type)) {
        int32_t k = l->u.value;
        int32_t folded = 0;
        if (r->op == EOP_ADD && is_int_constant(r->u.right)) {
            // k - (x + c) is (k - c) - x.
            fold_integer(EOP_SUB, k, r->u.right->u.value, width, false, folded);
            if (folded == 0) return marked(rebuild_unary(EOP_NEGATE, convert_to(r->u.left, type)));
            return marked(rebuild(EOP_SUB, make_constant(type, folded), r->u.left));
        }
        if (r->op == EOP_SUB && is_int_constant(r->u.left)) {
            // k - (c - x) is x + (k - c).
            fold_integer(EOP_SUB, k, r->u.left->u.value, width, false, folded);
            if (folded == 0) return marked(convert_to(r->u.right, type));
            return marked(rebuild(EOP_ADD, r->u.right, make_constant(type, folded)));
        }
        if (r->op == EOP_SUB && is_int_constant(r->u.right)) {
            // k - (x - c) is (k + c) - x.
            fold_integer(EOP_ADD, k, r->u.right->u.value, width, false, folded);
            if (folded == 0) return marked(rebuild_unary(EOP_NEGATE, convert_to(r->u.left, type)));
            return marked(rebuild(EOP_SUB, make_constant(type, folded), r->u.left));
        }
    }
    // (x + c) + y is (x + y) + c in the sum's type: a narrowing cast retypes
    // a sum without its operands ((int)(1073741823L + u) + i is an int sum
    // of a long constant), and the sums rebuilt from them take the wider
    // type, which dropped the cast.
    if (node->op == EOP_ADD && l->op == EOP_ADD && is_int_constant(l->u.right) &&
        !is_int_constant(r) && l->type && types_equal(l->type, type))
        return convert_to(rebuild(EOP_ADD, rebuild(EOP_ADD, l->u.left, r), l->u.right), type);
    return nullptr;
}

// (x >> c1) & m: the mask that only keeps the bits the shift brought in.
ExprNode* shifted_mask(ExprNode* node) {
    ExprNode* shift = node->u.left;
    ExprNode* m = node->u.right;
    if (node->op != EOP_AND || shift->op != EOP_SHR || !is_int_constant(m) ||
        !is_int_constant(shift->u.right))
        return nullptr;
    ExprNode* x = shift->u.left;
    if (!x->type || x->type->kind >= 80) return nullptr;
    int n = bit_width(x->type);
    int32_t c1 = shift->u.right->u.value;
    if (c1 < 0 || c1 >= n) return nullptr;
    uint32_t r = n - c1 >= 32 ? 0xFFFFFFFFu : (1u << (n - c1)) - 1;
    uint32_t mask = uint32_t(m->u.value) & (type_size(node->type) >= 4 ? 0xFFFFFFFFu : 0xFFFFu);
    if (mask == r) {
        if (!is_unsigned_kind(x->type->kind)) {
            static constexpr TypeKind kUnsigned[3] = {TK_UCHAR, TK_UINT, TK_ULONG};
            int32_t size = type_size(x->type);
            shift->u.left = convert_to(x, basic_type(kUnsigned[size <= 1 ? 0 : size <= 2 ? 1 : 2]));
        }
        return marked(convert_to(shift, node->type));
    }
    // Only bits of the low byte of x reach the result: shift and mask in
    // unsigned char, then widen the result back.
    // A volatile object keeps the width it is read in.
    bool volatile_x = x->op == EOP_LEAF && (x->u.leaf & LEAF_SYMBOL) && x->u.symbol &&
                      (x->u.symbol->space & SPACE_VOLATILE);
    if (mask < r && !volatile_x && (uint64_t(mask) << c1) >= 1 && (uint64_t(mask) << c1) <= 255) {
        TypeNode* former = node->type;
        TypeNode* byte = basic_type(TK_UCHAR);
        shift->u.left = convert_to(x, byte);
        shift->type = byte;
        node->u.right = make_constant(byte, int32_t(mask));
        node->type = byte;
        return marked(convert_to(node, former));
    }
    if (mask > r && (mask & r) == 0 && is_unsigned_kind(x->type->kind))
        return constant_keeping(shift, node->type, 0);
    return nullptr;
}

ExprNode* arithmetic(ExprNode* node) {
    if (ExprNode* r = distribute(node)) return r;
    if (ExprNode* r = factor(node)) return r;
    if (ExprNode* r = merge_shifts(node)) return r;
    ExprNode* left = node->u.left;
    ExprNode* right = node->u.right;
    int op = node->op;
    TypeNode* result;
    if (op == EOP_SHL || op == EOP_SHR) {
        result = promoted_type(left->type, false);
        if (right->type->kind > 79) report_diagnostic("invalid shift count type");
        if (is_int_constant(right) &&
            (right->u.value < 0 || right->u.value >= int32_t(type_size(result)) * 8) &&
            extra_warnings_enabled())
            report_diagnostic("W2shift count out of range");
        if (!is_int_constant(right) && right->type->kind > 63 && right->type->kind < 80)
            node->u.right = right = convert_to(right, basic_type(TK_INT));
        // (x & m) >> c with x unsigned is (x >> c) & (m >> c).
        if (op == EOP_SHR && left->op == EOP_AND && is_int_constant(left->u.right) &&
            is_int_constant(right) && left->u.left->type && is_unsigned_kind(left->u.left->type->kind) &&
            right->u.value >= 0 && right->u.value < 32) {
            uint32_t m = uint32_t(reduce_to_kind(left->u.right->u.value, result->kind));
            if (type_size(result) <= 2) m &= 0xFFFF;
            m >>= right->u.value;
            return rebuild(EOP_AND, rebuild(EOP_SHR, left->u.left, right),
                           make_constant(result, int32_t(m)));
        }
    } else {
        result = arithmetic_result_type(left->type, right->type);
    }
    node->type = result;
    // A field of a char or short unit is promoted to int, as an unsigned char
    // is: where a signed division or remainder can differ from an unsigned
    // one (a divisor or dividend that may be negative), it is made an int
    // first, so that -100 / f is -33 for f = 3, not 21812.
    if ((op == EOP_DIV || op == EOP_MOD) && is_integer_kind(result->kind) && !is_unsigned_kind(result->kind)) {
        for (ExprNode** side : {&node->u.left, &node->u.right}) {
            ExprNode* other = side == &node->u.left ? node->u.right : node->u.left;
            if (field_divides_as_int(*side, other)) *side = convert_to(*side, result);
        }
        left = node->u.left;
        right = node->u.right;
    }

    if (is_floating_kind(result->kind)) {
        if (op == EOP_MOD || op == EOP_SHL || op == EOP_SHR || op == EOP_AND || op == EOP_XOR ||
            op == EOP_OR)
            report_diagnostic("invalid floating point operation");
        bool lc = is_int_constant(left) || is_real_constant(left);
        bool rc = is_int_constant(right) || is_real_constant(right);
        bool zero_divisor = op == EOP_DIV && rc &&
                            (is_real_constant(right) ? real_constant_value(right) == 0.0
                                                     : right->u.value == 0);
        if (zero_divisor) {
            mark_zero(right, EOP_DIV);
            return node;
        }
        if (lc && rc) return fold_real(node);
    }
    // Constants to the right of commutative operators.
    if (is_commutative(op) &&
        (((is_int_constant(left) || is_real_constant(left)) && !is_int_constant(right)) ||
         (left->op == EOP_LEAF && right->op != EOP_LEAF))) {
        std::swap(node->u.left, node->u.right);
        left = node->u.left;
        right = node->u.right;
    }
    if (is_int_constant(left) && is_int_constant(right)) return fold_constants(node);
    if (!is_floating_kind(result->kind) && is_int_constant(right)) {
        ExprNode* r = rewrite_with_constant(node);
        if (r != node) return r;
    } else if (!is_int_constant(right)) {
        // Integers only: for a real x, 0 / x is a NaN when x is 0 or a NaN
        // and -0 when x is negative, and 0 - x is +0 when x is +0 where -x
        // is -0.
        if (is_int_constant(left) && left->u.value == 0 && !is_floating_kind(result->kind)) {
            if (op == EOP_DIV || op == EOP_MOD) return constant_keeping(right, result, 0);
            // 0 - x is -x in the result type: 0L - u negates a long.
            if (op == EOP_SUB) return rebuild_unary(EOP_NEGATE, convert_to(right, result));
        }
        ExprNode* lx = left->op == EOP_CONVERT && keeps_every_value(left) ? left->u.left : left;
        // An operand met with itself: folded for integers only, since a
        // floating NaN or infinity makes x - x and x / x NaN.
        if (!is_floating_kind(result->kind) && !is_floating_kind(right->type->kind) &&
            same_expression(lx, right, false) && free_of_effects(right)) {
            TypeNode* int_or = is_floating_kind(result->kind) ? basic_type(TK_INT) : result;
            switch (op) {
            case EOP_DIV: return make_constant(int_or, 1);
            case EOP_OR:
            case EOP_AND: return convert_to(left, result);
            case EOP_ADD:
                if (!is_floating_kind(result->kind)) {
                    node->op = EOP_SHL;
                    node->u.right = make_int_constant(nullptr, 1);
                }
                return node;
            case EOP_SUB: return make_constant(int_or, 0);
            case EOP_MOD:
            case EOP_XOR: return make_constant(result, 0);
            default: break;
            }
        }
    }
    if (ExprNode* g = regroup(node)) return g;
    if (ExprNode* g = shifted_mask(node)) return g;
    ExprNode* r = reassociate(node);
    if (r != node) return r;
    if (is_binary_op(node->op) && node->u.left->type && is_floating_kind(node->u.left->type->kind) &&
        is_int_constant(node->u.right))
        node->u.right = convert_to(node->u.right, node->u.left->type);
    return node;
}

// a = (..., b = 0) becomes ((..., b = 0), a = 0).
ExprNode* zero_chain(ExprNode* node) {
    if (node->op != EOP_ASSIGN) return node;
    ExprNode* inner = node->u.right;
    while (inner && inner->op == EOP_COMMA) inner = inner->u.right;
    if (!inner || inner->op != EOP_ASSIGN || !is_int_constant(inner->u.right) ||
        inner->u.right->u.value != 0)
        return node;
    ExprNode* effects = node->u.right;
    node->u.right = make_constant(node->type, 0);
    return make_sequence(effects, node);
}

}  // namespace

uint64_t object_reach(const ExprNode* address) {
    while (address->op == EOP_ADD) address = address->u.left;
    if (address->op != EOP_LEAF || (address->u.leaf & LEAF_MEMORY) || !(address->u.leaf & LEAF_SYMBOL) ||
        !address->u.symbol || !address->u.symbol->type || !(address->u.symbol->space & SPACE_USER))
        return 0;
    return full_type_size(address->u.symbol->type);
}

ExprNode* scaled_index(ExprNode* index, int32_t size, const TypeNode* pointer, uint64_t reach) {
    if ((pointer->info & SPACE_SIZE) == SPACE_FAR && (size > 0x7FFF || reach > 0xFFFF)) {
        TypeNode* wide = basic_type(is_unsigned_kind(without_enum(index->type)->kind) ? TK_ULONG : TK_LONG);
        index = convert_to(index, wide);
        return size > 1 ? rebuild(EOP_MUL, index, make_constant(wide, size)) : index;
    }
    return size > 1 ? rebuild(EOP_MUL, index, make_int_constant(nullptr, size)) : index;
}

int power_of_two(int32_t value) {
    uint32_t v = uint32_t(value);
    if (v < 2 || (v & (v - 1))) return 0;
    int k = 0;
    while (v > 1) v >>= 1, ++k;
    return k;
}

ExprNode* build_binary(ExprNode* node) {
    if (!node || !node->u.left || !node->u.right) return node;
    if (!node->u.left->type || !node->u.right->type) return node;
    int op = node->op;
    if (is_assignment_op(op)) {
        ExprNode* r = build_assignment(node);
        return r ? zero_chain(r) : r;
    }
    replace_known_value(node->u.left);
    replace_known_value(node->u.right);
    if (node->u.middle) replace_known_value(node->u.middle);
    ExprNode* left = node->u.left;
    ExprNode* right = node->u.right;
    if (left->type->kind == TK_VOID || (right->type->kind == TK_VOID && op != EOP_CONDITIONAL))
        report_diagnostic("illegal void operation");
    if (left->type->kind == TK_STRUCT || left->type->kind == TK_UNION) {
        if (op != EOP_CONDITIONAL) {
            report_diagnostic("incompatible struct/union operation");
            node->type = left->type;
            return node;
        }
    }
    if (op != EOP_CONDITIONAL) decay_if_needed(left);
    decay_if_needed(right);
    if (is_comparison(op)) return build_comparison(node);
    if (op == EOP_CONDITIONAL) return build_conditional(node);
    if (op == EOP_ANDAND || op == EOP_OROR) return build_logical(node);
    if (op == EOP_COMMA) {
        node->type = right->type;
        return node;
    }
    // x & ~x is 0, x | ~x is -1.
    if (op == EOP_AND || op == EOP_OR) {
        ExprNode* complemented = nullptr;
        if (right->op == EOP_COMPLEMENT && same_expression(left, right->u.left, true))
            complemented = left;
        else if (left->op == EOP_COMPLEMENT && same_expression(right, left->u.left, true))
            complemented = right;
        if (complemented)
            return make_constant(promoted_type(complemented->type, false), op == EOP_AND ? 0 : -1);
    }
    if (is_pointer(left) || is_pointer(right)) return pointer_arithmetic(node);
    return arithmetic(node);
}
