// Promotions, arithmetic result types, decay, conversion nodes and their
// folding, and the reduction of constants to the width of their type.
#include "tools/parser/conversions.h"

#include <cmath>
#include <cstring>

#include "tools/parser/diagnostics.h"
#include "tools/parser/folding.h"
#include "tools/parser/operators.h"
#include "tools/parser/scanner.h"
#include "tools/parser/settings.h"

namespace {

// Size bits of a pointer's space word, "not stated" read as near.
unsigned size_bits(uint32_t space) {
    unsigned s = space & SPACE_SIZE;
    return s == 0 ? unsigned(SPACE_NEAR) : s;
}

// A null type answers false, and so does a pointer whose size bits are not stated, since only the
// explicit far bits match.
bool is_far_pointer(const TypeNode* t) {
    return t && t->kind == TK_POINTER && (t->info & SPACE_SIZE) == SPACE_FAR;
}

// Rank of an arithmetic kind for the result type: int counts as short.
unsigned rank(unsigned kind) {
    // Kinds are compared by number, so int and short, both 16 bits wide, must share one rank, as
    // must their unsigned forms.
    if (kind == TK_INT) return TK_SHORT;
    if (kind == TK_UINT) return TK_USHORT;
    return kind;
}

// Reads an integer constant of `kind` as a mathematical value.
double integer_as_real(int32_t value, unsigned kind) {
    // The leaf holds 32 raw bits, so unsigned kinds are masked to their width first: -1 reads as
    // 255.0 for an unsigned char, 65535.0 for an unsigned int and 4294967295.0 for an unsigned
    // long. Signed kinds use the value as it stands, so it must already be sign-extended.
    if (kind == TK_UCHAR || kind == TK_BITFIELD_CHAR) return double(uint32_t(value) & 0xFF);
    if (kind == TK_USHORT || kind == TK_BITFIELD_SHORT || kind == TK_UINT ||
        kind == TK_BITFIELD_INT)
        return double(uint32_t(value) & 0xFFFF);
    if (kind == TK_ULONG || kind == TK_BITFIELD_LONG) return double(uint32_t(value));
    return double(value);
}

}  // namespace

// The value is cut to its low bits and then sign- or zero-extended back to 32: 200 becomes -56 as
// a char, and 0x8000 becomes -32768 as an int but 32768 as an unsigned int.
int32_t reduce_to_kind(int32_t value, unsigned kind) {
    switch (kind) {
    case TK_CHAR: return int8_t(uint8_t(uint32_t(value)));
    case TK_UCHAR: return int32_t(uint32_t(value) & 0xFF);
    case TK_SHORT:
    case TK_INT: return int16_t(uint16_t(uint32_t(value)));
    case TK_USHORT:
    case TK_UINT: return int32_t(uint32_t(value) & 0xFFFF);
    // Bit-field kinds also land here and keep all 32 bits.
    default: return value;
    }
}

void truncate_constant(ExprNode* leaf, const TypeNode* type) {
    // The leaf must hold an integer constant, because its value field is rewritten without a
    // check.
    if (parser_settings.cc || !type) return;
    leaf->u.value = reduce_to_kind(leaf->u.value, without_enum(type)->kind);
}

TypeNode* pointer_to(TypeNode* target, uint16_t space) {
    TypeNode* t = new_type_node(TK_POINTER, target);
    t->info = space;
    return t;
}

double real_in_type(double value, const TypeNode* type) {
    return type && type->kind == TK_FLOAT ? round_to_single(value) : value;
}

// The caller must pass a constant leaf: whatever is not a real constant is read as an integer
// through its value field and type.
double real_operand_in_type(const ExprNode* e, const TypeNode* type) {
    double value = is_real_constant(e) ? real_constant_value(e)
                                       : integer_as_real(e->u.value, without_enum(e->type)->kind);
    return real_in_type(value, type);
}

ExprNode* make_real_constant(ExprNode* node, TypeNode* type, double value) {
    if (!node) node = new_expr_node(EOP_LEAF);
    // Rounding comes before the bytes are pooled, so the literal already holds the float's value,
    // though it is stored in the size of a double even then.
    value = real_in_type(value, type);
    std::string bytes(sizeof value, '\0');
    std::memcpy(bytes.data(), &value, sizeof value);
    node->op = EOP_LEAF;
    // A reused node loses its old operands, flags and source position here, so whatever must
    // survive has to be put back after the call.
    node->u = ExprOperands{};
    node->u.leaf = LEAF_LITERAL;
    node->u.literal = pool_literal(bytes, true);
    node->type = type;
    return node;
}

