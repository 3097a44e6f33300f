// Comparisons, && and ||, the conditional operator and truth tests, with the
// folding of tests that are decided at compile time.
#include "tools/parser/conversions.h"
#include "tools/parser/diagnostics.h"
#include "tools/parser/folding.h"
#include "tools/parser/operators.h"
#include "tools/parser/settings.h"

namespace {

bool is_test(const ExprNode* e) {
    return is_comparison(e->op) || e->op == EOP_ANDAND || e->op == EOP_OROR;
}

bool is_constant(const ExprNode* e) { return is_int_or_pointer_constant(e) || is_real_constant(e); }

ExprNode* int_result(ExprNode* node, int32_t value) {
    ExprNode* leaf = make_int_constant(node, value);
    return leaf;
}

ExprNode* not_equal_zero(ExprNode* e) {
    ExprNode* n = new_expr_node(EOP_NE);
    n->u.left = e;
    n->u.right = make_int_constant(nullptr, 0);
    return build_binary(n);
}

// The constant as a mathematical value of its type.
int64_t math_value(const ExprNode* c) {
    unsigned kind = c->type->kind;
    uint32_t v = uint32_t(c->u.value);
    if (kind == TK_POINTER || kind == TK_ULONG || kind == TK_BITFIELD_LONG) return v;
    if (kind == TK_UCHAR || kind == TK_BITFIELD_CHAR) return v & 0xFF;
    if (is_unsigned_kind(kind)) return v & 0xFFFF;
    return c->u.value;
}

// Mirror of a comparison when its operands are swapped.
int mirrored(int op) {
    switch (op) {
    case EOP_LT: return EOP_GT;
    case EOP_GT: return EOP_LT;
    case EOP_GE: return EOP_LE;
    case EOP_LE: return EOP_GE;
    default: return op;
    }
}

// Combination of two comparisons of the same operands: the new code, or
// -1/-2 for the constants 0/1.
constexpr int8_t F = -1, T = -2;
constexpr int8_t kAnd[6][6] = {
    {EOP_LT, F, F, EOP_LT, F, EOP_LT},
    {F, EOP_GE, EOP_GT, EOP_EQ, EOP_EQ, EOP_GT},
    {F, EOP_GT, EOP_GT, F, F, EOP_GT},
    {EOP_LT, EOP_EQ, F, EOP_LE, EOP_EQ, EOP_LT},
    {F, EOP_EQ, F, EOP_EQ, EOP_EQ, F},
    {EOP_LT, EOP_GT, EOP_GT, EOP_LT, F, EOP_NE},
};
constexpr int8_t kOr[6][6] = {
    {EOP_LT, T, EOP_NE, EOP_LE, EOP_LE, EOP_NE},
    {T, EOP_GE, EOP_GE, T, EOP_GE, T},
    {EOP_NE, EOP_GE, EOP_GT, T, EOP_GE, EOP_NE},
    {EOP_LE, T, T, EOP_LE, EOP_LE, T},
    {EOP_LE, EOP_GE, EOP_GE, EOP_LE, EOP_EQ, T},
    {EOP_NE, T, EOP_NE, T, T, EOP_NE},
};

// Range of an integer type as mathematical values.
void range_of(const TypeNode* t, int64_t& low, int64_t& high) {
    int bits = is_bitfield_kind(t->kind) ? int(bitfield_width(t)) : int(type_size(t)) * 8;
    if (bits <= 0 || bits > 32) bits = 32;
    if (is_unsigned_kind(t->kind)) {
        low = 0;
        high = (int64_t(1) << bits) - 1;
    } else {
        low = -(int64_t(1) << (bits - 1));
        high = (int64_t(1) << (bits - 1)) - 1;
    }
}

// The type in which C compares two operands: both promoted, then the usual
// arithmetic conversions (long with unsigned int is long). Pointers compare
// as unsigned long.
TypeNode* comparison_type(const TypeNode* a, const TypeNode* b) {
    if (a->kind == TK_POINTER || b->kind == TK_POINTER) return basic_type(TK_ULONG);
    return arithmetic_result_type(const_cast<TypeNode*>(a), const_cast<TypeNode*>(b));
}

// An integer or pointer constant converted to the comparison type `t`, as a
// mathematical value of `t`.
int64_t value_in(const ExprNode* c, const TypeNode* t) {
    IntWidth width = width_of_kind(t->kind);
    int32_t v = reduce_to_width(math_value(c), width);
    if (width == IntWidth::UInt16) return uint16_t(uint32_t(v));
    if (width == IntWidth::UInt32) return uint32_t(v);
    return v;
}

// Step 6e: the outcome known from the range of x's type; -1 when unknown.
// The comparison is made in C's common type: where that type is unsigned
// and x may be negative, x's values cover the whole unsigned range.
int known_outcome(int op, const TypeNode* xt, const ExprNode* k) {
    int bits = is_bitfield_kind(xt->kind) ? int(bitfield_width(xt)) : int(type_size(xt)) * 8;
    if (bits >= 32 && is_unsigned_kind(xt->kind) == is_unsigned_kind(k->type->kind)) return -1;
    int64_t low, high;
    range_of(xt, low, high);
    const TypeNode* common = comparison_type(xt, k->type);
    if (is_unsigned_kind(common->kind) && low < 0) {
        low = 0;
        high = type_size(common) >= 4 ? int64_t(0xFFFFFFFF) : int64_t(0xFFFF);
    }
    int64_t v = value_in(k, common);
    switch (op) {
    case EOP_LT: return v <= low ? 0 : v > high ? 1 : -1;
    case EOP_GE: return v > high ? 0 : v <= low ? 1 : -1;
    case EOP_GT: return v >= high ? 0 : v < low ? 1 : -1;
    case EOP_LE: return v < low ? 0 : v >= high ? 1 : -1;
    case EOP_EQ: return (v > high || v < low) ? 0 : -1;
    case EOP_NE: return (v > high || v < low) ? 1 : -1;
    }
    return -1;
}

ExprNode* constant_or_comma(ExprNode* x, int32_t value) {
    ExprNode* k = make_int_constant(nullptr, value);
    if (free_of_effects(x)) return k;
    return make_sequence(x, k);
}

// Rank of a promoted arithmetic type (int as short).
unsigned rank(const TypeNode* t) {
    if (t->kind == TK_INT) return TK_SHORT;
    if (t->kind == TK_UINT) return TK_USHORT;
    return t->kind;
}

// A comparison of an integer x with a constant k that the range of x did not
// decide is written so that its operand types say how it is made.
//  - C compares in a wider unsigned type and x is signed: x is converted to
//    that type (a negative x becomes a large value). When k is at most 0x7FFF
//    every negative x lies above k in 16 bits as well, so x and k are then
//    compared as unsigned int.
//  - C compares in a wider type that keeps x's values: k (which lies in x's
//    range) takes x's promoted type, so that the comparison keeps x's width
//    and signedness.
void compare_in_common_type(ExprNode* node) {
    ExprNode* x = node->u.left;
    ExprNode* k = node->u.right;
    const TypeNode* xt = x->type;
    if (!is_int_constant(k) || xt->kind > 75) return;
    TypeNode* common = comparison_type(xt, k->type);
    TypeNode* promoted = promoted_type(const_cast<TypeNode*>(xt), false);
    bool x_signed = !is_unsigned_kind(xt->kind);
    if (is_unsigned_kind(common->kind) && x_signed) {
        if (type_size(xt) >= type_size(common)) return;
        TypeNode* target = common;
        int64_t value = value_in(k, common);
        if (type_size(common) > 2 && value <= 0x7FFF) target = basic_type(TK_UINT);
        if (type_size(xt) < type_size(target)) node->u.left = convert_to(x, target);
        if (target != common) node->u.right = make_constant(target, int32_t(value));
        return;
    }
    if (type_size(common) > type_size(promoted)) {
        IntWidth width = width_of_kind(promoted->kind);
        node->u.right = make_constant(promoted, reduce_to_width(value_in(k, common), width));
    }
}

}  // namespace

