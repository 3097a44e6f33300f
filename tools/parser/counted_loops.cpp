// Counted loops and their unrolling.
#include "tools/parser/counted_loops.h"

#include <vector>

#include "tools/parser/expr_tree.h"
#include "tools/parser/pragmas.h"
#include "tools/parser/statements.h"
#include "tools/parser/types.h"

namespace {

// What the statement parser saw of a loop's body.
struct LoopNote {
    const StatementNode* loop = nullptr;
    int operators = 0;
    bool made_calls = false;
    long unroll_limit = 0;
    int depth = 0;  // the loop depth inside the loop, which weighed the uses in its test and step
};

// Unrolled loops of the current function.
struct UnrolledNote {
    const StatementNode* loop = nullptr;
    UnrolledLoop plan;
};

const SymbolNode* noted_function = nullptr;
std::vector<LoopNote> loop_notes;
std::vector<UnrolledNote> unrolled_notes;

// The notes belong to one function body at a time.
void follow_function() {
    if (noted_function == function_state.function) return;
    noted_function = function_state.function;
    loop_notes.clear();
    unrolled_notes.clear();
}

// Loops longer than this are never simulated, whatever the unroll count.
constexpr int64_t kMaxIterations = 4096;

const ExprNode* unwrap(const ExprNode* e) {
    while (e && e->op == EOP_WRAPPER && !e->u.left) e = e->u.right;
    return e;
}

bool is_variable_leaf(const ExprNode* e, const SymbolNode* v) {
    return e && e->op == EOP_LEAF && (e->u.leaf & LEAF_SYMBOL) && (e->u.leaf & LEAF_MEMORY) &&
           e->u.symbol == v && e->u.value == 0;
}

// The variable a loop steps by exactly one and the direction; null when the
// increment is anything else.
SymbolNode* stepped_variable(const ExprNode* increment, int& step) {
    increment = unwrap(increment);
    if (!increment) return nullptr;
    const ExprNode* target = increment->u.left;
    if (!target || target->op != EOP_LEAF || !(target->u.leaf & LEAF_SYMBOL) ||
        !(target->u.leaf & LEAF_MEMORY) || target->u.value != 0)
        return nullptr;
    switch (increment->op) {
    case EOP_POST_INC: step = 1; break;
    case EOP_POST_DEC: step = -1; break;
    case EOP_ADD_ASSIGN:
    case EOP_SUB_ASSIGN: {
        const ExprNode* amount = increment->u.right;
        if (!is_int_constant(amount) || (amount->u.value != 1 && amount->u.value != -1)) return nullptr;
        step = amount->u.value * (increment->op == EOP_ADD_ASSIGN ? 1 : -1);
        break;
    }
    default: return nullptr;
    }
    SymbolNode* v = target->u.symbol;
    const TypeNode* t = without_enum(v->type);
    if (!t || !is_integer_kind(t->kind) || is_bitfield_kind(t->kind) || !types_equal(target->type, v->type))
        return nullptr;
    // Only locals whose every access is visible in the function: no address
    // taken, nothing volatile, nothing another function could change.
    if (v->flags & (SYM_UNTRACKED | SYM_LOCAL_ALIAS | SYM_INLINE_ACTIVE)) return nullptr;
    if (v->space & (SPACE_VOLATILE | SPACE_CONST)) return nullptr;
    if (v->storage != STORAGE_AUTO && v->storage != STORAGE_REGISTER && v->storage != STORAGE_PARAM &&
        v->storage != STORAGE_REGISTER_PARAM)
        return nullptr;
    return v;
}

int64_t reduce(const TypeNode* type, int64_t value) {
    const TypeNode* t = without_enum(type);
    int32_t size = type_size(t);
    bool is_unsigned = is_unsigned_kind(t->kind);
    if (size >= 4) return is_unsigned ? int64_t(uint32_t(value)) : int64_t(int32_t(value));
    if (size == 2) return is_unsigned ? int64_t(uint16_t(value)) : int64_t(int16_t(value));
    return is_unsigned ? int64_t(uint8_t(value)) : int64_t(int8_t(value));
}

bool holds(int op, int64_t a, int64_t b) {
    switch (op) {
    case EOP_LT: return a < b;
    case EOP_LE: return a <= b;
    case EOP_GT: return a > b;
    case EOP_GE: return a >= b;
    case EOP_EQ: return a == b;
    case EOP_NE: return a != b;
    default: return false;
    }
}

// Scans the expressions of a statement tree.
struct BodyScan {
    const SymbolNode* v = nullptr;
    bool uses = false;       // v is read
    bool assigns = false;    // v is stored
    bool calls = false;      // a call is made
    bool volatiles = false;  // a volatile object is touched
    bool blocked = false;    // a label, local declarations or a statement the copies cannot repeat
    int operators = 0;
};

void scan_expression(const ExprNode* e, BodyScan& scan, int depth) {
    if (!e || depth > 4096) {
        if (e) scan.blocked = true;
        return;
    }
    if (e->op == EOP_LEAF) {
        if ((e->u.leaf & LEAF_SYMBOL) && e->u.symbol) {
            if (e->u.symbol == scan.v) scan.uses = true;
            if (e->u.symbol->space & SPACE_VOLATILE) scan.volatiles = true;
        }
        return;
    }
    ++scan.operators;
    if (e->op == EOP_CALL) scan.calls = true;
    if (e->op == EOP_WRAPPER && e->u.left) scan.blocked = true;  // statements inside an expression
    if (is_assignment_op(e->op)) {
        const ExprNode* target = e->u.left;
        while (target && target->op == EOP_COMMA) target = target->u.right;
        if (target && target->op == EOP_LEAF && (target->u.leaf & LEAF_SYMBOL) && target->u.symbol == scan.v)
            scan.assigns = true;
    }
    scan_expression(e->u.left, scan, depth + 1);
    scan_expression(e->u.middle, scan, depth + 1);
    scan_expression(e->u.right, scan, depth + 1);
}

void scan_statement(const StatementNode* s, BodyScan& scan, int depth) {
    for (; s; s = s->next_statement) {
        if (depth > 256) {
            scan.blocked = true;
            return;
        }
        if (s->label || (s->flags & (STMT_CASE_LABELLED | STMT_CONTAINS_LABEL | STMT_RETURN_TARGET)))
            scan.blocked = true;
        switch (s->kind) {
        case STMT_BLOCK:
            if (s->locals) scan.blocked = true;
            scan_statement(s->body, scan, depth + 1);
            continue;
        case STMT_IF:
            scan_expression(s->expr, scan, 0);
            scan_statement(s->body, scan, depth + 1);
            scan_statement(s->alt, scan, depth + 1);
            continue;
        case STMT_FOR:
        case STMT_COUNTED_LOOP:
            scan_expression(s->init, scan, 0);
            scan_expression(s->expr, scan, 0);
            scan_expression(s->increment, scan, 0);
            scan_statement(s->body, scan, depth + 1);
            continue;
        case STMT_DO:
        case STMT_WHILE:
        case STMT_PLAIN:
            scan_expression(s->expr, scan, 0);
            scan_statement(s->body, scan, depth + 1);
            continue;
        case STMT_EXPRESSION:
        case STMT_RETURN:
            scan_expression(s->expr, scan, 0);
            continue;
        case STMT_BREAK:
        case STMT_CONTINUE:
            continue;  // they leave or continue loops inside the body
        default:
            // goto, switch, asm text, expansions waiting: not repeated.
            scan.blocked = true;
            continue;
        }
    }
}

// Finds the assignment of a constant to v in the initialisation: the place
// that holds it (so that it can be taken out) and its value.
ExprNode** start_assignment(ExprNode** place, const SymbolNode* v) {
    while (*place) {
        ExprNode* e = *place;
        if (e->op == EOP_WRAPPER && !e->u.left) {
            place = &e->u.right;
            continue;
        }
        if (e->op == EOP_COMMA) {
            ExprNode** found = start_assignment(&e->u.right, v);
            if (found) return found;
            return start_assignment(&e->u.left, v);
        }
        if (e->op == EOP_ASSIGN && is_variable_leaf(e->u.left, v) && types_equal(e->u.left->type, v->type) &&
            is_int_constant(e->u.right))
            return place;
        return nullptr;
    }
    return nullptr;
}

// Whether the initialisation touches v anywhere but in the one assignment.
bool init_mentions(const ExprNode* e, const SymbolNode* v, const ExprNode* except) {
    if (!e || e == except) return false;
    if (e->op == EOP_LEAF) return (e->u.leaf & LEAF_SYMBOL) && e->u.symbol == v;
    return init_mentions(e->u.left, v, except) || init_mentions(e->u.middle, v, except) ||
           init_mentions(e->u.right, v, except);
}

// Takes the node at `place` out of a comma chain.
void remove_from_chain(ExprNode** root, ExprNode* node) {
    if (*root == node) {
        *root = nullptr;
        return;
    }
    ExprNode* e = *root;
    if (!e) return;
    if (e->op == EOP_WRAPPER && !e->u.left) {
        remove_from_chain(&e->u.right, node);
        if (!e->u.right) *root = nullptr;
        return;
    }
    if (e->op != EOP_COMMA) return;
    if (e->u.left == node) {
        *root = e->u.right;
        return;
    }
    if (e->u.right == node) {
        *root = e->u.left;
        return;
    }
    remove_from_chain(&e->u.left, node);
    remove_from_chain(&e->u.right, node);
}

const LoopNote* find_note(const StatementNode* loop) {
    for (const LoopNote& n : loop_notes)
        if (n.loop == loop) return &n;
    return nullptr;
}

}  // namespace

