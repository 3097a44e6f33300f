// Deferred diagnostics of an expression tree: a zero divisor left by the
// builders is reported at the token it was read from, once per walk.
#include "tools/parser/narrowing.h"

#include "tools/parser/diagnostics.h"
#include "tools/parser/expr_tree.h"
#include "tools/parser/scanner.h"

namespace {

constexpr int kMaxDepth = 4096;  // the expression parser's own nesting bound lies below

void report_at(const Token* position, const char* text) {
    if (!position) {
        report_diagnostic(text);
        return;
    }
    report_diagnostic_at(DiagnosticPosition{position->line, position->column, position->length}, text);
}

void walk(ExprNode* node, int depth) {
    if (!node || depth > kMaxDepth) return;
    if (node->op == EOP_LEAF) {
        if (node->u.leaf & LEAF_ZERO_DIVIDE) report_at(node->u.position, "zero divide");
        if (node->u.leaf & LEAF_ZERO_MODULUS) report_at(node->u.position, "zero modulus");
        return;
    }
    walk(node->u.left, depth + 1);
    walk(node->u.middle, depth + 1);
    walk(node->u.right, depth + 1);
}

}  // namespace

void narrow_tree(ExprNode* tree, int wanted_width) {
    (void)wanted_width;
    walk(tree, 0);
}
