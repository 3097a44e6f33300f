// Inline expansion of calls, wherever they stand in a statement's expression.
#include "tools/parser/inline_expansion.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/parser/const_propagation.h"
#include "tools/parser/conversions.h"
#include "tools/parser/diagnostics.h"
#include "tools/parser/expr_tree.h"
#include "tools/parser/frame_layout.h"
#include "tools/parser/functions.h"
#include "tools/parser/operators.h"
#include "tools/parser/scanner.h"
#include "tools/parser/settings.h"
#include "tools/parser/source_files.h"
#include "tools/parser/space_defaults.h"
#include "tools/parser/statements.h"
#include "tools/parser/types.h"

namespace {

// How the recorded body uses one parameter.
struct ParameterUse {
    uint32_t flags = 0;      // SYM_USED, SYM_UNTRACKED, SYM_ASSIGNED
    uint16_t use_count = 0;  // weighted by loop depth
};

struct RecordedBody {
    std::vector<RecordedToken> tokens;
    std::vector<ParameterUse> parameters;
    RecordedToken open_brace;  // the "{" before the tokens
    int32_t start_line = 0;    // where the definition began
};

// The recorded bodies, by function.
std::map<const SymbolNode*, RecordedBody> recorded_bodies;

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

// Statement expressions being expanded; temporaries are freed when the
// outermost one is done.
int nesting = 0;

// Wrapper left operands that carry statements, in the order they were made.
std::vector<ExprNode*> carriers;

// Whether the body being recorded is also written as a function (one
// without parameters): its own inline calls are then expanded as it is read.
bool recorded_body_written = false;

// The "{" and the start line of the definition being recorded.
RecordedToken recording_brace;
int32_t recording_start_line = 0;

// Inline functions with parameters that the output names, in the order
// first named, and those of them written as functions of their own.
std::vector<SymbolNode*> named_functions;
std::set<const SymbolNode*> written_functions;

// File names the made statements point at.
std::set<std::string> inline_file_names;

// Where the statement being expanded stands: the statements made for it
// take its position, not that of the last token a replay read.
struct Position {
    const std::string* file = nullptr;
    int32_t line = 0;
    uint16_t column = 0;
};
Position statement_position;

// A list of statements being collected.
struct StatementList {
    StatementNode* head = nullptr;
    StatementNode* tail = nullptr;
    void append(StatementNode* s) {
        if (!s) return;
        if (tail)
            tail->next_statement = s;
        else
            head = s;
        tail = s;
        while (tail->next_statement) tail = tail->next_statement;
    }
};

// The inline function a call names, when its body was recorded and its
// parameter list can be bound (a prototype ending in void or empty).
SymbolNode* expandable_callee(const ExprNode* call) {
    if (!call || call->op != EOP_CALL) return nullptr;
    const ExprNode* f = call->u.left;
    while (f && f->op == EOP_CONVERT) f = f->u.left;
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

bool holds_expandable_call(const ExprNode* e) {
    if (!e) return false;
    if (e->op == EOP_LEAF) return false;
    if (expandable_callee(e)) return true;
    return holds_expandable_call(e->u.left) || holds_expandable_call(e->u.middle) ||
           holds_expandable_call(e->u.right);
}

// The places of the arguments of a call, in order.
std::vector<ExprNode**> argument_places(ExprNode* call) {
    std::vector<ExprNode**> out;
    for (ExprNode** a = &call->u.right; *a;) {
        if ((*a)->op == EOP_ARGUMENT) {
            out.push_back(&(*a)->u.left);
            a = &(*a)->u.right;
        } else {
            out.push_back(a);
            break;
        }
    }
    return out;
}

Position current_position() {
    Position p;
    p.file = &*inline_file_names.insert(current_source_name()).first;
    const Token* t = last_token();
    p.line = t ? t->line : 0;
    p.column = t ? uint16_t(t->column & 0x7FFF) : 0;
    return p;
}

StatementNode* new_statement_here(unsigned kind) {
    StatementNode* s = new_statement_node(kind);
    s->file = statement_position.file;
    s->line = s->end_line = statement_position.line;
    s->column = s->end_column = statement_position.column;
    return s;
}

StatementNode* new_statement_at(unsigned kind, const StatementNode* at) {
    StatementNode* s = new_statement_node(kind);
    s->file = at->file;
    s->line = s->end_line = at->line;
    s->column = s->end_column = at->column;
    return s;
}

// t = v as an expression statement, v converted to t's type.
StatementNode* make_assignment_statement(ExprNode* t, ExprNode* v) {
    ExprNode* target = copy_expr_node(t);
    ExprNode* assign = make_store(target, convert_to(v, t->type), t->type);
    StatementNode* s = new_statement_here(STMT_EXPRESSION);
    s->expr = build_assignment(assign);
    return s;
}

void link_block(StatementNode* block) {
    if (function_state.last_block)
        function_state.last_block->alt = block;
    else
        function_state.first_block = block;
    function_state.last_block = block;
}

// A destination an expansion may store into directly: a named variable.
bool is_plain_destination(const ExprNode* e) {
    return e && e->op == EOP_LEAF && (e->u.leaf & LEAF_SYMBOL) && (e->u.leaf & LEAF_MEMORY) && e->u.symbol &&
           !(e->u.symbol->space & SPACE_VOLATILE) && e->type && !is_aggregate_kind(e->type->kind) && !is_bitfield_kind(e->type->kind);
}

// ---- Argument substitution ----

using Substitutions = std::vector<std::pair<SymbolNode*, ExprNode*>>;

// Whether a parameter of the body can read the argument itself instead of a
// copy: only when the body never assigns it nor takes its address, and the
// argument cannot change while the body runs (a constant, an address, or a
// local of the caller, which the body cannot name).
bool can_substitute(const SymbolNode* parameter, const ParameterUse& use, const ExprNode* argument) {
    if (parser_settings.nc) return false;
    if (use.flags & (SYM_ASSIGNED | SYM_UNTRACKED)) return false;
    const TypeNode* t = without_enum(parameter->type);
    if (!t || is_aggregate_kind(t->kind) || t->kind == TK_ARRAY || is_bitfield_kind(t->kind)) return false;
    if (!argument || argument->op != EOP_LEAF) return false;
    if (is_int_constant(argument)) return true;
    if (argument->type && argument->type->kind == TK_POINTER && !(argument->u.leaf & LEAF_MEMORY)) return true;
    if ((argument->u.leaf & (LEAF_MEMORY | LEAF_SYMBOL)) != (LEAF_MEMORY | LEAF_SYMBOL)) return false;
    const SymbolNode* v = argument->u.symbol;
    if (!v || argument->u.value != 0 || (v->space & SPACE_VOLATILE) || (v->flags & SYM_UNTRACKED)) return false;
    if (!argument->type || !types_equal(argument->type, parameter->type)) return false;
    return v->storage == STORAGE_AUTO || v->storage == STORAGE_REGISTER || v->storage == STORAGE_PARAM ||
           v->storage == STORAGE_REGISTER_PARAM;
}

// Whether a global argument may be read where the body uses its parameter
// instead of when the expansion begins: a variable of the file (not
// volatile) of the parameter's type, for a parameter the body uses exactly
// once and never assigns nor takes the address of. That is the same value
// only when nothing in between may write it (see writes_only_own_locals).
bool may_read_at_use(const SymbolNode* parameter, const ParameterUse& use, const ExprNode* argument) {
    if (parser_settings.nc || use.use_count != 1) return false;
    if (use.flags & (SYM_ASSIGNED | SYM_UNTRACKED)) return false;
    const TypeNode* t = without_enum(parameter->type);
    if (!t || is_aggregate_kind(t->kind) || t->kind == TK_ARRAY || is_bitfield_kind(t->kind)) return false;
    if (!argument || argument->op != EOP_LEAF || argument->u.value != 0) return false;
    if ((argument->u.leaf & (LEAF_MEMORY | LEAF_SYMBOL)) != (LEAF_MEMORY | LEAF_SYMBOL)) return false;
    const SymbolNode* v = argument->u.symbol;
    if (!v || (v->space & SPACE_VOLATILE) || !argument->type || !types_equal(argument->type, parameter->type))
        return false;
    return v->storage == STORAGE_STATIC || v->storage == STORAGE_EXTERN || v->storage == STORAGE_NONE;
}

bool writes_only_own_locals(const ExprNode* e);

// Whether statements store into nothing but locals (the expansion's own:
// a caller's local cannot be named in the body) and make no call. A return
// of the expansion (a jump to `return_label`) may store its value in the
// call's destination: nothing of the body runs after it.
bool writes_only_own_locals(const StatementNode* s, const SymbolNode* return_label) {
    for (; s; s = s->next_statement) {
        if (s->kind == STMT_ASM) return false;
        const ExprNode* e = s->expr;
        if (s->kind == STMT_GOTO && s->target_label == return_label && e && e->op == EOP_ASSIGN &&
            e->u.left && e->u.left->op == EOP_LEAF)
            e = e->u.right;
        if (!writes_only_own_locals(e) || !writes_only_own_locals(s->init) ||
            !writes_only_own_locals(s->increment) || !writes_only_own_locals(s->body, return_label))
            return false;
        if (s->kind == STMT_IF && !writes_only_own_locals(s->alt, return_label)) return false;
    }
    return true;
}

bool writes_only_own_locals(const ExprNode* e) {
    if (!e || e->op == EOP_LEAF) return true;
    if (e->op == EOP_CALL) return false;
    if (is_assignment_op(e->op)) {
        const ExprNode* target = strip_conversions(const_cast<ExprNode*>(e->u.left));
        const bool own_local = target && target->op == EOP_LEAF &&
                               (target->u.leaf & (LEAF_MEMORY | LEAF_SYMBOL)) == (LEAF_MEMORY | LEAF_SYMBOL) &&
                               target->u.symbol &&
                               (target->u.symbol->storage == STORAGE_AUTO ||
                                target->u.symbol->storage == STORAGE_REGISTER);
        if (!own_local) return false;
    }
    return writes_only_own_locals(e->u.statements, nullptr) && writes_only_own_locals(e->u.left) &&
           writes_only_own_locals(e->u.middle) && writes_only_own_locals(e->u.right);
}

void substitute_in(ExprNode*& e, const Substitutions& subs);

void substitute_in(StatementNode* s, const Substitutions& subs) {
    for (; s; s = s->next_statement) {
        substitute_in(s->expr, subs);
        substitute_in(s->init, subs);
        substitute_in(s->increment, subs);
        substitute_in(s->body, subs);
        if (s->kind == STMT_IF) substitute_in(s->alt, subs);
    }
}

void substitute_in(ExprNode*& e, const Substitutions& subs) {
    if (!e) return;
    if (e->op == EOP_LEAF) {
        if ((e->u.leaf & (LEAF_MEMORY | LEAF_SYMBOL)) != (LEAF_MEMORY | LEAF_SYMBOL) || e->u.value != 0) return;
        for (const auto& [parameter, argument] : subs)
            if (e->u.symbol == parameter) {
                e = convert_to(copy_expr_node(argument), e->type);
                return;
            }
        return;
    }
    substitute_in(e->u.statements, subs);
    substitute_in(e->u.left, subs);
    substitute_in(e->u.middle, subs);
    substitute_in(e->u.right, subs);
}

// Takes the symbols of `drop` out of a locals list.
SymbolNode* without_symbols(SymbolNode* list, const std::vector<SymbolNode*>& drop) {
    SymbolNode* head = nullptr;
    SymbolNode** tail = &head;
    for (SymbolNode* s = list; s;) {
        SymbolNode* next = s->next;
        bool dropped = false;
        for (SymbolNode* d : drop) dropped = dropped || d == s;
        if (!dropped) {
            *tail = s;
            tail = &s->next;
        }
        s = next;
    }
    *tail = nullptr;
    return head;
}

// Scanner state that a replay replaces.
struct SavedTokens {
    int mode;
    std::vector<RecordedToken> list;
    size_t position;
};

// The block that replaces one call: the parameters as its locals bound to
// the arguments, the body read again from its tokens, and the end where every
// return goes. `destination` receives the result (null: it is dropped).
// Null when the call cannot be expanded here.
StatementNode* expansion_block(SymbolNode* callee, ExprNode* call, ExprNode* destination) {
    if (expansions.size() >= kMaxNesting || !file_scope_known || pushed_back_token_count() != 0) return nullptr;
    const RecordedBody& recorded = recorded_bodies[callee];
    std::vector<ExprNode**> arguments = argument_places(call);
    std::vector<SymbolNode*> parameters;
    for (SymbolNode* p = callee->type->params; p && p->name; p = p->next) parameters.push_back(p);
    if (arguments.size() != parameters.size()) return nullptr;

    // The body runs after everything the caller knew about its variables may
    // have changed (earlier expansions, stores of the statement itself).
    // The caller's known values reach the arguments where the call was read
    // (each argument was replaced by its known value then). What is known
    // now is what the whole statement left, stored after the call as well:
    // a binding (an assignment, which reads its argument through the known
    // values) or the body's reads of globals would take those, so that
    // "t = sq(x), x = 7" squared 7. They are forgotten here.
    clear_known_values();

    // The block holds the parameters as locals. The body is read where only
    // file-level names are visible, so that a local of the caller never
    // stands in for a global the body names.
    StatementNode* block = new_statement_here(STMT_BLOCK);
    SymbolNode* saved_stop = scopes.identifier_stop;
    SymbolNode* caller_identifiers = scopes.identifiers;
    SymbolNode* scope_stop = file_scope_head;
    scopes.identifiers = scope_stop;
    scopes.identifier_stop = scope_stop;
    StatementList statements;
    Substitutions substitutions;
    std::vector<SymbolNode*> dropped;
    // Parameters bound to a global that may be read where they are used:
    // bound by assignment while the body is read, then substituted when
    // nothing the body does may change the global first.
    struct ReadAtUse {
        SymbolNode* local;
        ExprNode* argument;
        StatementNode* binding;
    };
    std::vector<ReadAtUse> read_at_use;
    bool arguments_free_of_effects = true;
    for (ExprNode** a : arguments)
        if (*a && !free_of_effects(*a)) arguments_free_of_effects = false;
    for (size_t i = 0; i < parameters.size(); ++i) {
        SymbolNode* p = parameters[i];
        ParameterUse use = i < recorded.parameters.size() ? recorded.parameters[i] : ParameterUse{SYM_USED, 2};
        SymbolNode* local = install_symbol(scopes.identifiers, p->name, STORAGE_AUTO, p->type);
        local->space = uint16_t(p->space & ~SPACE_SIZE);
        apply_default_space(local->space, STORAGE_AUTO, p->type ? unsigned(p->type->kind) : unsigned(TK_INT));
        local->flags |= SYM_DECLARED | SYM_USED | SYM_ASSIGNED;
        local->line = block->line;
        local->column = int16_t(block->column);
        ExprNode* argument = *arguments[i];
        if (!(use.flags & SYM_USED)) {
            // The body never reads it: the argument is still evaluated once.
            dropped.push_back(local);
            if (argument && !free_of_effects(argument)) {
                StatementNode* e = new_statement_at(STMT_EXPRESSION, block);
                e->expr = argument;
                statements.append(e);
            }
            continue;
        }
        if (can_substitute(local, use, argument)) {
            substitutions.emplace_back(local, argument);
            dropped.push_back(local);
            if (is_int_constant(argument) || (argument->type->kind == TK_POINTER && !(argument->u.leaf & LEAF_MEMORY))) {
                // Read as a const object, so that the body folds with it.
                local->space |= SPACE_CONST;
                local->const_value = convert_to(copy_expr_node(argument), local->type);
            }
            continue;
        }
        ExprNode* parameter = make_symbol_leaf(local);
        ExprNode* assign = make_store(parameter, convert_to(argument, local->type), local->type);
        StatementNode* bind = new_statement_at(STMT_EXPRESSION, block);
        bind->expr = build_assignment(assign);
        statements.append(bind);
        if (arguments_free_of_effects && may_read_at_use(local, use, argument))
            read_at_use.push_back({local, argument, bind});
    }

    // The end of the expansion, where every return goes.
    StatementNode* end = new_statement_at(STMT_EXPRESSION, block);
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
    token_record_list = recorded.tokens;
    token_replay_position = 0;
    token_mode = TOKEN_REPLAY;
    TypeNode* saved_result = function_state.result_type;
    function_state.result_type = callee->type->base;
    callee->flags |= SYM_INLINE_ACTIVE;

    StatementNode* body = new_statement_at(STMT_BLOCK, block);
    parse_compound_statement(nullptr, nullptr, body);

    callee->flags &= ~uint32_t(SYM_INLINE_ACTIVE);
    function_state.result_type = saved_result;
    token_mode = saved.mode;
    token_record_list.swap(saved.list);
    token_replay_position = saved.position;
    if (token_mode != TOKEN_REPLAY) set_replay_position(false, 0, nullptr);
    expansions.pop_back();
    // The end is reached from every return: nothing stored on one path is known.
    clear_known_values();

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
    statements.append(body);

    // The parameters are the block's locals; the substituted and unread ones
    // are not kept.
    SymbolNode* locals = scopes.identifiers;
    if (locals != scope_stop) {
        SymbolNode* l = locals;
        while (l->next != scope_stop) l = l->next;
        l->next = nullptr;
    } else {
        locals = nullptr;
    }
    scopes.identifiers = caller_identifiers;
    scopes.identifier_stop = saved_stop;
    if (!read_at_use.empty() && writes_only_own_locals(body->body, label)) {
        for (const ReadAtUse& r : read_at_use) {
            // The binding goes; the body reads the global itself.
            for (StatementNode** at = &statements.head; *at; at = &(*at)->next_statement)
                if (*at == r.binding) {
                    *at = r.binding->next_statement;
                    if (statements.tail == r.binding) statements.tail = nullptr;
                    break;
                }
            substitutions.emplace_back(r.local, r.argument);
            dropped.push_back(r.local);
        }
        if (!statements.tail)
            for (StatementNode* t = statements.head; t; t = t->next_statement) statements.tail = t;
    }
    if (!substitutions.empty()) substitute_in(statements.head, substitutions);
    block->locals = without_symbols(locals, dropped);
    block->body = statements.head;
    block->flags |= STMT_CONTAINS_LABEL;
    link_block(block);
    return block;
}

// ---- Expansion inside expressions ----

enum : int {
    MODE_VALUE = 1,        // the expression's value is used
    MODE_CONDITIONAL = 2,  // the expression runs only on some paths
};

bool expand_calls(ExprNode** slot, StatementList& pre, int mode);

// A call of an inline function at `slot` (or an assignment of one to a
// variable): the arguments, then the expansion; the place reads the result.
bool expand_call_at(ExprNode** slot, StatementList& pre, int mode, SymbolNode* callee, ExprNode* call,
                    ExprNode* destination) {
    if (mode & MODE_CONDITIONAL) return false;
    for (ExprNode** a : argument_places(call)) expand_calls(a, pre, MODE_VALUE);
    const TypeNode* result = without_enum(callee->type->base);
    bool value_used = (mode & MODE_VALUE) && !destination;
    if ((value_used || destination) && (!result || result->kind == TK_VOID)) return true;
    ExprNode* target = destination ? destination : value_used ? get_temporary(callee->type->base) : nullptr;
    StatementNode* block = expansion_block(callee, call, target);
    if (!block) return true;
    pre.append(block);
    if (target)
        *slot = copy_expr_node(target);
    else
        *slot = make_int_constant(nullptr, 0);
    return true;
}

// Appends "if (test) body else alt" made for an expansion: its parts hold
// labels of their own, and nothing either path stores is known after it.
void append_expansion_if(StatementList& pre, ExprNode* test, StatementNode* body, StatementNode* alt) {
    StatementNode* s = new_statement_here(STMT_IF);
    s->expr = test;
    s->body = body;
    s->alt = alt;
    s->flags |= STMT_CONTAINS_LABEL;
    pre.append(s);
    clear_known_values();
}

// "a && b", "a || b": b runs only when a says so. When b holds an inline
// call, the operator becomes an if statement that sets a temporary.
bool expand_logical(ExprNode** slot, StatementList& pre, int mode) {
    ExprNode* e = *slot;
    bool left_ok = expand_calls(&e->u.left, pre, MODE_VALUE | (mode & MODE_CONDITIONAL));
    if (!holds_expandable_call(e->u.right)) return left_ok || !(mode & MODE_CONDITIONAL);
    if (mode & MODE_CONDITIONAL) return false;
    bool is_and = e->op == EOP_ANDAND;
    ExprNode* t = get_temporary(basic_type(TK_UCHAR));
    ExprNode* right = e->u.right;
    if (!is_comparison(right->op) && right->op != EOP_ANDAND && right->op != EOP_OROR && right->op != EOP_NOT) {
        ExprNode* ne = new_expr_node(EOP_NE);
        ne->u.left = right;
        ne->u.right = make_int_constant(nullptr, 0);
        right = build_binary(ne);
    }
    // Nothing the operands stored is known on the paths of the if.
    clear_known_values();
    StatementNode* test_part = make_assignment_statement(t, right);
    expand_inline_statement(test_part);
    StatementNode* fixed_part = make_assignment_statement(t, make_int_constant(nullptr, is_and ? 0 : 1));
    append_expansion_if(pre, e->u.left, is_and ? test_part : fixed_part, is_and ? fixed_part : test_part);
    *slot = convert_to(copy_expr_node(t), e->type ? e->type : basic_type(TK_INT));
    return true;
}

// "a ? b : c": b and c run only on their path.
bool expand_conditional(ExprNode** slot, StatementList& pre, int mode) {
    ExprNode* e = *slot;
    bool test_ok = expand_calls(&e->u.left, pre, MODE_VALUE | (mode & MODE_CONDITIONAL));
    if (!holds_expandable_call(e->u.middle) && !holds_expandable_call(e->u.right))
        return test_ok || !(mode & MODE_CONDITIONAL);
    if (mode & MODE_CONDITIONAL) return false;
    const TypeNode* type = without_enum(e->type);
    bool value_used = (mode & MODE_VALUE) && type && type->kind != TK_VOID;
    if (value_used && type->kind == TK_ARRAY) return true;  // stays a call
    // The temporary has the operand's type: a structure is copied into it
    // on either path.
    ExprNode* t = value_used ? get_temporary(e->u.middle && e->u.middle->type ? e->u.middle->type : e->type) : nullptr;
    auto branch = [&](ExprNode* value) {
        clear_known_values();
        StatementNode* part = nullptr;
        if (t) {
            part = make_assignment_statement(t, value);
        } else {
            part = new_statement_here(STMT_EXPRESSION);
            part->expr = value;
        }
        expand_inline_statement(part);
        return part;
    };
    StatementNode* when_true = branch(e->u.middle);
    append_expansion_if(pre, e->u.left, when_true, branch(e->u.right));
    *slot = t ? copy_expr_node(t) : make_int_constant(nullptr, 0);
    return true;
}

bool expand_calls(ExprNode** slot, StatementList& pre, int mode) {
    ExprNode* e = *slot;
    if (!e || e->op == EOP_LEAF) return true;
    bool unconditional = !(mode & MODE_CONDITIONAL);
    if (SymbolNode* callee = expandable_callee(e)) return expand_call_at(slot, pre, mode, callee, e, nullptr);
    if (e->op == EOP_ASSIGN && is_plain_destination(e->u.left)) {
        ExprNode* call = strip_conversions(e->u.right);
        if (SymbolNode* callee = expandable_callee(call)) return expand_call_at(slot, pre, mode, callee, call, e->u.left);
    }
    switch (e->op) {
    case EOP_ANDAND:
    case EOP_OROR: return expand_logical(slot, pre, mode);
    case EOP_CONDITIONAL: return expand_conditional(slot, pre, mode);
    case EOP_COMMA: {
        bool left_ok = expand_calls(&e->u.left, pre, mode & MODE_CONDITIONAL);
        if (unconditional && (!e->u.left || free_of_effects(e->u.left))) {
            // Nothing is left to run on the left: the comma reads its right side.
            *slot = e->u.right;
            (*slot)->flags |= EXPR_NOT_LVALUE;
            return expand_calls(slot, pre, mode);
        }
        if (!holds_expandable_call(e->u.right)) return left_ok || unconditional;
        if (!unconditional) return false;
        // The left operand runs before the expansions of the right one.
        if (e->u.left && !free_of_effects(e->u.left)) {
            StatementNode* s = new_statement_here(STMT_EXPRESSION);
            s->expr = e->u.left;
            pre.append(s);
        }
        *slot = e->u.right;
        (*slot)->flags |= EXPR_NOT_LVALUE;
        return expand_calls(slot, pre, mode);
    }
    case EOP_WRAPPER: return expand_calls(&e->u.right, pre, mode);
    default: break;
    }
    bool ok = true;
    int inner = MODE_VALUE | (mode & MODE_CONDITIONAL);
    for (ExprNode** part : {&e->u.left, &e->u.middle, &e->u.right})
        if (*part && !expand_calls(part, pre, inner)) ok = false;
    return ok || unconditional;
}

void free_temporaries() {
    for (SymbolNode* s = scopes.identifiers; s; s = s->next)
        if (is_temporary(s)) s->flags &= ~uint32_t(SYM_ASSIGNED);
}

// The carrier of a wrapper made here, when `e` is one that carries statements.
ExprNode* carrier_of(ExprNode* e) {
    if (!e || e->op != EOP_WRAPPER || !e->u.left || e->u.left->op != EOP_WRAPPER) return nullptr;
    return e->u.left->u.statements ? e->u.left : nullptr;
}

// Turns statement `s` (an expression statement or a return whose expression
// carries expansions) into a block: the expansions, then `s`'s own form.
bool hoist_expansions(StatementNode* s) {
    ExprNode* carrier = carrier_of(s->expr);
    if (!carrier) return false;
    StatementList list;
    list.append(carrier->u.statements);
    carrier->u.statements = nullptr;
    ExprNode* rest = s->expr->u.right;
    StatementNode* own = nullptr;
    if (s->kind == STMT_RETURN) {
        own = new_statement_spanning(STMT_RETURN, s);
        own->expr = rest;
        own->flags |= STMT_NO_EXIT;
        if (inline_expansion_active()) make_expansion_return(own);
    } else if (rest && !free_of_effects(rest)) {
        own = new_statement_spanning(STMT_EXPRESSION, s);
        own->expr = rest;
    }
    list.append(own);
    s->kind = STMT_BLOCK;
    s->expr = nullptr;
    s->body = list.head;
    s->locals = nullptr;
    s->flags |= STMT_CONTAINS_LABEL;
    return true;
}

}  // namespace

void start_inline_recording(SymbolNode* function, int32_t start_line) {
    if (!function || token_mode != TOKEN_NORMAL) return;
    recording_brace = RecordedToken{};
    if (const Token* brace = last_token()) recording_brace.token = *brace;
    recording_brace.token.code = T_LBRACE;
    recording_brace.file = current_source_name();
    recording_start_line = start_line;
    token_record_list.clear();
    token_replay_position = 0;
    token_mode = TOKEN_RECORDING;
    recorded_body_written = true;
    for (const SymbolNode* p = function->type ? function->type->params : nullptr; p; p = p->next)
        if (p->name) recorded_body_written = false;
}

void finish_inline_recording(SymbolNode* function, bool keep, const std::vector<SymbolNode*>& parameters) {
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
    RecordedBody& body = recorded_bodies[function];
    body.tokens = std::move(tokens);
    body.open_brace = recording_brace;
    body.start_line = recording_start_line;
    body.parameters.clear();
    for (const SymbolNode* p : parameters)
        body.parameters.push_back(
            ParameterUse{p->flags & uint32_t(SYM_USED | SYM_UNTRACKED | SYM_ASSIGNED), p->use_count});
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
        ExprNode* assign = make_store(copy_expr_node(x.destination), value, x.destination->type);
        s->expr = build_assignment(assign);
    } else {
        s->expr = value;  // evaluated for its effects
    }
}