void note_loop_body(StatementNode* loop, int operator_growth, bool made_calls) {
    follow_function();
    loop_notes.push_back(LoopNote{loop, operator_growth, made_calls, pragma_unroll_count, expr_counters.loop_depth});
}

namespace {

// What the analysis of a for loop found: the variable, the place of its
// start assignment in the initialisation, its start, step, count and the
// value it holds after the loop.
struct LoopCount {
    SymbolNode* v = nullptr;
    ExprNode** start_place = nullptr;
    int64_t start = 0;
    int step = 0;
    int64_t iterations = 0;
    int64_t final_value = 0;
    int depth = 0;
};

// Decides whether a for loop is unrolled, without changing it.
bool count_loop(StatementNode* s, LoopCount& count) {
    follow_function();
    const LoopNote* note = find_note(s);
    if (!note || note->made_calls || s->kind != STMT_FOR || !s->init || !s->expr || !s->body) return false;
    if (s->flags & (STMT_BREAK_USED | STMT_CONTINUE_USED | STMT_HAS_GOTO | STMT_CONTAINS_LABEL | STMT_CASE_LABELLED))
        return false;
    int step = 0;
    SymbolNode* v = stepped_variable(s->increment, step);
    if (!v) return false;
    const ExprNode* test = unwrap(s->expr);
    if (!test || !is_comparison(test->op) || !is_variable_leaf(test->u.left, v) ||
        !types_equal(test->u.left->type, v->type) || !is_int_constant(test->u.right))
        return false;
    // The tests that count towards the limit in the direction of the step.
    bool counts = step > 0 ? (test->op == EOP_LT || test->op == EOP_NE || test->op == EOP_LE || test->op == EOP_EQ)
                           : (test->op == EOP_GT || test->op == EOP_NE || test->op == EOP_GE || test->op == EOP_EQ);
    if (!counts) return false;
    ExprNode** start_place = start_assignment(&s->init, v);
    if (!start_place) return false;
    ExprNode* start_node = *start_place;
    if (init_mentions(s->init, v, start_node)) return false;

    const TypeNode* vt = without_enum(v->type);
    int64_t limit = test->u.right->u.value;
    if (is_unsigned_kind(vt->kind) && type_size(vt) >= 4) limit = int64_t(uint32_t(limit));
    if (reduce(vt, limit) != limit) return false;  // compared in a wider type than v's
    int64_t start = reduce(vt, start_node->u.right->u.value);

    BodyScan scan;
    scan.v = v;
    scan_statement(s->body, scan, 0);
    if (scan.assigns || scan.calls || scan.volatiles || scan.blocked) return false;
    scan_expression(s->expr, scan, 0);
    if (scan.volatiles) return false;

    // The loop is run here, in v's own type, to count the iterations.
    int64_t x = start;
    int64_t iterations = 0;
    while (holds(test->op, x, limit)) {
        if (++iterations > kMaxIterations) return false;
        x = reduce(vt, x + step);
    }
    int operators = note->operators > 0 ? note->operators : scan.operators;
    if (operators <= 0) return false;
    if (iterations != 1 && int64_t(operators) * iterations > int64_t(note->unroll_limit)) return false;
    count = LoopCount{v, start_place, start, step, iterations, x, note->depth};
    return true;
}

// Whether a local of the current function shares v's storage.
bool storage_shared_with(const SymbolNode* v) {
    for (StatementNode* b = function_state.first_block; b; b = b->alt) {
        for (const SymbolNode* s = b->locals; s; s = s->next)
            if (s->storage == STORAGE_SHARED && s->shared_with == v) return true;
        if (b == function_state.last_block) break;
    }
    return false;
}

// The unrolled loop no longer reads v in its initialisation, test and step:
// their uses leave v's use count with the weights the parser gave them (the
// initialisation outside the loop, the test and the step inside it). A
// variable left without any use is no longer used, so the value stored in it
// after the loop may go. A parameter keeps its place, and so does a local
// whose storage another local shares.
void forget_loop_uses(SymbolNode* v, int depth) {
    int outside = 2 * (depth - 1) + 1;
    int inside = 2 * depth + 1;
    int removed = outside + 2 * inside;
    v->use_count = uint16_t(v->use_count > removed ? v->use_count - removed : 0);
    bool local = v->storage == STORAGE_AUTO || v->storage == STORAGE_REGISTER;
    if (v->use_count == 0 && local && !storage_shared_with(v)) v->flags &= ~uint32_t(SYM_USED);
}

}  // namespace

