// Unary minus, indirection, address-of, logical not and complement.
#include "tools/parser/const_propagation.h"
#include "tools/parser/conversions.h"
#include "tools/parser/diagnostics.h"
#include "tools/parser/operators.h"
#include "tools/parser/settings.h"

bool member_access_mode = false;

bool extra_warnings_enabled() {
    return parser_settings.warning_level != 0 || parser_settings.ck != 0;
}

namespace {

// A unary minus or complement result widened as C's promotion says.
ExprNode* promote_unary(ExprNode* node) {
    unsigned kind = node->type->kind;
    if (kind < TK_INT || kind == TK_BITFIELD_INT)
        return convert_to(node, basic_type(kind == TK_USHORT ? TK_UINT : TK_INT));
    // A long field is negated or complemented as the unsigned long it is
    // read as: the result is no field (its width would let x & 7 or x % 8
    // of -f or ~f drop the mask).
    if (kind == TK_BITFIELD_LONG) return convert_to(node, basic_type(TK_ULONG));
    return node;
}

// -(-x) and ~(~x) give x back only in a type that no promotion widens: an
// inner node that a cast retyped to a char type is negated or complemented
// again in int, where -(signed char)-128 is 128. In such a type x is
// converted to the inner node's type (which a cast may have given it).
bool undoes_itself(const ExprNode* inner) {
    unsigned kind = inner->type->kind;
    return kind >= TK_INT && kind < 93 && !is_bitfield_kind(kind);
}

ExprNode* undone(ExprNode* inner) {
    ExprNode* result = convert_to(inner->u.left, inner->type);
    result->flags |= EXPR_NOT_LVALUE;
    return result;
}

// -(a - b) is b - a in the subtraction's own type, where no promotion
// widens it: a cast may have made it a char ((unsigned char)(a - b) is
// promoted before the negation, so -(unsigned char)(3 - 2) is -1, not 255).
bool swaps_for_negation(const ExprNode* sub) {
    unsigned kind = sub->type->kind;
    return kind >= TK_SHORT && kind < 80 && !is_bitfield_kind(kind);
}

// The 16-bit reduction of negated and complemented constants.
int32_t reduce_unary(int32_t value, unsigned kind) {
    switch (kind) {
    case TK_CHAR:
    case TK_UCHAR:
    case TK_SHORT:
    case TK_INT: return int16_t(uint16_t(uint32_t(value)));
    case TK_USHORT:
    case TK_UINT: return int32_t(uint32_t(value) & 0xFFFF);
    default: return value;
    }
}

ExprNode* build_negate(ExprNode* node) {
    ExprNode* e = node->u.left;
    node->type = e->type;
    if (e->type->kind >= 93) {
        report_diagnostic("invalid operand type");
        return node;
    }
    ExprNode* result = node;
    if (e->op == EOP_NEGATE && undoes_itself(e)) {
        result = undone(e);
    } else if (e->op == EOP_SUB && swaps_for_negation(e)) {
        std::swap(e->u.left, e->u.right);
        result = e;
    } else if (is_int_constant(e)) {
        e->u.value = reduce_unary(int32_t(0u - uint32_t(e->u.value)), e->type->kind);
        result = e;
    } else if (is_real_constant(e)) {
        // Zero too: -0.0 is a value of its own (its sign bit set), which
        // a division or a conversion of it shows.
        double value = real_constant_value(e);
        if (e->u.literal->uses > 0) --e->u.literal->uses;
        make_real_constant(e, e->type, -value);
        result = e;
    }
    return promote_unary(result);
}

ExprNode* build_indirect(ExprNode* node) {
    ExprNode* e = node->u.left;
    if (e->op == EOP_ADDRESS && e->u.left && e->u.left->op != EOP_CALL) {
        ExprNode* object = e->u.left;
        if (e->type && e->type->kind == TK_POINTER && e->type->base)
            object->type = without_enum(e->type->base);
        object->flags &= uint8_t(~EXPR_NOT_LVALUE);
        return object;
    }
    decay_if_needed(e);
    TypeNode* pointer = e->type;
    if (pointer->kind != TK_POINTER || !pointer->base || pointer->base->kind == TK_VOID) {
        report_diagnostic("invalid indirection operand");
        node->type = pointer;
        return node;
    }
    node->type = without_enum(pointer->base);
    uint32_t space = pointer->info;
    bool plain = (space & SPACE_FUNCTION) ||
                 (!(space & (SPACE_CONST | SPACE_VOLATILE | 0xFF)) &&
                  (space & SPACE_SIZE) != SPACE_FAR);
    if (e->op == EOP_LEAF && !(e->u.leaf & LEAF_MEMORY) && plain) {
        e->u.leaf |= LEAF_MEMORY;
        e->type = node->type;
        e->flags &= uint8_t(~(EXPR_CONVERTED | EXPR_NOT_LVALUE));
        return e;
    }
    node->flags &= uint8_t(~EXPR_NOT_LVALUE);
    return node;
}

void mark_address_taken(SymbolNode* symbol) {
    if (!symbol) return;
    if (member_access_mode)
        symbol->flags |= SYM_USED;
    else
        symbol->flags |= SYM_UNTRACKED;
}

ExprNode* build_address(ExprNode* node) {
    ExprNode* e = node->u.left;
    // A member of a structure that is no lvalue (a call's result, a member of
    // one) is selected through its address all the same; the member stays no lvalue.
    if ((e->flags & EXPR_NOT_LVALUE) && !member_access_mode) report_diagnostic("invalid lvalue");
    if (is_bitfield_kind(e->type->kind)) {
        report_diagnostic("invalid address type");
        node->type = pointer_to(basic_type(TK_INT), 0);
        return node;
    }
    if (e->op == EOP_INDIRECT) {
        ExprNode* p = e->u.left;
        uint16_t space = p->type && p->type->kind == TK_POINTER ? uint16_t(p->type->info) : 0;
        p->type = pointer_to(e->type, space);
        if (member_access_mode) p->flags &= uint8_t(~EXPR_NOT_LVALUE);
        return p;
    }
    if (parser_settings.c99 && e->op == EOP_COMMA && e->u.right && e->u.right->op == EOP_LEAF &&
        (e->u.right->u.leaf & LEAF_SYMBOL) && symbol_name(e->u.right->u.symbol).substr(0, 2) == ".t") {
        ExprNode* t = e->u.right;
        t->type = pointer_to(t->type, t->u.symbol->space);
        t->u.leaf &= uint8_t(~LEAF_MEMORY);
        mark_address_taken(t->u.symbol);
        e->type = t->type;
        return e;
    }
    if (e->op != EOP_LEAF) {
        bool struct_call = e->op == EOP_CALL &&
                           (e->type->kind == TK_STRUCT || e->type->kind == TK_UNION);
        if (!struct_call) report_diagnostic("invalid address expression");
        node->type = pointer_to(e->type, 0);
        return node;
    }
    SymbolNode* symbol = (e->u.leaf & LEAF_SYMBOL) ? e->u.symbol : nullptr;
    if (!(e->u.leaf & LEAF_MEMORY) ||
        (symbol && (symbol->storage == STORAGE_REGISTER || symbol->storage == STORAGE_REGISTER_PARAM))) {
        report_diagnostic("invalid address operand");
        node->type = pointer_to(e->type, 0);
        return node;
    }
    e->type = pointer_to(e->type, symbol ? symbol->space : 0);
    e->u.leaf &= uint8_t(~LEAF_MEMORY);
    mark_address_taken(symbol);
    return e;
}

ExprNode* build_not(ExprNode* node) {
    ExprNode* e = node->u.left;
    if (e->op == EOP_NOT) {
        e->u.left->flags |= EXPR_NOT_LVALUE;
        return e->u.left;
    }
    if (is_int_constant(e)) return make_int_constant(e, e->u.value == 0 ? 1 : 0);
    if (!build_test(node->u.left)) {
        node->type = basic_type(TK_INT);
        report_diagnostic("invalid operand type");
        return node;
    }
    return negate_condition(node->u.left);
}

ExprNode* build_complement(ExprNode* node) {
    ExprNode* e = node->u.left;
    node->type = e->type;
    if (e->type->kind >= 76) {
        report_diagnostic("invalid operand type");
        return node;
    }
    ExprNode* result = node;
    if (e->op == EOP_COMPLEMENT && undoes_itself(e)) {
        result = undone(e);
    } else if (is_int_constant(e)) {
        e->u.value = reduce_unary(~e->u.value, e->type->kind);
        result = e;
    }
    return promote_unary(result);
}

}  // namespace

ExprNode* build_unary(ExprNode* node) {
    if (!node || !node->u.left || !node->u.left->type) return node;
    if (node->op != EOP_ADDRESS) replace_known_value(node->u.left);
    switch (node->op) {
    case EOP_NEGATE: return build_negate(node);
    case EOP_INDIRECT: return build_indirect(node);
    case EOP_ADDRESS: return build_address(node);
    case EOP_NOT: return build_not(node);
    case EOP_COMPLEMENT: return build_complement(node);
    default: return node;
    }
}
