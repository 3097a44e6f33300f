// Statement walker: constant tests, loops that cannot start or always start,
// and switch statements without cases.
#include "tools/parser/statement_walker.h"

#include <cstdint>

#include "tools/parser/conversions.h"
#include "tools/parser/counted_loops.h"
#include "tools/parser/expr_tree.h"
#include "tools/parser/narrowing.h"
#include "tools/parser/operators.h"
#include "tools/parser/statements.h"
#include "tools/parser/types.h"

namespace {

// Follows the right operands of commas and statement wrappers down to the
// expression whose value the whole has.
const ExprNode* last_of_chain(const ExprNode* e) {
    while (e && (e->op == EOP_COMMA || e->op == EOP_WRAPPER) && e->u.right) e = e->u.right;
    return e;
}

bool is_integer_type(const TypeNode* t) {
    t = without_enum(t);
    return t && t->kind <= 75;
}

// A statement that holds a label or a case label somewhere can be entered by
// a jump, so it is never dropped.
bool holds_label(const StatementNode* s) {
    return s && (s->label || (s->flags & (STMT_CONTAINS_LABEL | STMT_CASE_LABELLED)));
}

// Reduces a value to the width and signedness of an integer type.
int64_t reduce_to(const TypeNode* type, int64_t value) {
    const TypeNode* t = without_enum(type);
    int32_t size = t ? type_size(t) : 2;
    bool is_unsigned = t && is_unsigned_kind(t->kind);
    if (size >= 4) return is_unsigned ? int64_t(uint32_t(value)) : int64_t(int32_t(value));
    if (size == 2) return is_unsigned ? int64_t(uint16_t(value)) : int64_t(int16_t(value));
    return is_unsigned ? int64_t(uint8_t(value)) : int64_t(int8_t(value));
}

void make_plain(StatementNode* s, StatementNode* body) {
    s->kind = STMT_PLAIN;
    s->expr = nullptr;
    s->body = body;
    s->alt = nullptr;
    s->init = nullptr;
    s->increment = nullptr;
}

// A loop whose test is false on entry: only its initialisation is left.
void remove_loop(StatementNode* s) {
    ExprNode* init = s->kind == STMT_FOR ? s->init : nullptr;
    make_plain(s, nullptr);
    s->flags &= uint16_t(~(STMT_BREAK_USED | STMT_CONTINUE_USED));
    if (init) {
        s->kind = STMT_EXPRESSION;
        s->expr = init;
    }
}

void walk_one(StatementNode* s);

void walk_statement_list(StatementNode* s) {
    for (; s; s = s->next_statement) walk_statement(s);
}

// A loop made from a while whose body ends in "v += c" or "v -= c" of the
// variable it initialises takes that statement as its increment. A body that
// continues keeps it: continue would otherwise run the increment too.
void take_increment(StatementNode* w) {
    if (!w->body || !w->init || (w->flags & STMT_CONTINUE_USED)) return;
    StatementNode* last = w->body;
    StatementNode* before = nullptr;
    if (w->body->kind == STMT_BLOCK) {
        last = w->body->body;
        if (!last) return;
        while (last->next_statement) {
            before = last;
            last = last->next_statement;
        }
    }
    ExprNode* e = last->expr;
    if (last->kind != STMT_EXPRESSION || last->label || !e ||
        (last->flags & (STMT_CASE_LABELLED | STMT_CONTAINS_LABEL | STMT_UNREACHABLE)) ||
        (e->op != EOP_ADD_ASSIGN && e->op != EOP_SUB_ASSIGN) ||
        !same_expression(e->u.left, w->init->u.left, true))
        return;
    w->increment = e;
    w->incr_line = last->line;
    w->incr_column = last->column;
    if (w->body->kind != STMT_BLOCK)
        last->expr = nullptr;
    else if (before)
        before->next_statement = nullptr;
    else
        w->body->body = nullptr;
}

// v = e where the compiler itself stores v (an initialisation, or the value
// an unrolled loop leaves) and v is never used.
bool is_unused_initialisation(const ExprNode* e) {
    if (!e || e->op != EOP_ASSIGN || !e->u.left || e->u.left->op != EOP_LEAF) return false;
    const ExprNode* target = e->u.left;
    return (target->u.leaf & LEAF_INIT) && (target->u.leaf & LEAF_SYMBOL) && target->u.symbol &&
           !(target->u.symbol->flags & SYM_USED);
}

// Such a store keeps only e, and nothing at all when e has no effects; in a
// statement wrapper e stays, as the wrapped statements may compute it.
bool drop_unused_initialisation(StatementNode* s) {
    ExprNode* e = s->expr;
    if (e && e->op == EOP_WRAPPER && is_unused_initialisation(e->u.right)) {
        e->u.right = e->u.right->u.right;
        return true;
    }
    if (!is_unused_initialisation(e)) return false;
    s->expr = e->u.right && !free_of_effects(e->u.right) ? e->u.right : nullptr;
    return true;
}

// A variable may lose its last use after its initialisation was walked (an
// unrolled loop gives back the uses of its variable): once the whole body
// has been walked, the stores into variables left unused go, so that no
// store reaches a variable that is given no storage.
void drop_stores_of_unused(StatementNode* s, int depth) {
    for (; s && depth < 1024; s = s->next_statement) {
        if (s->kind == STMT_EXPRESSION && s->expr) drop_unused_initialisation(s);
        if (s->kind == STMT_BREAK || s->kind == STMT_CONTINUE) continue;  // their body is the loop left
        drop_stores_of_unused(s->body, depth + 1);
        if (s->kind == STMT_IF) drop_stores_of_unused(s->alt, depth + 1);
    }
}

// A local that lost its used mark but is still named somewhere (a store the
// walker could not drop, such as the result of an inline expansion) keeps it,
// so that it still gets storage.
void keep_named_locals(StatementNode* s, int depth);

void keep_named_locals(ExprNode* e, int depth) {
    if (!e || depth > 4096) return;
    if (e->op == EOP_LEAF) {
        SymbolNode* v = (e->u.leaf & LEAF_SYMBOL) ? e->u.symbol : nullptr;
        if (v && (v->storage == STORAGE_AUTO || v->storage == STORAGE_REGISTER)) v->flags |= SYM_USED;
        return;
    }
    keep_named_locals(e->u.statements, depth + 1);
    keep_named_locals(e->u.left, depth + 1);
    keep_named_locals(e->u.middle, depth + 1);
    keep_named_locals(e->u.right, depth + 1);
}

void keep_named_locals(StatementNode* s, int depth) {
    for (; s && depth < 1024; s = s->next_statement) {
        keep_named_locals(s->expr, depth + 1);
        keep_named_locals(s->init, depth + 1);
        keep_named_locals(s->increment, depth + 1);
        if (s->kind == STMT_BREAK || s->kind == STMT_CONTINUE) continue;  // their body is the loop left
        keep_named_locals(s->body, depth + 1);
        if (s->kind != STMT_BLOCK) keep_named_locals(s->alt, depth + 1);
    }
}

int walk_depth = 0;

void walk_expression_statement(StatementNode* s) {
    if (!s->expr) return;
    if (drop_unused_initialisation(s) && !s->expr) return;
    // An assignment followed by a while loop becomes that loop's initialisation.
    StatementNode* w = s->next_statement;
    if (s->expr->op == EOP_ASSIGN && w && w->kind == STMT_WHILE &&
        !(w->flags & (STMT_CASE_LABELLED | STMT_CONTAINS_LABEL)) && !w->label &&
        !is_int_constant(w->expr)) {
        w->kind = STMT_FOR;
        w->init = s->expr;
        w->flags |= STMT_INIT_BEFORE;
        w->increment = nullptr;
        w->test_line = w->line;
        w->test_column = w->column;
        w->incr_line = w->line;
        w->incr_column = w->column;
        s->expr = nullptr;
        take_increment(w);
        return;
    }
    narrow_tree(s->expr, 0);
}

void walk_counted_loop(StatementNode* s) {
    narrow_tree(s->init, 0);
    narrow_tree(s->expr, 0);
    if (s->body) walk_statement(s->body);
    narrow_tree(s->increment, 0);
}

void walk_for(StatementNode* s) {
    if (make_counted_loop(s)) {
        walk_statement(s);
        return;
    }
    narrow_tree(s->init, 0);
    narrow_tree(s->expr, 0);
    if (s->expr && s->init) {
        int known = loop_entry_test(s->init, s->expr);
        if (known == 2) s->expr->flags |= EXPR_TRUE_ON_ENTRY;
        if (known == 1 && !holds_label(s->body)) {
            remove_loop(s);
            return;
        }
    }
    if (s->expr && is_int_constant(s->expr) && s->expr->u.value == 0 && !holds_label(s->body)) {
        remove_loop(s);
        return;
    }
    if (s->body) walk_statement(s->body);
    narrow_tree(s->increment, 0);
}

void walk_if(StatementNode* s) {
    narrow_tree(s->expr, 0);
    if (s->expr && is_int_constant(s->expr)) {
        bool taken = s->expr->u.value != 0;
        StatementNode* kept = taken ? s->body : s->alt;
        StatementNode* dropped = taken ? s->alt : s->body;
        if (!holds_label(dropped)) make_plain(s, kept);
    }
    if (s->body) walk_statement(s->body);
    if (s->alt) walk_statement(s->alt);
}

// A jump to the statement that a case-list entry labels.
StatementNode* new_jump_to(const StatementNode* at, SymbolNode* entry) {
    StatementNode* j = new_statement_spanning(STMT_GOTO, at);
    j->target_label = entry;
    return j;
}

// Whether a statement, or one inside it, carries a label that a goto can
// name (case labels do not count). A container that is labelled itself is
// taken to carry one.
bool has_goto_label(const StatementNode* s) {
    if (!s) return false;
    switch (s->kind) {
    case STMT_BLOCK:
        if (s->label && (s->flags & STMT_CONTAINS_LABEL)) return true;
        for (const StatementNode* i = s->body; i; i = i->next_statement)
            if (has_goto_label(i)) return true;
        return false;
    case STMT_IF:
        if (s->label && (s->flags & STMT_CONTAINS_LABEL)) return true;
        return has_goto_label(s->body) || has_goto_label(s->alt);
    case STMT_DO:
    case STMT_FOR:
    case STMT_WHILE:
    case STMT_SWITCH:
    case STMT_PLAIN:
    case STMT_COUNTED_LOOP:
        if (s->label && (s->flags & STMT_CONTAINS_LABEL)) return true;
        return has_goto_label(s->body);
    default:
        return (s->flags & STMT_CONTAINS_LABEL) != 0;
    }
}

// After the jump to the selected case, the statements up to the selected
// one cannot be reached, nor those after a break up to the next selected or
// goto-labelled one.
void mark_skipped(StatementNode* jump, const StatementNode* selected) {
    bool skipping = true;
    for (StatementNode* i = jump->next_statement; i; i = i->next_statement) {
        if (i == selected || has_goto_label(i)) skipping = false;
        if (skipping) i->flags |= STMT_UNREACHABLE;
        if (!skipping && i->kind == STMT_BREAK && !(i->flags & STMT_UNREACHABLE)) skipping = true;
    }
}

// A switch on a constant: control goes straight to the selected case.
void simplify_constant_switch(StatementNode* s) {
    // The value and every case are compared as the selector's promoted type:
    // a case is converted to it (65541L is 5 against an int, -56 is 65480
    // against an unsigned int and stays -56 against an unsigned char).
    const TypeNode* as = basic_type(switch_compare_kind(s->expr->type));
    int64_t value = reduce_to(as, s->expr->u.value);
    SymbolNode* selected = nullptr;
    SymbolNode* fallback = nullptr;
    for (SymbolNode* c = s->cases; c; c = c->next) {
        if (c->storage == STORAGE_DEFAULT) {
            fallback = c;
        } else if (reduce_to(as, c->value) == value) {
            selected = c;
        }
    }
    if (!selected) selected = fallback;
    StatementNode* body = s->body;
    if (!selected) {
        // Nothing is selected: the body runs only when a label inside it is
        // the target of a jump.
        if (has_goto_label(body)) return;
        s->kind = STMT_EXPRESSION;
        s->expr = nullptr;
        s->body = nullptr;
        return;
    }
    if (body->kind == STMT_BLOCK) {
        StatementNode* jump = new_jump_to(s, selected);
        jump->next_statement = body->body;
        body->body = jump;
        mark_skipped(jump, selected->statement);
    } else if (selected->statement != body) {
        return;
    }
    s->kind = STMT_PLAIN;
    s->expr = nullptr;
}

bool is_break(const StatementNode* s) { return s && s->kind == STMT_BREAK; }

// A char value switched on against a case outside the char's range is
// compared as an int: a byte table would take such a case's low byte for a
// value the char can hold.
void widen_char_switch(StatementNode* s) {
    const TypeNode* t = without_enum(s->expr->type);
    if (!t || (t->kind != TK_CHAR && t->kind != TK_UCHAR)) return;
    for (SymbolNode* c = s->cases; c; c = c->next) {
        if (c->storage == STORAGE_DEFAULT) continue;
        bool outside = t->kind == TK_CHAR ? (c->value < -128 || c->value > 127) : (c->value < 0 || c->value > 255);
        if (outside) {
            s->expr = convert_to(s->expr, basic_type(TK_INT));
            return;
        }
    }
}

// A switch on a value: cases that only break are dropped when nothing else
// would run for them, and a single case left becomes a test.
void simplify_switch_on_value(StatementNode* s) {
    SymbolNode* fallback = nullptr;
    for (SymbolNode* c = s->cases; c; c = c->next)
        if (c->storage == STORAGE_DEFAULT) fallback = c;
    if (!fallback || is_break(fallback->statement)) {
        // A case that only breaks goes where an unmatched value goes.
        SymbolNode** at = &s->cases;
        while (*at) {
            if (is_break((*at)->statement))
                *at = (*at)->next;
            else
                at = &(*at)->next;
        }
        if (fallback && is_break(fallback->statement)) fallback = nullptr;
    }
    SymbolNode* single = nullptr;
    int count = 0;
    bool char_range_exceeded = false;
    const TypeNode* t = without_enum(s->expr->type);
    for (SymbolNode* c = s->cases; c; c = c->next) {
        if (c->storage == STORAGE_DEFAULT) continue;
        ++count;
        single = c;
        if (t && t->kind == TK_CHAR && (c->value < -128 || c->value > 127)) char_range_exceeded = true;
        if (t && t->kind == TK_UCHAR && (c->value < 0 || c->value > 255)) char_range_exceeded = true;
    }
    StatementNode* body = s->body;
    if (count == 0 && !fallback) {
        if (has_goto_label(body)) return;
        s->kind = STMT_EXPRESSION;
        s->body = nullptr;
        s->cases = nullptr;
        if (free_of_effects(s->expr)) s->expr = nullptr;
        return;
    }
    if (count != 1 || char_range_exceeded || !t || t->kind > 75) return;
    if (body->kind != STMT_BLOCK && single->statement != body) return;
    bool is_unsigned = is_unsigned_kind(t->kind);
    TypeKind value_kind = t->kind >= TK_LONG ? (is_unsigned ? TK_ULONG : TK_LONG) : (is_unsigned ? TK_UINT : TK_INT);
    ExprNode* test = new_expr_node(EOP_EQ);
    test->u.left = s->expr;
    test->u.right = make_constant(basic_type(value_kind), single->value);
    test = build_binary(test);
    if (!test) return;
    if (body->kind == STMT_BLOCK) {
        StatementNode* jump = new_jump_to(s, single);
        jump->next_statement = body->body;
        body->body = jump;
    }
    s->kind = STMT_IF;
    s->expr = test;
    s->alt = fallback ? new_jump_to(s, fallback) : nullptr;
}

}  // namespace

