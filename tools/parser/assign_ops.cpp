// Simple and compound assignment, prefix and postfix ++ and --: the C checks,
// the assignment stamps, and the rewrites into cheaper forms.
#include "tools/parser/const_propagation.h"
#include "tools/parser/conversions.h"
#include "tools/parser/diagnostics.h"
#include "tools/parser/functions.h"
#include "tools/parser/operators.h"
#include "tools/parser/settings.h"

int32_t assignment_stamp = 0;

namespace {

bool is_integer_target(const TypeNode* t) { return t->kind < 80; }

ExprNode* make_simple_assignment(ExprNode* node, ExprNode* value) {
    node->op = EOP_ASSIGN;
    node->u.right = value;
    return node;
}

// The constant a rewrite stores (x %= 1 is x = 0): of the target's type,
// but an int for a field; a constant of a field's type is no value the code
// generator can convert ((unsigned)(f %= 1) failed, PANIC! VOID).
ExprNode* stored_constant(TypeNode* target, int32_t value) {
    return make_constant(is_bitfield_kind(target->kind) ? basic_type(TK_INT) : target, value);
}

// Step 6: x = x op y becomes x op= y.
bool fold_into_compound(ExprNode* node) {
    ExprNode* target = node->u.left;
    ExprNode* value = node->u.right;
    if (value->op == EOP_CONVERT && value->type && types_equal(value->type, target->type))
        value = value->u.left;
    int op = value->op;
    bool non_commutative = op == EOP_DIV || op == EOP_MOD || op == EOP_SHL || op == EOP_SHR ||
                           op == EOP_SUB;
    bool commutative = op == EOP_XOR || op == EOP_OR || op == EOP_ADD || op == EOP_MUL ||
                       op == EOP_AND;
    if (!non_commutative && !commutative) return false;
    ExprNode* other = nullptr;
    if (same_expression(target, value->u.left, false))
        other = value->u.right;
    else if (commutative && same_expression(target, value->u.right, false))
        other = value->u.left;
    if (!other) return false;
    // A bit-field combined with a float stays f = f op v (see below).
    if (is_bitfield_kind(target->type->kind) && other->type && other->type->kind == TK_FLOAT) return false;
    // An operation narrowed by a cast ((unsigned char)(x + 1) made an
    // unsigned char addition) is cut to its type before the store; x op= y
    // would keep the target's width.
    const TypeNode* made = without_enum(value->type);
    const TypeNode* kept = without_enum(target->type);
    if (made && kept && is_integer_kind(made->kind) && is_integer_kind(kept->kind) &&
        type_size(made) < type_size(kept))
        return false;
    node->op = uint8_t(compound_of(op));
    node->u.right = other;
    return true;
}

// Step 8: the mask of a bit-field store is dropped.
void drop_field_mask(ExprNode* node) {
    const TypeNode* t = node->u.left->type;
    unsigned width = bitfield_width(t);
    uint32_t mask = width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
    ExprNode* value = node->u.right;
    while (value->op == EOP_CONVERT) {
        int32_t size = type_size(value->type);
        uint32_t covers = size >= 4 ? 0xFFFFFFFFu : (1u << (size * 8)) - 1;
        if (size < 4 && (covers & mask) != mask) return;
        value = value->u.left;
    }
    if (value->op == EOP_AND && is_int_constant(value->u.right) &&
        (uint32_t(value->u.right->u.value) & mask) == mask)
        node->u.right = value->u.left;
}

TypeNode* field_unit_type(unsigned kind) {
    switch (kind) {
    case TK_BITFIELD_CHAR: return basic_type(TK_UCHAR);
    case TK_BITFIELD_SHORT: return basic_type(TK_USHORT);
    case TK_BITFIELD_INT: return basic_type(TK_UINT);
    default: return basic_type(TK_ULONG);
    }
}

void check_target(ExprNode* node) {
    ExprNode* target = node->u.left;
    unsigned kind = target->type->kind;
    if (kind == TK_ARRAY || kind == TK_FUNCTION || kind == TK_VOID) {
        report_diagnostic("invalid assignment type");
        return;
    }
    if (target->flags & EXPR_NOT_LVALUE) {
        report_diagnostic("invalid lvalue");
        return;
    }
    if (target->op != EOP_LEAF) {
        if (target->op != EOP_INDIRECT)
            report_diagnostic("invalid lvalue");
        else if (target->u.left->type && target->u.left->type->kind == TK_POINTER &&
                 (target->u.left->type->info & SPACE_CONST))
            report_diagnostic("const assignment");
        return;
    }
    if (target->u.leaf & LEAF_INIT) return;
    if (!(target->u.leaf & LEAF_MEMORY) || (target->flags & EXPR_CONVERTED))
        report_diagnostic("invalid lvalue");
    else if ((target->u.leaf & LEAF_SYMBOL) && (target->u.symbol->space & SPACE_CONST))
        report_diagnostic("const assignment");
}

// Step 14: an integer constant on the right of a non-pointer target.
ExprNode* rewrite_constant(ExprNode* node) {
    ExprNode* target = node->u.left;
    ExprNode* c = node->u.right;
    int32_t t = c->u.value;
    int op = node->op;
    if (op == EOP_POST_INC) op = EOP_ADD_ASSIGN;
    if (op == EOP_POST_DEC) op = EOP_SUB_ASSIGN;
    bool unsigned_target = is_unsigned_kind(target->type->kind);
    if (t == 0) {
        switch (op) {
        case EOP_MUL_ASSIGN:
        case EOP_AND_ASSIGN: return make_simple_assignment(node, c);
        case EOP_DIV_ASSIGN:
            c->u.leaf |= LEAF_ZERO_DIVIDE;
            c->u.position = copy_token_position();
            return node;
        case EOP_MOD_ASSIGN:
            c->u.leaf |= LEAF_ZERO_MODULUS;
            c->u.position = copy_token_position();
            return node;
        case EOP_ADD_ASSIGN:
        case EOP_SUB_ASSIGN:
        case EOP_SHL_ASSIGN:
        case EOP_SHR_ASSIGN:
        case EOP_XOR_ASSIGN:
        case EOP_OR_ASSIGN: return node->op == op ? target : node;
        default: return node;
        }
    }
    if (t == 1) {
        if (op == EOP_MUL_ASSIGN || op == EOP_DIV_ASSIGN) return target;
        if (op == EOP_MOD_ASSIGN) return make_simple_assignment(node, stored_constant(target->type, 0));
        return node;
    }
    if (t == -1) {
        // x /= -1 is -x only where the division is signed: for an unsigned
        // target or an unsigned -1 (i /= -1UL) it divides by the largest
        // value.
        bool unsigned_division =
            unsigned_target || is_unsigned_kind(arithmetic_result_type(target->type, c->type)->kind);
        // x = -x names x twice: only a target that reads the same both times
        // (no step, call or volatile access in it) is rewritten, and the
        // negation gets a tree of its own, so that what later steps do to
        // one (a field narrowed to its byte) is not done to the other too.
        if ((op == EOP_MUL_ASSIGN || (op == EOP_DIV_ASSIGN && !unsigned_division)) && free_of_effects(target)) {
            ExprNode* negate = new_expr_node(EOP_NEGATE);
            negate->u.left = copy_expr_tree(target);
            negate->type = target->type;
            return make_simple_assignment(node, negate);
        }
        if (op == EOP_AND_ASSIGN) return target;
        if (op == EOP_OR_ASSIGN) return make_simple_assignment(node, c);
        return node;
    }
    int k = power_of_two(t);
    if (k && is_integer_target(target->type)) {
        if (op == EOP_MUL_ASSIGN) {
            node->op = EOP_SHL_ASSIGN;
            make_int_constant(c, k);
        } else if (op == EOP_DIV_ASSIGN && unsigned_target) {
            node->op = EOP_SHR_ASSIGN;
            make_int_constant(c, k);
        } else if (op == EOP_MOD_ASSIGN && unsigned_target) {
            node->op = EOP_AND_ASSIGN;
            c->u.value = t - 1;
        }
    }
    return node;
}

// Step 15: the right operand is the target itself.
ExprNode* rewrite_self(ExprNode* node) {
    ExprNode* target = node->u.left;
    switch (node->op) {
    case EOP_ADD_ASSIGN:
        if (is_integer_target(target->type)) {
            node->op = EOP_SHL_ASSIGN;
            node->u.right = make_int_constant(nullptr, 1);
        }
        return node;
    // x -= x and x /= x are 0 and 1 for integers only: of a real infinity
    // or NaN both are a NaN (and 0 / 0 is one too).
    case EOP_SUB_ASSIGN:
    case EOP_DIV_ASSIGN:
        if (!is_integer_target(target->type)) return node;
        return make_simple_assignment(node, stored_constant(target->type, node->op == EOP_SUB_ASSIGN ? 0 : 1));
    case EOP_MOD_ASSIGN:
    case EOP_XOR_ASSIGN: return make_simple_assignment(node, stored_constant(target->type, 0));
    case EOP_AND_ASSIGN:
    case EOP_OR_ASSIGN:
    case EOP_ASSIGN: return target;
    default: return node;
    }
}

}  // namespace

