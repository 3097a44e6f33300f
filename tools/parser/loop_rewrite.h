// Loop rewriting while a function body is parsed: a while loop preceded by
// the initialisation of its variable and ending with that variable's step
// becomes a for loop, and leading assignments of a do or for body whose
// values cannot change inside the loop move out of it. The assignment stamps
// of the symbols decide invariance: every assignment made after the loop
// head carries a stamp at or above the one noted there.
#pragma once

#include <cstdint>

struct ExprNode;
struct StatementNode;
struct SymbolNode;

// Turns `loop` (a while) into a for loop when `previous` assigns the
// variable that the last statement of its body steps; true when it did.
bool rewrite_while_as_for(StatementNode* loop, StatementNode* previous);

// Moves the invariant leading assignments of a do or for body out of the
// loop. `stamp` is the assignment stamp noted at the loop head, `calls`
// whether the loop makes calls. A do loop that was split becomes a block
// holding the moved statements and a new do statement, which is answered;
// otherwise the answer is null.
StatementNode* hoist_loop_invariants(StatementNode* loop, int32_t stamp, bool calls);

// Whether `e` (an assignment or a comma list of them, or null) stores values
// that cannot change inside the loop into variables set only there. With
// `commit` the counts are adjusted for moving it out.
bool is_invariant_assignment(ExprNode* e, int32_t stamp, bool calls, bool commit, const ExprNode* test);
// Whether the value of `e` cannot change inside the loop.
bool is_loop_invariant(ExprNode* e, int32_t stamp, bool calls, bool commit);

// The last assignment of the comma list whose target is `target`, or null.
ExprNode* find_assignment_to(ExprNode* list, const ExprNode* target);
// Removes element `x` from the comma list in `slot`.
void remove_from_comma_list(ExprNode** slot, const ExprNode* x);
// Appends `e` to the comma list in `slot`.
void append_comma_expression(ExprNode** slot, ExprNode* e);
// Lowers the use count of every symbol that `e` names by `amount`.
void reduce_use_counts(ExprNode* e, int amount);
// Whether `e` reads or may read `s`.
bool expression_uses_symbol(const SymbolNode* s, const ExprNode* e);
// Makes `s` an auto local; answers 0.
int make_auto(SymbolNode* s);