bool integers_compare(int op, int64_t a, const TypeNode* at, int64_t b, const TypeNode* bt) {
    const TypeNode* common = comparison_type(at, bt);
    auto in_common = [&](int64_t v) -> int64_t {
        IntWidth width = width_of_kind(common->kind);
        int32_t r = reduce_to_width(v, width);
        if (width == IntWidth::UInt16) return uint16_t(uint32_t(r));
        if (width == IntWidth::UInt32) return uint32_t(r);
        return r;
    };
    return compare_integers(op, in_common(a), in_common(b));
}

void simplify_bit_test(ExprNode* c) {
    if (c->op != EOP_EQ && c->op != EOP_NE) return;
    ExprNode* shift = c->u.left;
    ExprNode* k = c->u.right;
    if (!is_int_constant(k) || (k->u.value != 0 && k->u.value != 1)) return;
    if (shift->op != EOP_SHR || !is_int_constant(shift->u.right)) return;
    ExprNode* masked = shift->u.left;
    if (masked->op != EOP_AND || !is_int_constant(masked->u.right)) return;
    uint32_t m = uint32_t(masked->u.right->u.value);
    uint32_t s = uint32_t(shift->u.right->u.value) & 31;
    if (s == 0 || (m & ((1u << s) - 1)) != 0) return;
    if (k->u.value == 1) {
        if ((m >> s) != 1) return;
        k->u.value = 0;
        c->op = c->op == EOP_EQ ? EOP_NE : EOP_EQ;
    }
    c->u.left = masked;
}

