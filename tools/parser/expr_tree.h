// Expression trees: the node every C expression becomes, its operator codes,
// leaf forms and flags, the node pool, and the small predicates and tree
// utilities that the expression builders, the statement parser and the
// intermediate-file writer share. The builders live in conversions.h and
// operators.h; the parser entry points are declared here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tools/parser/scanner.h"
#include "tools/parser/symbols.h"
#include "tools/parser/types.h"

// Operator codes. Where C has an operator token the node carries the token's
// code; the unary forms of -, * and & have bit 0x40 cleared. Binary operators
// are exactly the codes with bit 0x40 set and bit 0x80 clear.
enum ExprOp : uint8_t {
    EOP_LEAF = 0,
    EOP_COMMA = 1,
    EOP_CONDITIONAL = 9,
    EOP_POST_INC = 14,
    EOP_POST_DEC = 15,
    EOP_ARGUMENT = 25,
    EOP_CONVERT = 26,
    EOP_CALL = 27,
    EOP_NEGATE = 34,
    EOP_INDIRECT = 35,
    EOP_ADDRESS = 40,
    EOP_NOT = 61,
    EOP_COMPLEMENT = 62,
    EOP_DIV = 68,
    EOP_MOD = 69,
    EOP_SHL = 70,
    EOP_SHR = 71,
    EOP_XOR = 73,
    EOP_OR = 74,
    EOP_LT = 75,
    EOP_GE = 76,
    EOP_GT = 77,
    EOP_LE = 78,
    EOP_EQ = 79,
    EOP_NE = 80,
    EOP_ADD_ASSIGN = 81,
    EOP_SUB_ASSIGN = 82,
    EOP_MUL_ASSIGN = 83,
    EOP_DIV_ASSIGN = 84,
    EOP_MOD_ASSIGN = 85,
    EOP_SHL_ASSIGN = 86,
    EOP_SHR_ASSIGN = 87,
    EOP_AND_ASSIGN = 88,
    EOP_XOR_ASSIGN = 89,
    EOP_OR_ASSIGN = 90,
    EOP_ANDAND = 91,
    EOP_OROR = 92,
    EOP_ASSIGN = 95,
    EOP_ADD = 97,
    EOP_SUB = 98,
    EOP_MUL = 99,
    EOP_AND = 104,
    EOP_WRAPPER = 254,
};

// Leaf kind bits.
enum LeafKind : uint8_t {
    LEAF_MEMORY = 0x01,
    LEAF_SYMBOL = 0x02,
    LEAF_LITERAL = 0x04,
    LEAF_INIT = 0x08,
    LEAF_ZERO_DIVIDE = 0x20,
    LEAF_ZERO_MODULUS = 0x40,
};

// Flag bits.
enum ExprFlag : uint8_t {
    EXPR_CONVERTED = 0x01,
    EXPR_TRUE_ON_ENTRY = 0x02,
    EXPR_NOT_LVALUE = 0x04,
    EXPR_UNION_MEMBER = 0x08,
    EXPR_OVERLAID_MEMBER = 0x20,
};

// The operand block: operator nodes use left/middle/right, leaves use the
// base (symbol, literal or diagnostic position), value and leaf bits. The
// block is copied as one unit with `op` when a node takes an operand's place.
struct ExprOperands {
    struct ExprNode* left = nullptr;
    struct ExprNode* middle = nullptr;  // conditional only
    struct ExprNode* right = nullptr;
    SymbolNode* symbol = nullptr;       // leaf base: symbol
    LiteralPoolEntry* literal = nullptr;  // leaf base: string or real literal
    const Token* position = nullptr;    // leaf base: zero divisor position
    int32_t value = 0;                  // leaf value
    uint8_t leaf = 0;                   // LeafKind bits
    // Statement wrapper's left operand: the statements (a chain through
    // next_statement) run before the wrapper's value, such as the blocks of
    // inline expansions.
    struct StatementNode* statements = nullptr;
};

struct ExprNode {
    TypeNode* type = nullptr;
    uint32_t use_mask = 0;  // flow analysis of locals: tracked locals read
    uint32_t def_mask = 0;  // tracked locals assigned
    ExprOperands u;
    uint8_t flags = 0;
    uint8_t op = 0;

    bool is_leaf() const { return op == EOP_LEAF; }
};

