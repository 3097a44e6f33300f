// Loop rewriting: while loops that count become for loops, and invariant
// leading assignments of do and for bodies move out of the loop.
//
// Invariance rests on the assignment stamps, which only stores to named
// objects update. A store through a pointer, assembly text or an inline
// expansion may change memory without a stamp, so a loop that holds one is
// treated like a loop that makes calls; reads through pointers and of parts
// of objects are never taken as invariant.
#include "tools/parser/loop_rewrite.h"

#include <vector>

#include "tools/parser/expr_tree.h"
#include "tools/parser/statement_walker.h"
#include "tools/parser/statements.h"
#include "tools/parser/symbols.h"
#include "tools/parser/types.h"

namespace {

// Null is answered with false, so operands may be passed in unchecked. A leaf that has a symbol
// but no LEAF_MEMORY is turned down as well.
bool is_named_leaf(const ExprNode* e) {
    return e && e->op == EOP_LEAF && (e->u.leaf & LEAF_SYMBOL) && (e->u.leaf & LEAF_MEMORY) && e->u.symbol;
}

// A leaf that names a whole scalar variable (not a member or element).
bool names_whole_scalar(const ExprNode* e) {
    // A value other than zero beside the symbol, or an access in a type other than the declared
    // one, means that the leaf may cover only part of the object. One stamp per symbol cannot tell
    // its parts apart.
    if (!is_named_leaf(e) || (e->flags & EXPR_UNION_MEMBER) || e->u.value != 0) return false;
    const SymbolNode* s = e->u.symbol;
    return s->type && e->type && !is_aggregate_kind(s->type->kind) && types_equal(e->type, s->type);
}

// A function called from the loop may store to objects of these storage classes, so they lose
// their invariance as soon as the loop makes calls.
bool outlives_calls(const SymbolNode* s) {
    return s->storage == STORAGE_NONE || s->storage == STORAGE_EXTERN || s->storage == STORAGE_STATIC ||
           s->storage == STORAGE_ALIAS;
}

void lower_use_count(SymbolNode* s, int amount) {
    // The count is unsigned, so it stops at zero: lowering 1 by 2 gives 0 and not 65535.
    s->use_count = uint16_t(s->use_count > amount ? s->use_count - amount : 0);
}

// Stores the stamps do not see: through a pointer, in assembly text or in
// an inline expansion.
bool expression_hides_stores(const ExprNode* e) {
    if (!e) return false;
    if (e->op == EOP_WRAPPER) return true;
    // Only a store whose target is a symbol leaf updates a stamp. An assignment with any other
    // target, or with none, counts as hidden.
    if (is_assignment_op(e->op) && !(e->u.left && e->u.left->op == EOP_LEAF && (e->u.left->u.leaf & LEAF_SYMBOL)))
        return true;
    if (e->op == EOP_LEAF) return false;
    return expression_hides_stores(e->u.left) || expression_hides_stores(e->u.middle) ||
           expression_hides_stores(e->u.right);
}

// Walks a whole statement list, descending into bodies, and stops at the first hidden store it
// finds.
bool statement_hides_stores(const StatementNode* s) {
    for (; s; s = s->next_statement) {
        if (s->kind == STMT_ASM) return true;
        if (expression_hides_stores(s->expr) || expression_hides_stores(s->init) ||
            expression_hides_stores(s->increment))
            return true;
        // Following the target would leave the list being searched and could come back to the same
        // statements without end.
        if (s->kind == STMT_BREAK || s->kind == STMT_CONTINUE) continue;  // body: the target
        if (statement_hides_stores(s->body)) return true;
        // Only an if is followed through alt, because other kinds use that link differently:
        // blocks are chained through it at the end of hoist_loop_invariants.
        if (s->kind == STMT_IF && statement_hides_stores(s->alt)) return true;
    }
    return false;
}

bool holds_label(const StatementNode* s) {
    return s && (s->label || (s->flags & (STMT_CONTAINS_LABEL | STMT_CASE_LABELLED)));
}

bool movable_statement(const StatementNode* s) {
    return s->kind == STMT_EXPRESSION && !s->label &&
           !(s->flags & (STMT_CASE_LABELLED | STMT_CONTAINS_LABEL | STMT_UNREACHABLE));
}

}  // namespace