ExprNode* build_test(ExprNode*& place) {
    ExprNode* t = place;
    if (!t || !t->type) return nullptr;
    unsigned kind = t->type->kind;
    if (!(kind == TK_POINTER || kind <= 92 || kind == TK_ARRAY || kind == TK_FUNCTION) ||
        kind == TK_STRUCT || kind == TK_UNION || kind == TK_ENUM)
        return nullptr;
    if (t->op == EOP_COMMA) {
        t->type = basic_type(TK_INT);
        if (!build_test(t->u.right)) return nullptr;
        return t;
    }
    decay_if_needed(t);
    if (t->op == EOP_CONDITIONAL && is_int_constant(t->u.middle) && is_int_constant(t->u.right)) {
        if (t->u.middle->u.value != 0 && t->u.right->u.value == 0) return place = t->u.left;
        if (t->u.middle->u.value == 0 && t->u.right->u.value != 0)
            return place = negate_condition(t->u.left);
    }
    if (!is_test(t)) {
        if (extra_warnings_enabled() && t->op == EOP_ASSIGN && is_int_constant(t->u.right))
            report_diagnostic("W4constant assignment in a test");
        if ((t->op == EOP_AND || t->op == EOP_OR) && is_comparison(t->u.left->op) &&
            is_comparison(t->u.right->op) && free_of_effects(t->u.right)) {
            t->op = t->op == EOP_AND ? EOP_ANDAND : EOP_OROR;
            t->type = basic_type(TK_INT);
        } else {
            t = not_equal_zero(t);
        }
    }
    if (t->op == EOP_EQ || t->op == EOP_NE) simplify_bit_test(t);
    place = t;
    return t;
}