void wrap_inline_calls(ExprNode** slot, bool counted, bool value_needed) {
    if (!slot || !*slot || (token_mode == TOKEN_RECORDING && !recorded_body_written)) return;
    bool outermost = nesting == 0;
    if (counted) {
        // Tokens already read after the expression would be lost to the
        // replay of a body: such an expression is expanded once they are used.
        if (!holds_expandable_call(*slot) || pushed_back_token_count() != 0) return;
        ++nesting;
    }
    Position saved_position = statement_position;
    if (outermost) statement_position = current_position();
    StatementList pre;
    expand_calls(slot, pre, value_needed ? MODE_VALUE : 0);
    statement_position = saved_position;
    if (pre.head) {
        ExprNode* carrier = new_expr_node(EOP_WRAPPER);
        carrier->u.statements = pre.head;
        carrier->type = basic_type(TK_VOID);
        ExprNode* wrapper = new_expr_node(EOP_WRAPPER);
        wrapper->u.left = carrier;
        // A value nobody reads and that has no effect left is not written.
        wrapper->u.right = !value_needed && *slot && free_of_effects(*slot) ? nullptr : *slot;
        wrapper->type = *slot && (*slot)->type ? (*slot)->type : basic_type(TK_INT);
        *slot = wrapper;
        carriers.push_back(carrier);
    }
    if (counted && --nesting == 0) free_temporaries();
}