// Turns "i = 0; while (i < n) { f(); i += 1; }" into "for (i = 0; i < n; i += 1) { f(); }". All
// checks come before the first change, so an answer of false leaves both statements as they were.
bool rewrite_while_as_for(StatementNode* w, StatementNode* p) {
    if (!w || !p || w->kind != STMT_WHILE || !w->body || !w->expr || is_int_constant(w->expr)) return false;
    // A jump to the loop would now run the initialisation; continue would
    // now run the step.
    if (w->label || (w->flags & (STMT_CASE_LABELLED | STMT_CONTINUE_USED))) return false;
    if (p->kind != STMT_EXPRESSION || !p->expr || p->expr->op != EOP_ASSIGN) return false;
    // Finds the last statement of the body and the one before it, which is needed to cut the step
    // off a singly linked list. With a single statement, before stays null.
    StatementNode* last = w->body;
    StatementNode* before = nullptr;
    if (w->body->kind == STMT_BLOCK) {
        last = w->body->body;
        if (!last) return false;
        while (last->next_statement) {
            before = last;
            last = last->next_statement;
        }
    }
    ExprNode* step = last->expr;
    if (!movable_statement(last) || !step || (step->op != EOP_ADD_ASSIGN && step->op != EOP_SUB_ASSIGN) ||
        !same_expression(step->u.left, p->expr->u.left, true))
        return false;
    // The expression changes owner. The statement p stays in its list with nothing to evaluate, so
    // no link to it has to be mended.
    w->init = p->expr;
    p->expr = nullptr;
    w->increment = step;
    // A body that is not a block cannot be unlinked, so it stays as an empty statement. In a block
    // the step is cut off, which leaves the block empty if it was the only statement.
    if (w->body->kind != STMT_BLOCK)
        last->expr = nullptr;
    else if (before)
        before->next_statement = nullptr;
    else
        w->body->body = nullptr;
    w->kind = STMT_FOR;
    // The test keeps the position of the while, and the loop itself takes that of the
    // initialisation. The test position must be saved before line and column are overwritten.
    w->test_line = w->line;
    w->test_column = w->column;
    w->line = p->line;
    w->column = p->column;
    w->incr_line = last->line;
    w->incr_column = last->column;
    return true;
}

// Works in two passes over the same expression: without commit it only answers, and with commit it
// also adjusts counts and stamps as it walks.
bool is_invariant_assignment(ExprNode* e, int32_t stamp, bool calls, bool commit, const ExprNode* test) {
    if (!e) return true;
    if (e->op == EOP_COMMA)
        return is_invariant_assignment(e->u.left, stamp, calls, commit, test) &&
               is_invariant_assignment(e->u.right, stamp, calls, commit, test);
    if (e->op != EOP_ASSIGN) return false;
    if (commit) --expr_counters.operator_count;
    ExprNode* target = e->u.left;
    if (!names_whole_scalar(target)) return false;
    SymbolNode* s = target->u.symbol;
    if (commit) {
        // Marks the variable as set before the loop. With a stamp of 10, a set_stamp of 14 becomes
        // 9, so later reads tested against this loop are no longer refused for this store.
        s->set_stamp = stamp - 1;
        lower_use_count(s, 2);
    }
    if ((s->space & SPACE_VOLATILE) || (s->flags & SYM_UNTRACKED)) return false;
    // Assigned only here since the loop head, and declared outside the loop.
    if (s->prev_set_stamp >= stamp || s->decl_stamp >= stamp) return false;
    // In a for loop the first test runs before the body and would see the old value, but a moved
    // assignment runs ahead of that test.
    if (!commit && test && expression_uses_symbol(s, test)) return false;
    if (calls && outlives_calls(s)) return false;
    return is_loop_invariant(e->u.right, stamp, calls, commit);
}