ExprNode* build_conditional(ExprNode* node) {
    if (!build_test(node->u.left)) report_diagnostic("invalid ? test expression");
    ExprNode* middle = node->u.middle;
    ExprNode* right = node->u.right;
    if (!middle) return node;
    decay_if_needed(middle);
    TypeNode* mt = promoted_type(middle->type, false);
    TypeNode* rt = promoted_type(right->type, false);
    bool null_pointer = (mt->kind == TK_POINTER && is_int_constant(right) && right->u.value == 0) ||
                        (rt->kind == TK_POINTER && is_int_constant(middle) && middle->u.value == 0);
    if (!types_compatible(mt, rt) && !types_compatible(rt, mt) && !null_pointer)
        report_diagnostic("incompatible operand types");
    TypeNode* type = rank(mt) > rank(rt) ? mt : rt;
    if (null_pointer) type = mt->kind == TK_POINTER ? mt : rt;
    ExprNode* test = node->u.left;
    if (test && is_int_constant(test)) {
        ExprNode* chosen = test->u.value != 0 ? middle : right;
        // The value has the common type, also when a bit-field is selected:
        // a field would be promoted again by the operator applied to it
        // (-(1 ? f.u12 : 1u) is unsigned, -f.u12 an int) and could keep its
        // own type beside a wider operand ((1 ? f.u12 : -1L) is a long).
        if (is_bitfield_kind(chosen->type->kind)) {
            ExprNode* conversion = new_expr_node(EOP_CONVERT);
            conversion->type = type;
            conversion->u.left = chosen;
            return fold_conversion(conversion);
        }
        if (types_equal(chosen->type, type)) return chosen;
        return convert_to(chosen, type);
    }
    node->type = type;
    if (mt->kind == TK_POINTER && rt->kind == TK_POINTER &&
        ((mt->info ^ rt->info) & SPACE_QUALIFIERS)) {
        node->type = pointer_to(mt->base, uint16_t(mt->info | (rt->info & SPACE_QUALIFIERS)));
    }
    return node;
}

ExprNode* build_logical(ExprNode* node) {
    bool and_op = node->op == EOP_ANDAND;
    if (!build_test(node->u.left) || !build_test(node->u.right))
        report_diagnostic("invalid conditional operand");
    node->type = basic_type(TK_INT);
    ExprNode* left = node->u.left;
    ExprNode* right = node->u.right;
    bool lc = is_int_constant(left), rc = is_int_constant(right);
    if (lc && rc) {
        bool a = left->u.value != 0, b = right->u.value != 0;
        return int_result(node, and_op ? (a && b) : (a || b));
    }
    if (lc) {
        bool a = left->u.value != 0;
        if (and_op && !a) return int_result(node, 0);
        if (!and_op && a) return int_result(node, 1);
        return is_test(right) ? right : not_equal_zero(right);
    }
    if (rc) {
        bool b = right->u.value != 0;
        if ((and_op && !b) || (!and_op && b)) {
            if (free_of_effects(left)) return int_result(node, b ? 1 : 0);
            return node;
        }
        return is_test(left) ? left : not_equal_zero(left);
    }
    if (same_expression(left, right, true)) return left;
    if (is_comparison(left->op) && is_comparison(right->op) &&
        same_expression(left->u.left, right->u.left, true) &&
        same_expression(left->u.right, right->u.right, true)) {
        int8_t entry = (and_op ? kAnd : kOr)[left->op - EOP_LT][right->op - EOP_LT];
        if (entry == F) return int_result(node, 0);
        if (entry == T) return int_result(node, 1);
        left->op = uint8_t(entry);
        return left;
    }
    return node;
}

