// The expression node pool, leaf constructors, predicates and the tree
// utilities shared by the expression builders and the writer.
#include "tools/parser/expr_tree.h"

#include <cstring>
#include <deque>

#include "tools/parser/conversions.h"

// Builds and inspects the nodes of C expression trees. Nodes come from one shared pool, so a tree
// stays valid only until the pool is released or its cursor is moved back, unless it was pinned
// first. The constructors fill a pooled node and leave operand checks to their callers. The
// predicates read the op, the leaf bits and the type kind together, because a leaf's meaning is
// spread over all three. Comparing a tree with itself through same_expression is also how the
// builders learn whether it may be dropped.
ExprCounters expr_counters;

namespace {

NodePool<ExprNode> pool;
// A deque, because push_back leaves the addresses of earlier elements valid and
// copy_token_position hands those addresses out.
std::deque<Token> token_positions;

// Binding strengths indexed by (code & 0x1F).
constexpr int8_t kStrength[32] = {
    0, 11, 11, 12, 12, 12, 10, 10, 7, 6, 5, 9, 9, 9, 9, 8,
    8, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 4, 3, 0, 0, 1};

}  // namespace

int binary_strength(int op) {
    // The conditional's code, 9, lacks bit 0x40, so it must be answered before the binary test
    // would turn it into 0.
    if (op == EOP_CONDITIONAL) return 2;
    if (!is_binary_op(op)) return 0;
    // The low five bits are unique among the binary codes: EOP_ADD is 97, index 1, strength 11;
    // EOP_MUL is 99, index 3, strength 12.
    return kStrength[op & 0x1F];
}

int binary_of_compound(int op) {
    static constexpr uint8_t kBinary[10] = {EOP_ADD, EOP_SUB, EOP_MUL, EOP_DIV, EOP_MOD,
                                            EOP_SHL, EOP_SHR, EOP_AND, EOP_XOR, EOP_OR};
    // The table follows the order of the compound codes: EOP_SHL_ASSIGN is 86, index 5, which
    // gives EOP_SHL. Plain EOP_ASSIGN falls through to 0.
    if (op >= EOP_ADD_ASSIGN && op <= EOP_OR_ASSIGN) return kBinary[op - EOP_ADD_ASSIGN];
    if (op == EOP_POST_INC) return EOP_ADD;
    if (op == EOP_POST_DEC) return EOP_SUB;
    return 0;
}

ExprNode* new_expr_node(int op) {
    ExprNode* node = pool.allocate();
    node->op = uint8_t(op);
    return node;
}

void release_expr_nodes() { pool.release(); }
void pin_expr_nodes() { pool.pin(); }
size_t expr_node_cursor() { return pool.cursor(); }
void restore_expr_node_cursor(size_t cursor) { pool.set_cursor(cursor); }

ExprNode* copy_expr_node(const ExprNode* node) {
    ExprNode* copy = pool.allocate();
    *copy = *node;
    return copy;
}

ExprNode* copy_expr_tree(const ExprNode* node) {
    if (!node) return nullptr;
    ExprNode* copy = copy_expr_node(node);
    // A leaf keeps the symbol and literal pointers copied with the node; only operator nodes have
    // operands to duplicate, and null ones stay null.
    if (node->op != EOP_LEAF) {
        copy->u.left = copy_expr_tree(node->u.left);
        copy->u.middle = copy_expr_tree(node->u.middle);
        copy->u.right = copy_expr_tree(node->u.right);
    }
    return copy;
}

// The type, flags and flow masks of `node` are left alone, so a caller that needs the operand's
// type must set it itself.
void take_operands(ExprNode* node, const ExprNode* from) {
    ExprOperands block = from->u;
    node->op = from->op;
    node->u = block;
}

ExprNode* make_int_constant(ExprNode* node, int32_t value) {
    if (!node) node = new_expr_node(EOP_LEAF);
    node->op = EOP_LEAF;
    // Clearing the whole block removes the leaf bits, symbol and literal of a reused node, which
    // would otherwise stop it from counting as a constant.
    node->u = ExprOperands{};
    node->u.value = value;
    node->type = basic_type(TK_INT);
    return node;
}

ExprNode* make_constant(TypeNode* type, int32_t value) {
    ExprNode* node = make_int_constant(nullptr, value);
    node->type = type;
    truncate_constant(node, type);
    return node;
}

ExprNode* constant_keeping(ExprNode* x, TypeNode* type, int32_t value) {
    ExprNode* k = make_constant(type, value);
    // An absent or effect-free `x` is dropped. Otherwise the comma keeps it, marked as no lvalue.
    if (!x || free_of_effects(x)) return k;
    ExprNode* comma = make_sequence(x, k);
    comma->flags |= EXPR_NOT_LVALUE;
    return comma;
}

ExprNode* make_store(ExprNode* target, ExprNode* value, TypeNode* type) {
    ExprNode* store = new_expr_node(EOP_ASSIGN);
    store->u.left = target;
    store->u.right = value;
    store->type = type;
    return store;
}

ExprNode* make_sequence(ExprNode* first, ExprNode* then) {
    ExprNode* comma = new_expr_node(EOP_COMMA);
    comma->u.left = first;
    comma->u.right = then;
    comma->type = then->type;
    return comma;
}

ExprNode* make_symbol_leaf(SymbolNode* symbol) {
    ExprNode* node = new_expr_node(EOP_LEAF);
    node->u.symbol = symbol;
    node->u.leaf = LEAF_MEMORY | LEAF_SYMBOL;
    node->type = without_enum(symbol->type);
    return node;
}