int loop_entry_test(const ExprNode* init, const ExprNode* test) {
    if (!test) return 0;
    if (test->flags & EXPR_TRUE_ON_ENTRY) return 2;
    // What a comma or a statement wrapper runs before the comparison runs at
    // every test, the first one too: a test known on entry would skip or drop
    // it, so only a chain whose earlier parts do nothing is judged.
    for (const ExprNode* e = test; e && (e->op == EOP_COMMA || e->op == EOP_WRAPPER) && e->u.right;
         e = e->u.right)
        if (e->op == EOP_WRAPPER || !free_of_effects(e->u.left)) return 0;
    const ExprNode* cmp = last_of_chain(test);
    if (!cmp || !is_comparison(cmp->op) || !cmp->u.left || !is_int_constant(cmp->u.right)) return 0;
    const ExprNode* assignment = nullptr;
    for (const ExprNode* e = init; e;) {
        const ExprNode* element = e;
        const ExprNode* rest = nullptr;
        if (e->op == EOP_COMMA || e->op == EOP_WRAPPER) {
            element = e->u.left;
            rest = e->u.right;
        }
        if (element && element->op == EOP_ASSIGN && same_expression(element->u.left, cmp->u.left, true)) {
            assignment = element;
            break;
        }
        e = rest;
    }
    if (!assignment || !is_int_constant(assignment->u.right) || !is_integer_type(assignment->u.left->type))
        return 0;
    const TypeNode* ct = without_enum(cmp->u.left->type);
    if (!ct || ct->kind > 75) return 0;
    int64_t start = reduce_to(assignment->u.left->type, assignment->u.right->u.value);
    const TypeNode* kt = without_enum(cmp->u.right->type);
    if (!kt || kt->kind > 75) return 0;
    int64_t limit = reduce_to(kt, cmp->u.right->u.value);
    // The variable holds start, read in the compared operand's type, and is
    // compared with the limit as C compares the two types.
    start = reduce_to(ct, start);
    return integers_compare(cmp->op, start, ct, limit, kt) ? 2 : 1;
}