namespace {

TypeNode* int_promoted_type(TypeNode* type, bool argument) {
    type = without_enum(type);
    if (!type) return basic_type(TK_INT);
    switch (type->kind) {
    case TK_BYTE:
    case TK_CHAR:
    case TK_UCHAR:
    case TK_BITFIELD_CHAR:
    case TK_SHORT:
    case TK_BITFIELD_SHORT: return basic_type(TK_INT);
    // A 16-bit int cannot hold 65535, so unsigned short promotes to unsigned int rather than int.
    case TK_USHORT:
    case TK_BITFIELD_INT: return basic_type(TK_UINT);
    case TK_BITFIELD_LONG: return basic_type(TK_ULONG);
    case TK_FLOAT:
        return argument && !parser_settings.f ? basic_type(TK_DOUBLE) : type;
    case TK_POINTER:
        return argument && (type->info & SPACE_SIZE) == SPACE_TINY ? basic_type(TK_UINT) : type;
    default: return type;
    }
}

}  // namespace

TypeNode* promoted_type(TypeNode* type, bool argument) {
    TypeNode* promoted = int_promoted_type(type, argument);
    if (long_int_constants_on()) {
        // #if: int and unsigned int act as long and unsigned long (the 0 or 1
        // of a comparison shifted left keeps its bits).
        if (promoted->kind == TK_INT) return basic_type(TK_LONG);
        if (promoted->kind == TK_UINT) return basic_type(TK_ULONG);
    }
    return promoted;
}

// The type must not be null here, unlike in promoted_type, and the #if widening to long is not
// applied.
TypeNode* unary_promoted_type(TypeNode* type) {
    type = without_enum(type);
    if (type->kind == TK_USHORT) return basic_type(TK_UINT);
    if (type->kind < TK_INT || type->kind == TK_BITFIELD_INT) return basic_type(TK_INT);
    return type;
}

TypeNode* arithmetic_result_type(TypeNode* left, TypeNode* right) {
    TypeNode* a = promoted_type(left, false);
    TypeNode* b = promoted_type(right, false);
    // On equal rank the right operand's type is taken. For char + long, the char is first promoted
    // to int, which ranks below long, so the result is long.
    return rank(a->kind) > rank(b->kind) ? a : b;
}

// An array yields a pointer to its element, a function a pointer to itself. The node's type must
// not be null.
TypeNode* decay(ExprNode* node) {
    TypeNode* type = node->type;
    TypeNode* target = type->kind == TK_ARRAY ? type->base : type;
    TypeNode* pointer = pointer_to(target, 0);
    if (parser_settings.sa && (node->flags & EXPR_NOT_LVALUE)) report_diagnostic("invalid lvalue");
    if (node->op == EOP_LEAF) {
        // Without the memory bit the leaf stands for the object's address instead of its contents.
        node->u.leaf &= uint8_t(~LEAF_MEMORY);
        if (node->u.leaf & LEAF_SYMBOL)
            pointer->info = node->u.symbol->space;
        else if ((node->u.leaf & LEAF_LITERAL) && !parser_settings.sa)
            pointer->info = SPACE_CONST;
    } else if (node->op == EOP_INDIRECT && node->u.left) {
        // Taking the address undoes the indirection, so the node takes over its operand's tree.
        // The operand's space word is kept, so that a far pointer to an array decays to a far
        // pointer.
        ExprNode* operand = node->u.left;
        if (operand->type && operand->type->kind == TK_POINTER) pointer->info = operand->type->info;
        take_operands(node, operand);
    }
    node->type = pointer;
    return pointer;
}

void decay_if_needed(ExprNode* node) {
    // Once decayed the type is a pointer, so a second call changes nothing.
    if (node && node->type && (node->type->kind == TK_ARRAY || node->type->kind == TK_FUNCTION))
        decay(node);
}

ExprNode* convert_to(ExprNode* node, TypeNode* type) {
    if (!node || !type) return node;
    if (node->type == type) return node;
    // Pointers must also agree in their space word, otherwise a near to far conversion would be
    // lost.
    if (node->type && types_equal(node->type, type) &&
        (type->kind != TK_POINTER || node->type->info == type->info))
        return node;
    // Folding may return this node, the operand itself or a new tree, so callers must go on with
    // the returned pointer.
    ExprNode* conversion = new_expr_node(EOP_CONVERT);
    conversion->type = type;
    conversion->u.left = node;
    return fold_conversion(conversion);
}

