// Deferred diagnostics of an expression tree: a zero divisor left by the
// builders is reported at the token it was read from, once per walk.
#include "tools/parser/narrowing.h"

#include "tools/parser/diagnostics.h"
#include "tools/parser/expr_tree.h"
#include "tools/parser/scanner.h"
#include "tools/parser/types.h"

namespace {

constexpr int kMaxDepth = 4096;  // the expression parser's own nesting bound lies below

void report_at(const Token* position, const char* text) {
    if (!position) {
        report_diagnostic(text);
        return;
    }
    report_diagnostic_at(DiagnosticPosition{position->line, position->column, position->length}, text);
}

ExprNode* strip_conversions(ExprNode* e) {
    while (e && e->op == EOP_CONVERT) e = e->u.left;
    return e;
}

// strlen of a string literal, for a strlen declared inline: the number of
// bytes before the literal's first zero byte. The call keeps its type.
bool fold_inline_strlen(ExprNode* call) {
    ExprNode* f = strip_conversions(call->u.left);
    if (!f || f->op != EOP_LEAF || !(f->u.leaf & LEAF_SYMBOL) || !f->u.symbol ||
        !(f->u.symbol->space & SPACE_INLINE) || symbol_name(f->u.symbol) != "strlen")
        return false;
    ExprNode* argument = call->u.right;
    if (argument && argument->op == EOP_ARGUMENT) {
        if (argument->u.right) return false;  // more than one argument
        argument = argument->u.left;
    }
    argument = strip_conversions(argument);
    if (!argument || argument->op != EOP_LEAF || !(argument->u.leaf & LEAF_LITERAL) ||
        !argument->u.literal || !argument->type ||
        (argument->type->kind != TK_POINTER && argument->type->kind != TK_ARRAY))
        return false;
    const std::string& bytes = argument->u.literal->bytes;
    size_t start = argument->u.value > 0 ? size_t(argument->u.value) : 0;
    if (start > bytes.size()) return false;
    size_t end = bytes.find('\0', start);
    if (end == std::string::npos) end = bytes.size();
    if (argument->u.literal->uses > 0) --argument->u.literal->uses;
    TypeNode* type = call->type;
    make_int_constant(call, int32_t(end - start));
    call->type = type;
    return true;
}

void walk(ExprNode* node, int depth) {
    if (!node || depth > kMaxDepth) return;
    if (node->op == EOP_LEAF) {
        if (node->u.leaf & LEAF_ZERO_DIVIDE) report_at(node->u.position, "zero divide");
        if (node->u.leaf & LEAF_ZERO_MODULUS) report_at(node->u.position, "zero modulus");
        return;
    }
    if (node->op == EOP_CALL && fold_inline_strlen(node)) return;
    walk(node->u.left, depth + 1);
    walk(node->u.middle, depth + 1);
    walk(node->u.right, depth + 1);
}

}  // namespace

void narrow_tree(ExprNode* tree, int wanted_width) {
    (void)wanted_width;
    walk(tree, 0);
}
