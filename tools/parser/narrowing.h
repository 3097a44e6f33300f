// The pass over every expression of a function body that the statement
// walker runs: it reports the divisions and remainders by a constant zero
// that the expression builders left unfolded ("zero divide", "zero modulus").
#pragma once

struct ExprNode;

// Walks a tree with the width its consumer wants (0: the full value).
void narrow_tree(ExprNode* tree, int wanted_width);