bool is_loop_invariant(ExprNode* e, int32_t stamp, bool calls, bool commit) {
    if (!e) return true;
    switch (e->op) {
    case EOP_ASSIGN: return is_invariant_assignment(e, stamp, calls, commit, nullptr);
    // Both halves must be assignments themselves, so a comma expression that ends in a plain value
    // is turned down.
    case EOP_COMMA:
        return is_invariant_assignment(e->u.left, stamp, calls, commit, nullptr) &&
               is_invariant_assignment(e->u.right, stamp, calls, commit, nullptr);
    case EOP_CALL:
    case EOP_WRAPPER:
    case EOP_POST_INC:
    case EOP_POST_DEC:
    case EOP_INDIRECT:  // memory a pointer reaches may be stored to without a stamp
        return false;
    case EOP_LEAF: {
        // Constants and leaves that do not read memory have the same value on every pass.
        if (!(e->u.leaf & LEAF_SYMBOL) || !(e->u.leaf & LEAF_MEMORY)) return true;
        if (!names_whole_scalar(e)) return false;
        SymbolNode* s = e->u.symbol;
        if ((s->space & SPACE_VOLATILE) || (s->flags & SYM_UNTRACKED)) return false;
        // This also refuses "n = n + 1", because that very store has given n a stamp from inside
        // the loop.
        if (s->set_stamp >= stamp) return false;
        if (calls && outlives_calls(s)) return false;
        if (commit) lower_use_count(s, 2);
        return true;
    }
    default:
        break;
    }
    // Relies on the compound assignments standing together in the operator enumeration. Each of
    // them reads the target it changes, so its result differs from pass to pass.
    if (e->op >= EOP_ADD_ASSIGN && e->op <= EOP_OR_ASSIGN) return false;
    if (commit) --expr_counters.operator_count;
    return is_loop_invariant(e->u.left, stamp, calls, commit) &&
           is_loop_invariant(e->u.middle, stamp, calls, commit) &&
           is_loop_invariant(e->u.right, stamp, calls, commit);
}

// Moves only the unbroken run of statements at the start of the body. Passing over a statement
// that stays could change what that statement reads.
StatementNode* hoist_loop_invariants(StatementNode* L, int32_t stamp, bool calls) {
    if (!L || !L->body) return nullptr;
    // A jump into the body would skip the moved statements.
    if (holds_label(L->body) || (L->flags & STMT_CONTAINS_LABEL)) return nullptr;
    const ExprNode* test = nullptr;
    if (L->kind == STMT_DO) {
        // A do loop whose test is constant zero runs once, so moving anything out of it gains
        // nothing.
        if (!L->expr || (is_int_constant(L->expr) && L->expr->u.value == 0)) return nullptr;
    } else if (L->kind == STMT_FOR) {
        // A for loop may skip its body altogether, whereas moved assignments always run. Only an
        // answer of 2 from loop_entry_test lets the move go ahead.
        if (!L->expr || !L->init || loop_entry_test(L->init, L->expr) != 2) return nullptr;
        test = L->expr;
    } else {
        return nullptr;
    }
    // The initialisation is left out of this search because it runs once, ahead of the loop.
    calls = calls || statement_hides_stores(L->body) || expression_hides_stores(L->expr) ||
            expression_hides_stores(L->increment);

    StatementNode* body = L->body;
    std::vector<StatementNode*> moved;
    for (StatementNode* s = body->kind == STMT_BLOCK ? body->body : body; s;
         s = body->kind == STMT_BLOCK ? s->next_statement : nullptr) {
        if (!movable_statement(s) || !s->expr || !is_invariant_assignment(s->expr, stamp, calls, false, test))
            break;
        moved.push_back(s);
    }
    if (moved.empty()) return nullptr;
    // With commit, counts and stamps change before the checks are made, so only expressions that
    // have already passed may be handed in. This is why selection is finished first.
    for (StatementNode* s : moved) is_invariant_assignment(s->expr, stamp, calls, true, test);

    if (L->kind == STMT_FOR) {
        for (StatementNode* s : moved) {
            append_comma_expression(&L->init, s->expr);
            if (body->kind != STMT_BLOCK) s->expr = nullptr;
        }
        if (body->kind == STMT_BLOCK) body->body = moved.back()->next_statement;
        return nullptr;
    }

    // L itself becomes the enclosing block, so links to it from outside stay valid, and the loop
    // goes on as the new statement d at the end of that block.
    StatementNode* d = new_statement_spanning(STMT_DO, L);
    d->expr = L->expr;
    d->body = body;
    d->test_line = L->test_line;
    d->test_column = L->test_column;
    // Case labels stay with L, so that a jump to the loop still runs the moved statements first.
    d->flags = uint16_t(L->flags & ~(STMT_CASE_LABELLED | STMT_CONTAINS_LABEL));
    if (body->kind == STMT_BLOCK) {
        L->body = moved.front();
        // The rest of the body must be taken from the last moved statement before its link is
        // pointed at the new loop.
        body->body = moved.back()->next_statement;
        moved.back()->next_statement = d;
    } else {
        // The only statement of the body moves out, and an empty one takes its place so that the
        // loop still has a body.
        StatementNode* empty = new_statement_spanning(STMT_EXPRESSION, body);
        empty->flags = body->flags;
        d->body = empty;
        L->body = body;
        body->next_statement = d;
    }
    L->kind = STMT_BLOCK;
    L->expr = nullptr;
    L->locals = nullptr;
    L->flags &= uint16_t(~(STMT_BREAK_USED | STMT_CONTINUE_USED | STMT_HAS_GOTO));
    L->alt = nullptr;
    // L is now a block, so it joins the end of the function's chain of blocks, which is linked
    // through alt.
    if (function_state.last_block)
        function_state.last_block->alt = L;
    else
        function_state.first_block = L;
    function_state.last_block = L;
    return d;
}

