// Conditions and jumping code.
#pragma once
#include <cstdint>
#include <string_view>

#include "tools/codegen/function_text.h"
#include "tools/codegen/trees.h"

// Forgets the branches and labels noted for shortening inside an expression
// whose text lies beyond `text_pos`: the text they point into was taken
// back by restore_code_state, and new text is written there.
void forget_local_branches_after(int32_t text_pos);
// Whether the last instruction of a piece of function text that sets the
// flags leaves V clear (a load, store, test or logical operation), so that a
// signed test of the value against 0 may branch on them.
bool overflow_clear_after(std::string_view text);
// The type code that decides the signedness of a comparison.
int wider_type(const CodeNode* l, const CodeNode* r);
// Builds the compare node `cmp` (operator 174) of l and r for the branch
// `kind` (135-143), choosing operand order and constant forms; l and r may
// be exchanged. Returns the final kind: 139 always, 161 never, or a branch.
int choose_condition(CodeNode* cmp, CodeNode*& l, CodeNode*& r, int kind);
// Writes the code that branches to `false_label` when `e` is false (a new
// label when 0) and defines `end` after it when not 0; returns the label.
Label jump_if_false(CodeNode* e, Label false_label, Label end, unsigned free);
Label jump_if_true(CodeNode* e, Label end, Label true_label, unsigned free);
