// Inline expansion of whole-statement calls.
#include "tools/parser/inline_expansion.h"

#include <map>
#include <string>
#include <vector>

#include "tools/parser/conversions.h"
#include "tools/parser/diagnostics.h"
#include "tools/parser/expr_tree.h"
#include "tools/parser/functions.h"
#include "tools/parser/operators.h"
#include "tools/parser/scanner.h"
#include "tools/parser/source_files.h"
#include "tools/parser/space_defaults.h"
#include "tools/parser/statements.h"
#include "tools/parser/types.h"

namespace {

// The recorded bodies, by function.
std::map<const SymbolNode*, std::vector<RecordedToken>> recorded_bodies;

// One expansion being read.
struct Expansion {
    SymbolNode* return_label = nullptr;  // the label at the end of the expansion
    ExprNode* destination = nullptr;     // where a returned value goes (null: nowhere)
};
std::vector<Expansion> expansions;

int return_label_counter = 0;

// The identifiers visible at file level when the current function began: an
// expansion sees only these, never the caller's locals.
SymbolNode* file_scope_head = nullptr;
bool file_scope_known = false;

// Expansions nest (an inline body calling another inline function) up to
// this depth; deeper calls stay calls.
constexpr size_t kMaxNesting = 16;

ExprNode* strip_conversions(ExprNode* e) {
    while (e && e->op == EOP_CONVERT) e = e->u.left;
    return e;
}

// The inline function a call names, when its body was recorded and its
// parameter list can be bound (a prototype ending in void or empty).
SymbolNode* expandable_callee(ExprNode* call) {
    if (!call || call->op != EOP_CALL) return nullptr;
    ExprNode* f = strip_conversions(call->u.left);
    if (!f || f->op != EOP_LEAF || !(f->u.leaf & LEAF_SYMBOL) || !f->u.symbol) return nullptr;
    SymbolNode* callee = f->u.symbol;
    if (!(callee->space & SPACE_INLINE) || (callee->flags & SYM_INLINE_ACTIVE)) return nullptr;
    if (recorded_bodies.find(callee) == recorded_bodies.end()) return nullptr;
    const TypeNode* ft = callee->type;
    if (!ft || ft->kind != TK_FUNCTION) return nullptr;
    // A prototype that ends in void: old style and variable lists cannot be bound.
    bool terminated = false;
    for (const SymbolNode* p = ft->params; p; p = p->next) {
        if (!p->type) return nullptr;
        if (!p->name) {
            terminated = p->type->kind == TK_VOID;
            if (!terminated) return nullptr;
            break;
        }
    }
    return terminated ? callee : nullptr;
}

// The arguments of a call, in order.
std::vector<ExprNode*> call_arguments(ExprNode* call) {
    std::vector<ExprNode*> out;
    for (ExprNode* a = call->u.right; a;) {
        if (a->op == EOP_ARGUMENT) {
            out.push_back(a->u.left);
            a = a->u.right;
        } else {
            out.push_back(a);
            a = nullptr;
        }
    }
    return out;
}

StatementNode* new_statement_at(unsigned kind, const StatementNode* at) {
    StatementNode* s = new_statement_node(kind);
    s->file = at->file;
    s->line = s->end_line = at->line;
    s->column = s->end_column = at->column;
    return s;
}

void append(StatementNode*& head, StatementNode*& tail, StatementNode* s) {
    if (tail)
        tail->next_statement = s;
    else
        head = s;
    tail = s;
    while (tail->next_statement) tail = tail->next_statement;
}

// Scanner state that a replay replaces.
struct SavedTokens {
    int mode;
    std::vector<RecordedToken> list;
    size_t position;
};

}  // namespace

void start_inline_recording(SymbolNode* function) {
    if (!function || token_mode != TOKEN_NORMAL) return;
    token_record_list.clear();
    token_replay_position = 0;
    token_mode = TOKEN_RECORDING;
}

void finish_inline_recording(SymbolNode* function, bool keep) {
    if (token_mode != TOKEN_RECORDING) return;
    token_mode = TOKEN_NORMAL;
    std::vector<RecordedToken> tokens;
    tokens.swap(token_record_list);
    if (!keep || !function) return;
    // Up to the "}" that closes the body; anything read beyond it is not part of it.
    int depth = 1;
    size_t end = 0;
    for (; end < tokens.size(); ++end) {
        if (tokens[end].token.code == T_LBRACE) ++depth;
        if (tokens[end].token.code == T_RBRACE && --depth == 0) break;
    }
    if (end >= tokens.size()) return;
    tokens.resize(end + 1);
    recorded_bodies[function] = std::move(tokens);
    // A function that is not written is declared nowhere in the output.
    if (inline_function_replaces_calls(function) && function->value == 0) function->value = 1;
}