namespace {

bool contains_union(const TypeNode* t) {
    t = without_enum(t);
    if (!t) return false;
    if (t->kind == TK_UNION) return true;
    if (t->kind == TK_ARRAY) return contains_union(t->base);
    if (t->kind == TK_STRUCT)
        for (const SymbolNode* m = t->members; m; m = m->next)
            if (contains_union(m->type)) return true;
    return false;
}

// Whether the bytes [offset, offset + size) of an object of type `t` lie in
// a member of a union in it (or are not one member of it as far as the
// layout tells).
bool inside_union_member(const TypeNode* t, int32_t offset, int32_t size) {
    t = without_enum(t);
    if (!t) return true;
    if (offset == 0 && size == type_size(t)) return false;  // the whole object
    if (t->kind == TK_UNION) return true;
    if (t->kind == TK_ARRAY && t->base) {
        int32_t element = type_size(t->base);
        if (element <= 0 || offset % element + size > element) return true;
        return inside_union_member(t->base, offset % element, size);
    }
    if (t->kind == TK_STRUCT)
        for (const SymbolNode* m = t->members; m; m = m->next) {
            if (!m->type || is_bitfield_kind(m->type->kind)) continue;
            if (m->value <= offset && offset + size <= m->value + type_size(m->type))
                return inside_union_member(m->type, offset - m->value, size);
        }
    return true;
}

const SymbolNode* object_of_address(const ExprNode* a, int32_t& offset);

// The named object an lvalue lies in, with the constant offset into it (-1
// when the offset is not constant); null when a pointer value leads there.
const SymbolNode* object_of_lvalue(const ExprNode* e, int32_t& offset) {
    if (e->op == EOP_LEAF) {
        if ((e->u.leaf & (LEAF_SYMBOL | LEAF_MEMORY)) != (LEAF_SYMBOL | LEAF_MEMORY) || !e->u.symbol) return nullptr;
        offset = e->u.value;
        return e->u.symbol;
    }
    if (e->op == EOP_INDIRECT && e->u.left) return object_of_address(e->u.left, offset);
    return nullptr;
}

const SymbolNode* object_of_address(const ExprNode* a, int32_t& offset) {
    if (a->op == EOP_LEAF) {
        if ((a->u.leaf & (LEAF_SYMBOL | LEAF_MEMORY)) != LEAF_SYMBOL || !a->u.symbol) return nullptr;
        offset = a->u.value;
        return a->u.symbol;
    }
    if (a->op == EOP_ADDRESS && a->u.left) return object_of_lvalue(a->u.left, offset);
    if (a->op == EOP_CONVERT && a->u.left) return object_of_address(a->u.left, offset);
    if (a->op == EOP_ADD && a->u.left && a->u.right) {
        const SymbolNode* object = object_of_address(a->u.left, offset);
        if (object) offset = offset >= 0 && is_int_constant(a->u.right) ? offset + a->u.right->u.value : -1;
        return object;
    }
    return nullptr;
}

// Whether a function whose result is stored into `target` could read the
// bytes of `target` in another object than `target` itself: a structure
// result is copied into the caller's buffer as it is read, so a buffer that
// overlaps the callee's source in part is corrupted. That takes a member of
// a union, or an object reached through a pointer.
bool result_may_overlap(const ExprNode* target) {
    int32_t offset = 0;
    const SymbolNode* object = object_of_lvalue(target, offset);
    if (!object) return true;
    if (offset < 0) return contains_union(object->type);
    return inside_union_member(object->type, offset, type_size(target->type));
}

bool is_call_value(const ExprNode* e) {
    while (e && e->op == EOP_COMMA) e = e->u.right;
    return e && e->op == EOP_CALL;
}

}  // namespace

