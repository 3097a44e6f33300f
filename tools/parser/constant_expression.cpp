// Constant expressions: array sizes, bit-field widths, enumeration values,
// case labels and the #if and #elif directives all read one
// assignment-expression through the expression parser and require an
// integer constant.
#include "tools/parser/constant_expression.h"

#include "tools/parser/diagnostics.h"
#include "tools/parser/expr_tree.h"
#include "tools/parser/narrowing.h"
#include "tools/parser/settings.h"

bool parse_constant_expression(int32_t& result, int mode) {
    result = 0;
    long errors_before = error_count();
    ExprNode* tree = parse_assignment_expr();
    if (!tree) {
        if (mode != 0) report_diagnostic("missing expression");
        return false;
    }
    if (!is_int_constant(tree) || (tree->flags & EXPR_NOT_LVALUE)) {
        // The divisions by a constant zero that kept it from folding are
        // reported at their zeros.
        narrow_tree(tree, 0);
        report_diagnostic("invalid constant expression");
    }
    result = tree->op == EOP_LEAF ? tree->u.value : 0;
    // An expression whose parse reported an error has failed (the #if
    // directives then say so).
    return error_count() == errors_before;
}