ExprNode* build_comparison(ExprNode* node) {
    ExprNode* left = node->u.left;
    ExprNode* right = node->u.right;
    bool null_pointer = (left->type->kind == TK_POINTER && is_int_constant(right) && right->u.value == 0) ||
                        (right->type->kind == TK_POINTER && is_int_constant(left) && left->u.value == 0);
    if (!null_pointer && !types_compatible(left->type, right->type) &&
        !types_compatible(right->type, left->type))
        report_diagnostic("incompatible compare types");
    // Pointers of two sizes (a near address against a far pointer) are
    // compared in the wider form: the narrower one is converted to it, page
    // and all, as an assignment would.
    if (left->type->kind == TK_POINTER && right->type->kind == TK_POINTER) {
        int32_t ls = type_size(left->type), rs = type_size(right->type);
        if (ls < rs) node->u.left = left = convert_to(left, right->type);
        else if (rs < ls) node->u.right = right = convert_to(right, left->type);
    }
    node->type = basic_type(TK_INT);
    if (is_constant(left) && !is_constant(right)) {
        std::swap(node->u.left, node->u.right);
        node->op = uint8_t(mirrored(node->op));
        left = node->u.left;
        right = node->u.right;
    }
    if (is_real_constant(right) && real_constant_value(right) == 0.0 &&
        is_floating_kind(left->type->kind) && !is_constant(left)) {
        if (right->u.literal->uses > 0) --right->u.literal->uses;
        node->u.right = right = make_int_constant(nullptr, 0);
    }
    int op = node->op;
    if (is_constant(left) && is_constant(right)) {
        if (is_real_constant(left) || is_real_constant(right)) {
            // Both compared in their common real type (an integer read by
            // its signedness; against a float, rounded to a single).
            TypeNode* common = arithmetic_result_type(left->type, right->type);
            double a = real_operand_in_type(left, common), b = real_operand_in_type(right, common);
            for (ExprNode* e : {left, right})
                if (is_real_constant(e) && e->u.literal->uses > 0) --e->u.literal->uses;
            bool r = false;
            switch (op) {
            case EOP_LT: r = a < b; break;
            case EOP_GE: r = a >= b; break;
            case EOP_GT: r = a > b; break;
            case EOP_LE: r = a <= b; break;
            case EOP_EQ: r = a == b; break;
            case EOP_NE: r = a != b; break;
            }
            return int_result(node, r);
        }
        // Both values are converted to the comparison type, as C does: -1 < 1u
        // compares 65535 with 1.
        const TypeNode* common = comparison_type(left->type, right->type);
        int64_t a = value_in(left, common), b = value_in(right, common);
        return int_result(node, compare_integers(op, a, b));
    }
    if (is_int_constant(right)) {
        int32_t k = right->u.value;
        const TypeNode* xt = left->type;
        if (is_bitfield_kind(xt->kind) && bitfield_width(xt) == 1 && k == 1) {
            static constexpr uint8_t kFlip[6] = {EOP_EQ, EOP_NE, EOP_LT, EOP_GE, EOP_NE, EOP_EQ};
            node->op = kFlip[op - EOP_LT];
            right->u.value = 0;
            return node;
        }
        if (is_comparison(left->op) && (k == 0 || k == 1)) {
            // c > 0, c != 0, c >= 1, c == 1: c; c <= 0, c == 0, c < 1, c != 1: !c.
            int same0[] = {EOP_GT, EOP_NE}, not0[] = {EOP_LE, EOP_EQ};
            int same1[] = {EOP_GE, EOP_EQ}, not1[] = {EOP_LT, EOP_NE};
            int* same = k == 0 ? same0 : same1;
            int* negated = k == 0 ? not0 : not1;
            if (op == same[0] || op == same[1]) return left;
            if (op == negated[0] || op == negated[1]) return negate_condition(left);
            if (k == 0) return constant_or_comma(left, op == EOP_GE ? 1 : 0);
            return constant_or_comma(left, op == EOP_LE ? 1 : 0);
        }
        // (x | j) == 0 with j not 0 in the type the | is made in (a cast may
        // have made it a char: (unsigned char)(x | 0xFF00) may be 0).
        if (left->op == EOP_OR && is_int_constant(left->u.right) &&
            reduce_to_kind(left->u.right->u.value, without_enum(left->type)->kind) != 0 && k == 0 &&
            (op == EOP_EQ || op == EOP_NE))
            return constant_or_comma(left, op == EOP_NE ? 1 : 0);  // x's side effects stay
        if (left->op == EOP_CONDITIONAL && is_int_constant(left->u.middle) &&
            is_int_constant(left->u.right) && (op == EOP_EQ || op == EOP_NE)) {
            ExprNode* t = left->u.left;
            const TypeNode* common = comparison_type(left->type, right->type);
            int64_t kc = value_in(right, common);
            bool first = kc == value_in(left->u.middle, common);
            bool second = kc == value_in(left->u.right, common);
            // Both arms equal to k (or both unequal): the test does not
            // decide the outcome, only its side effects stay.
            if (first == second) return constant_or_comma(t, first == (op == EOP_EQ) ? 1 : 0);
            if (first) return op == EOP_EQ ? t : negate_condition(t);
            return op == EOP_EQ ? negate_condition(t) : t;
        }
        if (xt->kind <= 75) {
            bool signed_common = !is_unsigned_kind(comparison_type(xt, right->type)->kind);
            if (op == EOP_GE && k == 1) {
                node->op = EOP_GT;
                right->u.value = 0;
            } else if (op == EOP_LT && k == 1 && is_unsigned_kind(xt->kind)) {
                node->op = EOP_EQ;
                right->u.value = 0;
            } else if (op == EOP_LE && k == -1 && signed_common) {
                node->op = EOP_LT;
                right->u.value = 0;
            }
            int outcome = known_outcome(node->op, xt, right);
            if (outcome >= 0) {
                if (extra_warnings_enabled()) report_diagnostic("W2compare out of range");
                return constant_or_comma(left, outcome);
            }
            compare_in_common_type(node);
        }
    } else if (!is_floating_kind(left->type->kind) && !is_floating_kind(right->type->kind) &&
               same_expression(left, right, true)) {
        // A floating NaN is unequal to itself, so only integers fold.
        return int_result(node, op == EOP_LE || op == EOP_GE || op == EOP_EQ);
    }
    if (!is_int_constant(right) && left->type->kind < TK_SHORT && right->type->kind < TK_SHORT &&
        is_unsigned_kind(left->type->kind) != is_unsigned_kind(right->type->kind)) {
        node->u.left = convert_to(left, promoted_type(left->type, false));
        node->u.right = convert_to(right, promoted_type(right->type, false));
    }
    // A field promoted to int (one of a char or short unit, or of an int unit
    // kept in a byte) beside a signed char, short or int compares signed;
    // the code generator takes a field it is given as unsigned (-52 < f was
    // false for f = 3). A short field of 16 bits holds values no int has and
    // stays as it is.
    auto int_field = [](const ExprNode* n) {
        unsigned k = n->type->kind;
        return k == TK_BITFIELD_CHAR || (k == TK_BITFIELD_SHORT && bitfield_width(n->type) < 16);
    };
    auto signed_int = [](const ExprNode* n) {
        return n->type->kind == TK_CHAR || n->type->kind == TK_SHORT || n->type->kind == TK_INT;
    };
    if (!is_int_constant(left) && !is_int_constant(right)) {
        if (int_field(node->u.left) && signed_int(node->u.right))
            node->u.left = convert_to(node->u.left, basic_type(TK_INT));
        else if (int_field(node->u.right) && signed_int(node->u.left))
            node->u.right = convert_to(node->u.right, basic_type(TK_INT));
        // A long field beside a long is an unsigned long there, also once it
        // is read in the byte that holds it (then a char field, which the
        // code generator widens to unsigned int only: f < -5L was false).
        else if (node->u.left->type->kind == TK_BITFIELD_LONG && node->u.right->type->kind == TK_LONG)
            node->u.left = convert_to(node->u.left, basic_type(TK_ULONG));
        else if (node->u.right->type->kind == TK_BITFIELD_LONG && node->u.left->type->kind == TK_LONG)
            node->u.right = convert_to(node->u.right, basic_type(TK_ULONG));
    }
    return node;
}