void walk_statement(StatementNode* s) {
    if (!s) return;
    ++walk_depth;
    walk_one(s);
    if (--walk_depth == 0) {
        drop_stores_of_unused(s, 0);
        keep_named_locals(s, 0);
    }
}

namespace {

void walk_one(StatementNode* s) {
    switch (s->kind) {
    case STMT_EXPRESSION: walk_expression_statement(s); break;
    case STMT_BLOCK: walk_statement_list(s->body); break;
    case STMT_DO:
    case STMT_PLAIN:
        narrow_tree(s->expr, 0);
        if (s->body) walk_statement(s->body);
        break;
    case STMT_COUNTED_LOOP: walk_counted_loop(s); break;
    case STMT_GOTO: narrow_tree(s->expr, 0); break;
    case STMT_RETURN: {
        // A char result needs only the low byte of the value.
        const TypeNode* result = without_enum(function_state.result_type);
        unsigned kind = result ? result->kind : 0;
        narrow_tree(s->expr, kind == TK_CHAR || kind == TK_UCHAR ? int(kind) : 0);
        break;
    }
    case STMT_FOR: walk_for(s); break;
    case STMT_IF: walk_if(s); break;
    case STMT_WHILE:
        narrow_tree(s->expr, 0);
        if (s->expr && is_int_constant(s->expr) && s->expr->u.value == 0 && !holds_label(s->body)) {
            remove_loop(s);
            break;
        }
        if (s->body) walk_statement(s->body);
        break;
    case STMT_SWITCH:
        narrow_tree(s->expr, 0);
        if (s->body) walk_statement(s->body);
        if (s->cases && s->body && s->expr && is_int_constant(s->expr)) {
            // Kept only for a goto label in its body: a char constant is
            // compared as an int like any char switch.
            simplify_constant_switch(s);
            if (s->kind == STMT_SWITCH) widen_char_switch(s);
        } else if (s->cases && s->body && s->expr) {
            simplify_switch_on_value(s);
            if (s->kind == STMT_SWITCH) widen_char_switch(s);
        } else if (!s->cases) {
            // No case and no default: only the expression's effects are left.
            // A body holding a goto label stays a switch: the table sends
            // every value past it.
            if (!has_goto_label(s->body)) {
                s->kind = STMT_EXPRESSION;
                s->body = nullptr;
                if (s->expr && free_of_effects(s->expr)) s->expr = nullptr;
            }
        }
        break;
    default: break;
    }
}

}  // namespace