bool expand_inline_statement(StatementNode* s) {
    if (!s || s->kind != STMT_EXPRESSION || !s->expr) return false;
    if (!carrier_of(s->expr)) wrap_inline_calls(&s->expr, true, false);
    return hoist_expansions(s);
}

bool expand_inline_return(StatementNode* s) {
    if (!s || s->kind != STMT_RETURN || !s->expr) return false;
    if (!carrier_of(s->expr)) wrap_inline_calls(&s->expr, true, true);
    return hoist_expansions(s);
}

void finish_wrapped_expansions(void (*walk)(StatementNode*)) {
    std::vector<ExprNode*> list;
    list.swap(carriers);
    for (ExprNode* c : list)
        for (StatementNode* s = c->u.statements; s; s = s->next_statement) walk(s);
    for (ExprNode* c : list) {
        if (!c->u.statements) continue;
        // Below every local laid out so far, so that nothing overlaps.
        StatementNode holder;
        holder.kind = STMT_BLOCK;
        holder.body = c->u.statements;
        frame_offset = lowest_frame_offset;
        lay_out_block(&holder);
    }
    frame_offset = 0;
}

void forget_wrapped_expansions() { carriers.clear(); }

bool inline_body_recorded(const SymbolNode* function) {
    return recorded_bodies.find(function) != recorded_bodies.end();
}