// Binding strength of a binary operator code (0: none); ?: is 2.
int binary_strength(int op);
// The logical negation of a comparison, && or || code.
constexpr int negated_op(int op) { return ((op - 1) ^ 1) + 1; }
// The compound-assignment code of a binary operator.
constexpr int compound_of(int op) { return (op & ~0x30) | 0x10; }
// The binary operator of a compound-assignment code (81..90).
int binary_of_compound(int op);
constexpr bool is_commutative(int op) {
    return op == EOP_XOR || op == EOP_OR || op == EOP_EQ || op == EOP_NE || op == EOP_ADD ||
           op == EOP_MUL || op == EOP_AND;
}
constexpr bool is_binary_op(int op) { return (op & 0x40) && !(op & 0x80); }
constexpr bool is_comparison(int op) { return op >= EOP_LT && op <= EOP_NE; }
constexpr bool is_assignment_op(int op) {
    return op == EOP_ASSIGN || (op >= EOP_ADD_ASSIGN && op <= EOP_OR_ASSIGN) ||
           op == EOP_POST_INC || op == EOP_POST_DEC;
}

// ---- Node pool ----
ExprNode* new_expr_node(int op);
// Every node may be handed out again (after each function definition).
void release_expr_nodes();
// Nodes handed out so far stay valid for the whole run.
void pin_expr_nodes();
// The reuse position of the pool: nodes handed out after a saved position are
// given back by restoring it (a scratch parse whose result was copied out).
size_t expr_node_cursor();
void restore_expr_node_cursor(size_t cursor);
// A pooled copy of the whole node.
ExprNode* copy_expr_node(const ExprNode* node);
// A copy of the whole tree below `node`, no node shared with it (for a tree
// free of effects: its leaves, operators and conversions).
ExprNode* copy_expr_tree(const ExprNode* node);
// The comma (first, then): `first` evaluated for its effects, the value
// and type `then`'s.
ExprNode* make_sequence(ExprNode* first, ExprNode* then);
// The plain assignment target = value, of type `type`, as the rewrites
// build it (the assignment operators' checks are not made).
ExprNode* make_store(ExprNode* target, ExprNode* value, TypeNode* type);
// Replaces `node`'s op and operand block with `from`'s.
void take_operands(ExprNode* node, const ExprNode* from);

// ---- Leaves ----
// Makes `node` (or a new node when null) an int constant leaf.
ExprNode* make_int_constant(ExprNode* node, int32_t value);
// A new integer constant leaf of `type`, its value reduced to the type's width.
ExprNode* make_constant(TypeNode* type, int32_t value);
// A constant of `type` that replaces `x`: the comma (x, constant) when x has
// side effects, which stay.
ExprNode* constant_keeping(ExprNode* x, TypeNode* type, int32_t value);
// A new leaf of the object of `symbol` (LEAF_MEMORY | LEAF_SYMBOL).
ExprNode* make_symbol_leaf(SymbolNode* symbol);
bool is_int_constant(const ExprNode* node);
// True when `field`, a bit-field of a char or short unit, must be made the
// int it is promoted to before a signed division or remainder by (or of)
// `other`: where `other` may be negative, the unsigned division the field's
// own type gives differs from the int one (-100 / f is -33 for f = 3).
bool field_divides_as_int(const ExprNode* field, const ExprNode* other);
bool is_int_or_pointer_constant(const ExprNode* node);
bool is_real_constant(const ExprNode* node);
bool is_address_leaf(const ExprNode* node);
// The value of a real constant leaf.
double real_constant_value(const ExprNode* node);
// The operand below any conversions at the top of `e`.
ExprNode* strip_conversions(ExprNode* e);
// A copy of the current token's position, for a deferred diagnostic.
const Token* copy_token_position();

// ---- Tree utilities ----
ExprNode* negate_condition(ExprNode* node);
bool same_expression(const ExprNode* a, const ExprNode* b, bool strict);
// True when evaluating the tree has no side effects.
inline bool free_of_effects(const ExprNode* node) { return same_expression(node, node, true); }

// ---- Parser ----
// Counters the statement and declaration parsers read or maintain.
struct ExprCounters {
    int conditional_depth = 0;
    int guarded_depth = 0;
    int operator_count = 0;
    int call_count = 0;
    int inline_call_count = 0;
    int loop_depth = 0;
    bool static_initializer = false;
};
extern ExprCounters expr_counters;

// A full expression with commas; null when none starts here (the token is
// pushed back). `discard`: the value is unused (expression statements, the
// first and third clause of for).
ExprNode* parse_expression(bool discard);
// One assignment-expression (no top-level comma); null when none starts here.
ExprNode* parse_assignment_expr();
// A unary-expression with its postfix operators; `enclosing` is the code of
// the unary operator whose operand is being parsed (0 otherwise).
ExprNode* parse_unary(int enclosing);
// Resets the expression module (program start and tests).
void reset_expressions();