// Later matches replace earlier ones. Lists are expected to nest to the right, as a comma on the
// left side is not opened.
ExprNode* find_assignment_to(ExprNode* list, const ExprNode* target) {
    ExprNode* found = nullptr;
    for (ExprNode* e = list; e;) {
        ExprNode* element = e->op == EOP_COMMA ? e->u.left : e;
        if (element && element->op == EOP_ASSIGN && same_expression(element->u.left, target, false))
            found = element;
        e = e->op == EOP_COMMA ? e->u.right : nullptr;
    }
    return found;
}

// Elements are compared by address, and a comma left with one operand is replaced by the other:
// taking c out of (a, (b, c)) gives (a, b). If x is absent the list is unchanged.
void remove_from_comma_list(ExprNode** slot, const ExprNode* x) {
    if (!slot || !*slot) return;
    if (*slot == x) {
        *slot = nullptr;
        return;
    }
    while (*slot && (*slot)->op == EOP_COMMA) {
        ExprNode* comma = *slot;
        if (comma->u.left == x) {
            *slot = comma->u.right;
            return;
        }
        if (comma->u.right == x) {
            *slot = comma->u.left;
            return;
        }
        slot = &comma->u.right;
    }
}

// Adding d to (a, (b, c)) gives (a, (b, (c, d))), which keeps the right nesting that the other
// list functions walk.
void append_comma_expression(ExprNode** slot, ExprNode* e) {
    if (!e) return;
    while (*slot && (*slot)->op == EOP_COMMA) slot = &(*slot)->u.right;
    if (!*slot) {
        *slot = e;
        return;
    }
    *slot = make_sequence(*slot, e);
}

void reduce_use_counts(ExprNode* e, int amount) {
    if (!e || e->op == EOP_WRAPPER) return;
    if (e->op == EOP_LEAF) {
        if ((e->u.leaf & LEAF_SYMBOL) && e->u.symbol) lower_use_count(e->u.symbol, amount);
        return;
    }
    reduce_use_counts(e->u.left, amount);
    // The right operand is visited only for operators known to have one, and the middle one only
    // for a conditional.
    if (is_binary_op(e->op) || e->op == EOP_COMMA) reduce_use_counts(e->u.right, amount);
    if (e->op == EOP_CONDITIONAL) {
        reduce_use_counts(e->u.middle, amount);
        reduce_use_counts(e->u.right, amount);
    }
}

bool expression_uses_symbol(const SymbolNode* s, const ExprNode* e) {
    if (!e) return false;
    // What an inline expansion reads is not looked into, so it counts as using any symbol. Stores
    // count too, since an assignment's target is a leaf like any other.
    if (e->op == EOP_WRAPPER) return true;
    if (e->op == EOP_LEAF) return (e->u.leaf & LEAF_SYMBOL) && e->u.symbol == s;
    return expression_uses_symbol(s, e->u.left) || expression_uses_symbol(s, e->u.middle) ||
           expression_uses_symbol(s, e->u.right);
}

int make_auto(SymbolNode* s) {
    if (s) s->storage = STORAGE_AUTO;
    return 0;
}