ExprNode* build_assignment(ExprNode* node) {
    if (!node || !node->u.left || !node->u.right || !node->u.left->type || !node->u.right->type)
        return node;
    ExprNode* target = node->u.left;

    // (e, t) op= v with a compiler temporary t becomes (e, t op= v).
    if (target->op == EOP_COMMA && target->u.right && target->u.right->op == EOP_LEAF &&
        (target->u.right->u.leaf & LEAF_SYMBOL) &&
        symbol_name(target->u.right->u.symbol).substr(0, 2) == ".t") {
        ExprNode* comma = target;
        node->u.left = comma->u.right;
        comma->u.right = build_assignment(node);
        comma->type = comma->u.right->type;
        return comma;
    }
    if (target->op == EOP_LEAF && (target->u.leaf & LEAF_SYMBOL)) {
        SymbolNode* s = target->u.symbol;
        s->prev_set_stamp = s->set_stamp;
        s->set_stamp = assignment_stamp++;
        s->flags |= SYM_ASSIGNED;
    }
    replace_known_value(node->u.right);
    note_assignment(node);
    if (extra_warnings_enabled() && node->op == EOP_ASSIGN)
        check_value_range(node->op, target->type, node->u.right);

    bool from_rewrite = node->op == EOP_ASSIGN && fold_into_compound(node);
    int op = node->op;
    if (op == EOP_SHL_ASSIGN || op == EOP_SHR_ASSIGN) {
        unsigned kind = node->u.right->type->kind;
        if (kind >= 80)
            report_diagnostic("invalid shift count type");
        else if (kind >= TK_LONG)
            node->u.right = convert_to(node->u.right, basic_type(TK_INT));
    }
    if (op == EOP_ASSIGN && is_bitfield_kind(target->type->kind) && node->u.right->op != EOP_LEAF)
        drop_field_mask(node);

    if ((op == EOP_POST_INC || op == EOP_POST_DEC) && is_bitfield_kind(target->type->kind))
        node->type = field_unit_type(target->type->kind);
    else
        node->type = target->type;

    check_target(node);
    unsigned kind = target->type->kind;
    ExprNode* value = node->u.right;
    if (kind == TK_STRUCT || kind == TK_UNION) {
        if (!target->type->members)
            report_diagnostic("incomplete type for assignment");
        else if (!types_equal(target->type, value->type))
            report_diagnostic("incompatible types in struct/union assignment");
        if (op != EOP_ASSIGN) report_diagnostic("invalid struct/union operation");
        else if (!is_call_value(value)) structure_value_fits(target);
        // The callee writes its result into a temporary, copied afterwards,
        // where it could read what it writes.
        if (op == EOP_ASSIGN && in_function && is_call_value(value) && result_may_overlap(target)) {
            ExprNode* temporary = get_temporary(target->type);
            ExprNode* first = make_store(temporary, value, target->type);
            node->u.right = copy_expr_node(temporary);
            ExprNode* sequence = make_sequence(first, node);
            // Still the value of an assignment, no lvalue ((v.e = f()).m = 1).
            sequence->flags |= EXPR_NOT_LVALUE;
            return sequence;
        }
        return node;
    }
    decay_if_needed(value);
    bool additive = op == EOP_ADD_ASSIGN || op == EOP_SUB_ASSIGN || op == EOP_POST_INC ||
                    op == EOP_POST_DEC;
    if (kind == TK_POINTER) {
        if (op == EOP_ASSIGN) {
            if (!(is_int_constant(value) && value->u.value == 0) &&
                !types_compatible(target->type, value->type))
                report_diagnostic("incompatible pointer types");
        } else if (additive) {
            if (value->type->kind >= 76) {
                report_diagnostic("incompatible pointer operand");
                return node;
            }
            if (is_int_constant(value) && value->u.value == 0 && op != EOP_POST_INC &&
                op != EOP_POST_DEC)
                return target;
            if (!from_rewrite) {
                int32_t size = target->type->base ? type_size(target->type->base) : 1;
                if (is_int_constant(value)) {
                    value->u.value *= size;
                } else if (size > 1) {
                    node->u.right = scaled_index(value, size, target->type, 0);
                }
            }
        } else {
            report_diagnostic("incompatible pointer operation");
        }
        return node;
    }
    unsigned value_kind = value->type->kind;
    if (value_kind == TK_POINTER) {
        report_diagnostic("incompatible pointer assignment");
        return node;
    }
    if (value_kind == TK_STRUCT || value_kind == TK_UNION) {
        report_diagnostic("incompatible struct/union assignment");
        return node;
    }
    if (value_kind == TK_VOID) {
        report_diagnostic("illegal void usage");
        return node;
    }
    bool floating = is_floating_kind(kind) || is_floating_kind(value_kind);
    if (floating && op != EOP_ASSIGN) {
        if (op != EOP_ADD_ASSIGN && op != EOP_SUB_ASSIGN && op != EOP_MUL_ASSIGN &&
            op != EOP_DIV_ASSIGN && op != EOP_POST_INC && op != EOP_POST_DEC)
            report_diagnostic("invalid floating point operation");
        if (op == EOP_DIV_ASSIGN && is_real_constant(value) && real_constant_value(value) == 0.0) {
            value->u.leaf |= LEAF_ZERO_DIVIDE;
            value->u.position = copy_token_position();
        }
    }
    ExprNode* result = node;
    if (is_int_constant(value) && op != EOP_ASSIGN && !is_floating_kind(kind))
        result = rewrite_constant(node);
    else if (result->op != EOP_LEAF && same_expression(value, target, true))
        result = rewrite_self(node);
    // A constant stored takes the target's type. A real constant that an
    // integer target is combined with (i *= 0.5, i -= 0.5) stays a real: the
    // operation is made in the real type and only its result is converted.
    if (result->op != EOP_LEAF && result == node && node->u.right) {
        ExprNode* v = node->u.right;
        if ((is_int_constant(v) && v->u.value != 0 && is_floating_kind(kind)) ||
            (is_real_constant(v) && !is_floating_kind(kind) && op == EOP_ASSIGN))
            node->u.right = convert_to(v, target->type);
    }
    // f /= y and f %= y divide as f / y does: a field of a char or short unit
    // is an int there (see the division of binary_ops.cpp), where the
    // compound operation would divide in the field's unsigned type. Made
    // f = f / y; a field whose place is computed with effects (a step, a
    // call, a volatile pointer) is reached through a temporary holding its
    // address, (t = &..., *t = *t / y), so that they happen once.
    // A bit-field combined in place with a float, f op= v, is made
    // f = f op v as well: the code generator has no float operation that
    // stores into a field (it failed, PANIC! VOID).
    bool field_with_float = is_bitfield_kind(kind) && node->u.right && node->u.right->type &&
                            node->u.right->type->kind == TK_FLOAT &&
                            (node->op == EOP_ADD_ASSIGN || node->op == EOP_SUB_ASSIGN ||
                             node->op == EOP_MUL_ASSIGN || node->op == EOP_DIV_ASSIGN);
    if (result == node && (field_with_float || ((node->op == EOP_DIV_ASSIGN || node->op == EOP_MOD_ASSIGN) &&
        node->u.right && node->u.right->type && is_integer_kind(node->u.right->type->kind) &&
        field_divides_as_int(target, node->u.right)))) {
        ExprNode* address = nullptr;
        if (!free_of_effects(target)) {
            if (!in_function || target->op != EOP_INDIRECT || !target->u.left || !target->u.left->type) return result;
            ExprNode* pointer = target->u.left;
            ExprNode* temporary = get_temporary(pointer->type);
            address = make_store(temporary, pointer, pointer->type);
            target = copy_expr_node(target);
            target->u.left = copy_expr_node(temporary);
            node->u.left = target;
        }
        int binary = node->op == EOP_ADD_ASSIGN   ? EOP_ADD
                     : node->op == EOP_SUB_ASSIGN ? EOP_SUB
                     : node->op == EOP_MUL_ASSIGN ? EOP_MUL
                     : node->op == EOP_DIV_ASSIGN ? EOP_DIV
                                                  : EOP_MOD;
        ExprNode* operation = new_expr_node(uint8_t(binary));
        operation->u.left = copy_expr_tree(target);
        operation->u.right = node->u.right;
        result = make_simple_assignment(node, build_binary(operation));
        if (address) result = make_sequence(address, result);
    }
    return result;
}