bool inline_expansion_active() { return !expansions.empty(); }

void note_file_scope(SymbolNode* head) {
    file_scope_head = head;
    file_scope_known = true;
}

void make_expansion_return(StatementNode* s) {
    if (expansions.empty()) return;
    const Expansion& x = expansions.back();
    ExprNode* value = s->expr;
    s->kind = STMT_GOTO;
    s->target_label = x.return_label;
    x.return_label->flags |= SYM_USED;
    s->expr = nullptr;
    if (!value) {
        s->flags |= STMT_RETURN_TARGET;
        return;
    }
    if (x.destination) {
        ExprNode* assign = new_expr_node(EOP_ASSIGN);
        assign->u.left = copy_expr_node(x.destination);
        assign->u.right = value;
        assign->type = x.destination->type;
        s->expr = build_assignment(assign);
    } else {
        s->expr = value;  // evaluated for its effects
    }
}

bool expand_inline_statement(StatementNode* s) {
    // The body's tokens are read next: no token of the caller may be waiting.
    if (!s || s->kind != STMT_EXPRESSION || !s->expr || token_mode == TOKEN_RECORDING ||
        expansions.size() >= kMaxNesting || error_count() != 0 || pushed_back_token_count() != 0)
        return false;
    ExprNode* e = s->expr;
    while (e && e->op == EOP_WRAPPER && !e->u.left) e = e->u.right;
    if (!e) return false;
    ExprNode* call = e;
    ExprNode* destination = nullptr;
    if (e->op == EOP_ASSIGN) {
        ExprNode* target = e->u.left;
        if (!target || target->op != EOP_LEAF || !(target->u.leaf & LEAF_SYMBOL) || !(target->u.leaf & LEAF_MEMORY))
            return false;
        destination = target;
        call = strip_conversions(e->u.right);
    }
    SymbolNode* callee = expandable_callee(call);
    if (!callee) return false;
    const TypeNode* result = without_enum(callee->type->base);
    if (destination && (!result || result->kind == TK_VOID || result->kind == TK_STRUCT || result->kind == TK_UNION))
        return false;

    std::vector<ExprNode*> arguments = call_arguments(call);
    std::vector<SymbolNode*> parameters;
    for (SymbolNode* p = callee->type->params; p && p->name; p = p->next) parameters.push_back(p);
    if (arguments.size() != parameters.size()) return false;

    if (!file_scope_known) return false;
    // The block that replaces the statement holds the parameters as locals.
    // The body is read where only file-level names are visible, so that a
    // local of the caller never stands in for a global the body names.
    SymbolNode* saved_stop = scopes.identifier_stop;
    SymbolNode* caller_identifiers = scopes.identifiers;
    SymbolNode* scope_stop = file_scope_head;
    scopes.identifiers = scope_stop;
    scopes.identifier_stop = scope_stop;
    StatementNode* head = nullptr;
    StatementNode* tail = nullptr;
    for (size_t i = 0; i < parameters.size(); ++i) {
        SymbolNode* p = parameters[i];
        SymbolNode* local = install_symbol(scopes.identifiers, p->name, STORAGE_AUTO, p->type);
        local->space = uint16_t(p->space & ~SPACE_SIZE);
        apply_default_space(local->space, STORAGE_AUTO, p->type ? unsigned(p->type->kind) : unsigned(TK_INT));
        local->flags |= SYM_DECLARED | SYM_USED | SYM_ASSIGNED;
        local->line = s->line;
        local->column = int16_t(s->column);
        ExprNode* assign = new_expr_node(EOP_ASSIGN);
        assign->u.left = make_symbol_leaf(local);
        assign->u.right = convert_to(arguments[i], local->type);
        assign->type = local->type;
        StatementNode* bind = new_statement_at(STMT_EXPRESSION, s);
        bind->expr = build_assignment(assign);
        append(head, tail, bind);
    }

    // The end of the expansion, where every return goes.
    StatementNode* end = new_statement_at(STMT_EXPRESSION, s);
    end->label = uint16_t(new_label_number());
    end->flags |= STMT_RETURN_TARGET | STMT_CONTAINS_LABEL;
    SymbolNode* saved_labels = scopes.labels;
    scopes.labels = nullptr;
    std::string name = ".return_" + std::to_string(++return_label_counter) + ".";
    SymbolNode* label = install_symbol(scopes.labels, intern_name(name), 0, nullptr);
    label->flags = SYM_DECLARED;
    label->statement = end;
    expansions.push_back(Expansion{label, destination});

    // The body is read again from its recorded tokens.
    SavedTokens saved{token_mode, {}, token_replay_position};
    saved.list.swap(token_record_list);
    token_record_list = recorded_bodies[callee];
    token_replay_position = 0;
    token_mode = TOKEN_REPLAY;
    TypeNode* saved_result = function_state.result_type;
    function_state.result_type = callee->type->base;
    callee->flags |= SYM_INLINE_ACTIVE;

    StatementNode* body = new_statement_at(STMT_BLOCK, s);
    parse_compound_statement(nullptr, nullptr, body);

    callee->flags &= ~uint32_t(SYM_INLINE_ACTIVE);
    function_state.result_type = saved_result;
    token_mode = saved.mode;
    token_record_list.swap(saved.list);
    token_replay_position = saved.position;
    if (token_mode != TOKEN_REPLAY) set_replay_position(false, 0, nullptr);
    expansions.pop_back();

    // Labels of the expansion: every one must be defined; they are kept
    // apart from the caller's labels.
    for (SymbolNode* l = scopes.labels; l; l = l->next)
        if (!(l->flags & SYM_DECLARED)) report_diagnostic(format_message("undefined label %.*s", symbol_name(l)));
    if (scopes.labels) {
        SymbolNode* last = scopes.labels;
        while (last->next) last = last->next;
        last->next = scopes.expanded_labels;
        scopes.expanded_labels = scopes.labels;
    }
    scopes.labels = saved_labels;

    StatementNode* last = body->body;
    if (!last) {
        body->body = end;
    } else {
        while (last->next_statement) last = last->next_statement;
        last->next_statement = end;
    }
    body->flags |= STMT_CONTAINS_LABEL;
    body->flags &= uint16_t(~STMT_NO_EXIT);
    append(head, tail, body);

    // The statement becomes the block; the parameters are its locals.
    SymbolNode* locals = scopes.identifiers;
    if (locals != scope_stop) {
        SymbolNode* l = locals;
        while (l->next != scope_stop) l = l->next;
        l->next = nullptr;
        s->locals = locals;
    } else {
        s->locals = nullptr;
    }
    scopes.identifiers = caller_identifiers;
    scopes.identifier_stop = saved_stop;
    s->kind = STMT_BLOCK;
    s->expr = nullptr;
    s->body = head;
    s->flags |= STMT_CONTAINS_LABEL;
    if (function_state.last_block)
        function_state.last_block->alt = s;
    else
        function_state.first_block = s;
    function_state.last_block = s;
    return true;
}