bool make_counted_loop(StatementNode* s) {
    LoopCount count;
    if (!count_loop(s, count)) return false;
    ExprNode* start_node = *count.start_place;
    SymbolNode* v = count.v;
    int64_t x = count.final_value;
    int64_t iterations = count.iterations;
    int64_t start = count.start;
    int step = count.step;

    // The loop's variable ends with the value the last step gave it.
    ExprNode* final_assignment = start_node;
    remove_from_chain(&s->init, start_node);
    final_assignment->u.right = make_constant(final_assignment->u.left->type, int32_t(x));
    final_assignment->u.left = copy_expr_node(final_assignment->u.left);
    final_assignment->u.left->u.leaf |= LEAF_INIT;
    StatementNode* after = new_statement_node(STMT_EXPRESSION);
    after->expr = final_assignment;
    after->file = s->file;
    after->line = after->end_line = s->end_line;
    after->column = after->end_column = s->end_column;

    forget_loop_uses(v, count.depth);

    // The loop may be the single statement of an if, else or loop body, so
    // the loop and the final store become one block in the loop's place; the
    // block keeps the loop's label, so jumps and cases still reach it.
    StatementNode* loop = new_statement_node(STMT_COUNTED_LOOP);
    StatementNode* link = loop->link;
    *loop = *s;
    loop->link = link;
    loop->label = 0;
    loop->flags &= uint16_t(~STMT_CASE_LABELLED);
    loop->kind = STMT_COUNTED_LOOP;
    loop->flags |= STMT_KNOWN_COUNT;
    loop->expr = make_constant(basic_type(TK_INT), int32_t(iterations));
    loop->increment = nullptr;  // the copies read the variable as each iteration's value
    loop->next_statement = after;
    s->kind = STMT_BLOCK;
    s->body = loop;
    s->expr = s->init = s->increment = nullptr;
    s->alt = nullptr;
    s->locals = nullptr;
    unrolled_notes.push_back(UnrolledNote{loop, UnrolledLoop{v, int32_t(start), step, int32_t(iterations)}});
    return true;
}

bool unrolled_loop_plan(const StatementNode* loop, UnrolledLoop& plan) {
    if (!loop || loop->kind != STMT_COUNTED_LOOP || !(loop->flags & STMT_KNOWN_COUNT)) return false;
    if (noted_function != function_state.function) return false;
    for (const UnrolledNote& n : unrolled_notes)
        if (n.loop == loop) {
            plan = n.plan;
            return true;
        }
    return false;
}

bool unrolled_final_value(StatementNode* loop, SymbolNode*& variable, int32_t& value) {
    LoopCount count;
    if (!count_loop(loop, count)) return false;
    variable = count.v;
    value = int32_t(count.final_value);
    return true;
}