bool inline_function_replaces_calls(const SymbolNode* function) {
    if (!(function->space & SPACE_INLINE) || !inline_body_recorded(function) || !function->type) return false;
    for (const SymbolNode* p = function->type->params; p; p = p->next)
        if (p->name) return true;
    return false;
}

void note_function_named(const SymbolNode* function) {
    if (!function || !inline_function_replaces_calls(function) || written_functions.count(function)) return;
    for (const SymbolNode* f : named_functions)
        if (f == function) return;
    named_functions.push_back(const_cast<SymbolNode*>(function));
}

void write_named_inline_functions() {
    // A written body may name further ones: the list grows while it is walked.
    for (size_t i = 0; i < named_functions.size() && error_count() == 0; ++i) {
        SymbolNode* f = named_functions[i];
        if (!written_functions.insert(f).second) continue;
        const RecordedBody& recorded = recorded_bodies[f];
        // The definition is read again from its "{", as that of a function
        // that is written: its parameters are passed, not bound per call.
        SavedTokens saved{token_mode, {}, token_replay_position};
        saved.list.swap(token_record_list);
        token_record_list.push_back(recorded.open_brace);
        token_record_list.insert(token_record_list.end(), recorded.tokens.begin(), recorded.tokens.end());
        token_replay_position = 0;
        token_mode = TOKEN_REPLAY;
        uint16_t space = f->space;
        f->space = uint16_t(space & ~SPACE_INLINE);
        f->flags &= ~uint32_t(SYM_EMITTED);
        parse_function_definition(f, recorded.start_line);
        // Declared as a function of the unit from now on.
        f->space = space;
        f->value = 0;
        token_mode = saved.mode;
        token_record_list.swap(saved.list);
        token_replay_position = saved.position;
        set_replay_position(false, 0, nullptr);
    }
}

void reset_inline_expansion() {
    named_functions.clear();
    written_functions.clear();
    recorded_bodies.clear();
    file_scope_head = nullptr;
    file_scope_known = false;
    expansions.clear();
    carriers.clear();
    nesting = 0;
    return_label_counter = 0;
}