bool inline_body_recorded(const SymbolNode* function) {
    return recorded_bodies.find(function) != recorded_bodies.end();
}

bool inline_function_replaces_calls(const SymbolNode* function) {
    if (!inline_body_recorded(function) || !function->type) return false;
    for (const SymbolNode* p = function->type->params; p; p = p->next)
        if (p->name) return true;
    return false;
}

bool expand_inline_return(StatementNode* s) {
    if (!s || s->kind != STMT_RETURN || !s->expr || token_mode == TOKEN_RECORDING ||
        expansions.size() >= kMaxNesting || error_count() != 0)
        return false;
    ExprNode* call = strip_conversions(s->expr);
    SymbolNode* callee = expandable_callee(call);
    if (!callee) return false;
    const TypeNode* result = without_enum(callee->type->base);
    if (!result || result->kind == TK_VOID || result->kind == TK_STRUCT || result->kind == TK_UNION) return false;
    // t = f(a); return (converted) t;
    ExprNode* temporary = get_temporary(callee->type->base);
    StatementNode* expansion = new_statement_at(STMT_EXPRESSION, s);
    ExprNode* assign = new_expr_node(EOP_ASSIGN);
    assign->u.left = temporary;
    assign->u.right = call;
    assign->type = temporary->type;
    expansion->expr = assign;
    if (!expand_inline_statement(expansion)) return false;
    StatementNode* r = new_statement_at(STMT_RETURN, s);
    r->end_line = s->end_line;
    r->end_column = s->end_column;
    ExprNode* value = copy_expr_node(temporary);
    r->expr = function_state.result_type ? convert_to(value, function_state.result_type) : value;
    r->flags |= STMT_NO_EXIT;
    if (inline_expansion_active()) make_expansion_return(r);
    expansion->next_statement = r;
    s->kind = STMT_BLOCK;
    s->expr = nullptr;
    s->body = expansion;
    s->locals = nullptr;
    s->flags |= STMT_CONTAINS_LABEL | STMT_NO_EXIT;
    if (function_state.last_block)
        function_state.last_block->alt = s;
    else
        function_state.first_block = s;
    function_state.last_block = s;
    return true;
}

void reset_inline_expansion() {
    recorded_bodies.clear();
    file_scope_head = nullptr;
    file_scope_known = false;
    expansions.clear();
    return_label_counter = 0;
}