namespace {

// The operand dropped: retyped to the conversion's type and marked.
ExprNode* retype(ExprNode* operand, TypeNode* type) {
    operand->type = type;
    operand->flags |= EXPR_CONVERTED;
    return operand;
}

ExprNode* fold_to_real(ExprNode* q, ExprNode* e, TypeNode* target) {
    unsigned kind = e->type ? without_enum(e->type)->kind : 0;
    if (kind >= 93 && kind != TK_ARRAY) {
        report_diagnostic("invalid cast operand");
        return q;
    }
    if (is_real_constant(e)) {
        // Converted to float, a double constant loses its extra precision.
        double value = real_constant_value(e);
        double rounded = real_in_type(value, target);
        // Comparing bytes, not values, tells -0.0 from 0.0 and lets a NaN match itself. 0.5
        // survives as a float and is only retyped; 0.1 changes and needs a new literal.
        if (std::memcmp(&value, &rounded, sizeof value) == 0) {
            e->type = target;
            return e;
        }
        // The old literal loses one use because the rounded value gets its own pool entry.
        if (e->u.literal && e->u.literal->uses > 0) --e->u.literal->uses;
        return make_real_constant(q, target, rounded);
    }
    if (is_int_constant(e)) {
        double value = integer_as_real(e->u.value, kind);
        uint8_t zero_mark = (value == 0.0) ? (e->u.leaf & LEAF_ZERO_DIVIDE) : 0;
        const Token* position = e->u.position;
        make_real_constant(q, target, value);
        // make_real_constant has reset the node's leaf bits and position, so the zero-divide mark
        // and its position are added afterwards.
        if (zero_mark) {
            q->u.leaf |= zero_mark;
            q->u.position = position;
        }
        return q;
    }
    return q;
}

ExprNode* fold_to_pointer(ExprNode* q, ExprNode* e, TypeNode* target) {
    decay_if_needed(e);
    unsigned kind = without_enum(e->type)->kind;
    bool narrowed_constant = false;
    if (kind == TK_POINTER) {
        unsigned from = size_bits(e->type->info), to = size_bits(target->info);
        if (from == to) {
            uint32_t differ = e->type->info ^ target->info;
            // Far pointers must match in the whole space word, others only in its low byte; any
            // other difference keeps the conversion node.
            if (from == SPACE_FAR ? differ != 0 : (differ & 0xFF) != 0) return q;
            return retype(e, target);
        }
        // The tiny address is a known value and not loaded from memory, so widening it to near
        // needs no conversion at run time.
        if (from == SPACE_TINY && to == SPACE_NEAR && e->op == EOP_LEAF &&
            !(e->u.leaf & LEAF_MEMORY))
            return retype(e, target);
        if (to > from) return q;
        if (!parser_settings.np) {
            report_diagnostic("invalid narrow pointer cast");
            return q;
        }
        if (!is_int_or_pointer_constant(e)) return q;
        // The flag lets a pointer constant past the integer test below, to be masked to the
        // smaller size.
        narrowed_constant = true;
    } else if (kind > 75) {
        report_diagnostic("invalid pointer cast operand");
        return q;
    }
    if (!narrowed_constant && !is_int_constant(e)) return q;
    // An integer constant (or narrowed address constant) becomes the address.
    unsigned stated = target->info & SPACE_SIZE;
    if (stated == SPACE_TINY) {
        e->u.value &= 0xFF;
    } else if (stated == SPACE_NEAR) {
        e->u.value &= 0xFFFF;
    } else if (stated == 0) {
        // With no stated size, an address from 1 to 255 makes the pointer tiny, while 0 leaves it
        // unstated. The type is copied first because other nodes may share it.
        if (e->u.value >= 1 && e->u.value <= 255) {
            target = copy_type_node(target);
            // The unsigned comparison also catches negative values: -1 becomes 0xFFFF.
            target->info |= SPACE_TINY;
        } else if (uint32_t(e->u.value) > 0xFFFF) {
            e->u.value &= 0xFFFF;
        }
    }
    return retype(e, target);
}

bool is_operator_for_narrowing(const ExprNode* e) {
    if (e->op == EOP_LEAF) return false;
    if (!(e->op & 0x60)) return false;
    // Right shift, division and remainder need the operand's upper bits: 0x100 >> 8 is 1, but 0 if
    // the operand is first cut to a byte. An indirection would read an object of another width.
    return e->op != EOP_INDIRECT && e->op != EOP_SHR && e->op != EOP_DIV && e->op != EOP_MOD;
}

ExprNode* fold_to_integer(ExprNode* q, ExprNode* e, TypeNode* target) {
    decay_if_needed(e);
    TypeNode* source = without_enum(e->type);
    unsigned kind = source->kind;
    if (kind == TK_POINTER && type_size(source) > type_size(target) && !parser_settings.np)
        report_diagnostic("invalid narrow pointer cast");
    if (kind >= 93 && kind != TK_POINTER) {
        report_diagnostic("invalid cast operand");
        return q;
    }
    if (is_real_constant(e)) {
        double value = real_constant_value(e);
        // The accepted range joins signed and unsigned long, and the warning does not stop the
        // folding.
        if (extra_warnings_enabled() && (value >= 4294967296.0 || value < -2147483648.0))
            report_diagnostic("W1float value too large for integer cast");
        if (e->u.literal && e->u.literal->uses > 0) --e->u.literal->uses;
        make_int_constant(q, real_to_integer(value));
        q->type = target;
        return q;
    }
    if (is_int_constant(e)) {
        truncate_constant(e, target);
        e->type = target;
        return e;
    }
    // Only the low byte of the mask matters: 0x1FF becomes 0xFF, while 0x100 becomes 0 and makes
    // the result the constant 0, with the left operand still handed to constant_keeping.
    if (target->kind == TK_UCHAR && e->op == EOP_AND && is_int_constant(e->u.right)) {
        e->u.right->u.value &= 0xFF;
        if (e->u.right->u.value == 0) return constant_keeping(e->u.left, target, 0);
        return q;
    }
    // A compound assignment keeps the value its target holds: a cast that
    // only changes its signedness ((signed char)(uc += 1)) stays a conversion.
    bool sign_of_stored_value = e->op >= EOP_ADD_ASSIGN && e->op <= EOP_OR_ASSIGN &&
                                type_size(source) == type_size(target) &&
                                is_unsigned_kind(kind) != is_unsigned_kind(target->kind);
    // An assignment to a bit-field widened to a long stays a conversion too:
    // the stored field is no long the code generator can read back as the
    // assignment's value.
    bool widened_field_store = is_bitfield_kind(kind) && is_assignment_op(e->op) && type_size(target) > 2;
    // The operator can work directly in the target type when the low bits of its result depend
    // only on the low bits of its operands, as in (char)(a + b) with int operands. Far pointers
    // and floating values keep their conversion.
    if (!is_far_pointer(source) && !is_floating_kind(kind) &&
        (kind >= target->kind || is_bitfield_kind(kind)) && !widened_field_store &&
        (types_equal(source, target) || (is_operator_for_narrowing(e) && !sign_of_stored_value)))
        return retype(e, target);
    if (kind == TK_POINTER && e->op == EOP_LEAF && !(e->u.leaf & (LEAF_MEMORY | LEAF_LITERAL))) {
        if (!(e->u.leaf & LEAF_SYMBOL)) return retype(e, target);
        // An alias with no address expression is a plain number, so it is added to the offset and
        // the symbol dropped: value 0x20 with offset 2 gives the constant 0x22. Other symbols keep
        // the conversion node.
        if (e->u.symbol->storage == STORAGE_ALIAS && !e->u.symbol->alias_address) {
            e->u.value += e->u.symbol->value;
            e->u.symbol = nullptr;
            e->u.leaf = 0;
            return retype(e, target);
        }
    }
    return q;
}

}  // namespace

ExprNode* fold_conversion(ExprNode* q) {
    ExprNode* e = q->u.left;
    // A conversion whose operand is missing or has no type yet is returned unchecked.
    if (!e || !e->type) return q;
    TypeNode* target = q->type;
    switch (target->kind) {
    case TK_FLOAT:
    case TK_DOUBLE: return fold_to_real(q, e, target);
    case TK_STRUCT:
    case TK_UNION:
    case TK_ARRAY:
    case TK_FUNCTION: report_diagnostic("invalid cast type"); return q;
    case TK_ENUM:
        target = without_enum(target);
        // The node itself gets the underlying integer type, so a conversion that stays in the tree
        // no longer names the enum.
        q->type = target;
        return fold_to_integer(q, e, target);
    case TK_VOID:
        // Void to void needs no node; any other operand keeps the conversion.
        if (e->type->kind == TK_VOID) {
            e->flags |= EXPR_CONVERTED;
            return e;
        }
        return q;
    case TK_POINTER: return fold_to_pointer(q, e, target);
    default:
        if (is_floating_kind(target->kind)) return fold_to_real(q, e, target);
        return fold_to_integer(q, e, target);
    }
}