bool is_int_constant(const ExprNode* node) {
    // The kind test relies on the integer kinds being numbered up to TK_ULONG. Address constants
    // fail on LEAF_SYMBOL or on their pointer kind.
    return node && node->op == EOP_LEAF && !(node->u.leaf & (LEAF_MEMORY | LEAF_SYMBOL)) &&
           !(node->u.leaf & LEAF_LITERAL) && node->type && node->type->kind <= TK_ULONG;
}

bool field_divides_as_int(const ExprNode* field, const ExprNode* other) {
    const unsigned kind = field && field->type ? field->type->kind : 0;
    if (kind != TK_BITFIELD_CHAR && kind != TK_BITFIELD_SHORT) return false;
    // A constant dividend of 100 gives false, one of -100 gives true, and so does any operand that
    // is not an integer constant, since its sign is unknown.
    return !(is_int_constant(other) && other->u.value >= 0);
}

bool is_int_or_pointer_constant(const ExprNode* node) {
    return node && node->op == EOP_LEAF && !(node->u.leaf & 0x07) && node->type &&
           (node->type->kind <= TK_ULONG || node->type->kind == TK_POINTER);
}

bool is_real_constant(const ExprNode* node) {
    return node && node->op == EOP_LEAF && !(node->u.leaf & LEAF_MEMORY) && node->type &&
           is_floating_kind(node->type->kind) && node->u.literal;
}

ExprNode* strip_conversions(ExprNode* e) {
    while (e && e->op == EOP_CONVERT) e = e->u.left;
    return e;
}

bool is_address_leaf(const ExprNode* node) {
    if (!node || node->op != EOP_LEAF || !node->type) return false;
    if (node->type->kind == TK_FUNCTION) return true;
    return !(node->u.leaf & LEAF_MEMORY) && node->type->kind == TK_POINTER;
}

double real_constant_value(const ExprNode* node) {
    double value = 0.0;
    // A literal whose size is not that of a double yields 0.0 instead of a partial copy.
    if (node->u.literal && node->u.literal->bytes.size() == sizeof value)
        std::memcpy(&value, node->u.literal->bytes.data(), sizeof value);
    return value;
}

const Token* copy_token_position() {
    const Token* current = last_token();
    token_positions.push_back(current ? *current : Token{});
    Token& copy = token_positions.back();
    copy.asm_text.reset();
    return &copy;
}

// Works in place and returns the same node. De Morgan's rule turns a < b && c == d into a >= b ||
// c != d. A leaf is taken to be a constant, and the default case relies on the comparison codes
// being paired, as in 75 and 76.
ExprNode* negate_condition(ExprNode* node) {
    if (!node) return node;
    switch (node->op) {
    case EOP_COMMA:
        negate_condition(node->u.right);
        return node;
    case EOP_ANDAND:
    case EOP_OROR:
        negate_condition(node->u.left);
        negate_condition(node->u.right);
        node->op = node->op == EOP_ANDAND ? EOP_OROR : EOP_ANDAND;
        return node;
    case EOP_LEAF:
        node->u.value = node->u.value == 0 ? 1 : 0;
        return node;
    default:
        node->op = uint8_t(negated_op(node->op));
        return node;
    }
}

// Structural equality that also refuses trees with effects: calls, assignments and increments
// never equal anything, not even themselves. The recursive calls pass strict as true, so a lenient
// call tolerates a volatile access only at the root.
bool same_expression(const ExprNode* a, const ExprNode* b, bool strict) {
    if (!a || !b) return a == b;
    if (a->op != b->op) return false;
    if (a->type != b->type) {
        bool pointers = a->type && b->type && a->type->kind == TK_POINTER &&
                        b->type->kind == TK_POINTER;
        // Two pointer types pass whatever they point to; other differing types must satisfy
        // types_equal.
        if (!pointers && !(a->type && b->type && types_equal(a->type, b->type))) return false;
    }
    if (a->type && is_bitfield_kind(a->type->kind) &&
        (!b->type || a->type->info != b->type->info))
        return false;
    switch (a->op) {
    case EOP_LEAF: {
        if ((a->u.leaf & ~LEAF_INIT) != (b->u.leaf & ~LEAF_INIT)) return false;
        if (a->u.symbol != b->u.symbol || a->u.literal != b->u.literal ||
            a->u.value != b->u.value)
            return false;
        if (strict && a->u.symbol && (a->u.leaf & LEAF_MEMORY) &&
            (a->u.symbol->space & SPACE_VOLATILE))
            return false;
        return true;
    }
    case EOP_CALL:
    case EOP_ASSIGN:
    case EOP_POST_INC:
    case EOP_POST_DEC:
    case EOP_WRAPPER:
        return false;
    default:
        break;
    }
    if (a->op >= EOP_ADD_ASSIGN && a->op <= EOP_OR_ASSIGN) return false;
    if (strict && a->op == EOP_INDIRECT && a->u.left && a->u.left->type &&
        a->u.left->type->kind == TK_POINTER && (a->u.left->type->info & SPACE_VOLATILE))
        return false;
    // Conversions and the unary codes 32 to 63 have just a left operand to compare.
    if (a->op == EOP_CONVERT || (a->op >= 32 && a->op <= 63))
        return same_expression(a->u.left, b->u.left, true);
    if (a->op == EOP_CONDITIONAL && !same_expression(a->u.middle, b->u.middle, true))
        return false;
    if (same_expression(a->u.left, b->u.left, true) &&
        same_expression(a->u.right, b->u.right, true))
        return true;
    // Second try with the operands swapped, so a + b matches b + a, while a - b does not match b -
    // a.
    return is_commutative(a->op) && same_expression(a->u.left, b->u.right, true) &&
           same_expression(a->u.right, b->u.left, true);
}
