// Function definitions.
#include "tools/parser/functions.h"

#include "tools/parser/const_propagation.h"
#include "tools/parser/conversions.h"
#include "tools/parser/declarations.h"
#include "tools/parser/debug_tables.h"
#include "tools/parser/diagnostics.h"
#include "tools/parser/expr_tree.h"
#include "tools/parser/external_decls.h"
#include "tools/parser/flow_analysis.h"
#include "tools/parser/frame_layout.h"
#include "tools/parser/inline_expansion.h"
#include "tools/parser/statement_walker.h"
#include "tools/parser/operators.h"
#include "tools/parser/pragmas.h"
#include "tools/parser/settings.h"
#include "tools/parser/source_files.h"
#include "tools/parser/ir_writer_tree.h"
#include "tools/parser/statements.h"

// Takes a function from its parameter declarations to its written form. parse_function_definition
// opens a scope, installs the parameters, assigns their argument offsets and parses the body; the
// body then passes through flow analysis, the statement walk and frame layout before it is
// written. A declarator with no body leaves early with the scopes put back. The inline flag
// changes the path: the body is recorded, and the function may not be written at all. Per-function
// state lives in globals that are set before the body is parsed and cleared at the end, so one
// definition must finish before the next starts.
bool in_function = false;
// Space flags of the function being compiled; lay_out_block reads the packed flag from here, so it
// must be set before layout.
uint16_t function_space = 0;

namespace {

// Not reset between functions, so a temporary's number is not used again until reset_functions.
int temporary_counter = 0;

// Matches the unnamed void entry that closes a fixed parameter list; a list without it takes
// variable arguments.
bool is_void_terminator(const SymbolNode* p) {
    return p && !p->name && p->type && p->type->kind == TK_VOID && !p->next;
}

// A parameter may name only the space that a local of its type gets by default; an explicit near
// is also accepted where that default sets no size bits. No stated space means nothing to check.
void check_parameter_space(const SymbolNode* p) {
    uint16_t stated = p->space & SPACE_SIZE;
    if (!stated) return;
    uint16_t local_default = 0;
    apply_default_space(local_default, STORAGE_AUTO, p->type ? p->type->kind : unsigned(TK_INT));
    uint16_t expected = local_default & SPACE_SIZE;
    if (stated != expected && !(stated == SPACE_NEAR && expected == 0))
        report_diagnostic(format_message("invalid space for argument %.*s", symbol_name(p)));
}

// Applied when the declarator turns out to have no body: a function without a storage class that
// was not defined earlier becomes extern.
void become_extern(SymbolNode* f) {
    if (f->storage == 0 && !(f->flags & SYM_EMITTED)) f->storage = STORAGE_EXTERN;
    if (f->space & SPACE_INLINE) f->value = 0;
}

// Lays out the parameters in order; returns the argument size.
int32_t lay_out_parameters(const std::vector<SymbolNode*>& parameters) {
    int32_t offset = 0;
    bool first = true;
    for (SymbolNode* p : parameters) {
        // Unless the nw setting is on, an argument takes the room of its promoted type, so the
        // offsets follow what the caller passes and not the declared size.
        TypeNode* passed = parser_settings.nw ? p->type : promoted_type(p->type, true);
        // An odd offset can follow an argument such as a 3-byte structure; a type that needs even
        // alignment then starts at 4 instead of 3.
        if (parser_settings.b && !parser_settings.nw && !(p->space & SPACE_PACKED) && (offset & 1))
            offset += type_needs_even_alignment(passed);
        p->value = offset;
        object_size_fits(p);  // on the stack
        offset += type_size(passed);
        p->flags |= SYM_DECLARED;
        // Marks a parameter whose passed form differs from its declared type; fix_up_parameters
        // later reconciles the two.
        if (passed != p->type && !types_equal(passed, p->type)) p->flags |= SYM_WIDEN_ARG;
        if (first) p->flags |= SYM_FIRST_ARG;
        first = false;
    }
    return offset;
}

// The checks an inline definition gets once its body is recorded: its
// calls bind arguments to a fixed parameter list.
void check_inline_definition(const SymbolNode* f, bool used_before) {
    // After an error, or when no body was recorded, further complaints about the inline function
    // would only be noise.
    if (error_count() != 0 || !inline_body_recorded(f)) return;
    const SymbolNode* list = f->type ? f->type->params : nullptr;
    if (!list || !list->type) {
        report_diagnostic(format_message("missing prototype for inline function %.*s", symbol_name(f)));
        return;
    }
    bool terminated = false;
    for (const SymbolNode* p = list; p; p = p->next)
        if (!p->name && p->type && p->type->kind == TK_VOID) terminated = true;
    // Without the closing void entry the number of arguments is open, and a call could not be
    // bound to the list.
    if (!terminated) report_diagnostic(format_message("invalid prototype for inline function %.*s", symbol_name(f)));
    if (used_before) report_diagnostic(format_message("usage conflict for inline function %.*s", symbol_name(f)));
}

}  // namespace

// Relies on get_temporary building its names as ".temp_N."; a C identifier cannot start with a
// dot, so no user variable matches.
bool is_temporary(const SymbolNode* s) {
    std::string_view n = symbol_name(s);
    return n.size() >= 2 && n[0] == '.' && n[1] == 't';
}

ExprNode* get_temporary(TypeNode* type) {
    SymbolNode* t = nullptr;
    // A temporary is reused only when its type is equal and it is not marked assigned, which means
    // its earlier value is no longer claimed.
    for (SymbolNode* s = scopes.identifiers; s; s = s->next)
        if (is_temporary(s) && s->storage == STORAGE_AUTO && !(s->flags & SYM_ASSIGNED) &&
            types_equal(s->type, type)) {
            t = s;
            t->flags |= SYM_ASSIGNED;
            break;
        }
    if (!t) {
        std::string name = ".temp_" + std::to_string(++temporary_counter) + ".";
        t = install_symbol(scopes.identifiers, intern_name(name), STORAGE_AUTO, type);
        t->flags = SYM_USED | SYM_DECLARED | SYM_ASSIGNED;
    }
    // Counted for reused temporaries too, because sort_locals_by_use ranks locals by this number.
    ++t->use_count;
    return make_symbol_leaf(t);
}

void wrap_expression_statement(ExprNode** slot, bool counted, bool value_needed) {
    wrap_inline_calls(slot, counted, value_needed);
}

// Must run while the function's scope is open, since it visits the symbols from the head of the
// list down to identifier_stop. Only parameters marked by lay_out_parameters are touched.
void fix_up_parameters(StatementNode* block) {
    for (SymbolNode* s = scopes.identifiers; s && s != scopes.identifier_stop; s = s->next) {
        if (!(s->flags & SYM_WIDEN_ARG)) continue;
        TypeNode* declared = s->type;
        if (is_floating_kind(without_enum(declared)->kind)) {
            // An unread floating parameter needs no conversion code.
            if (!(s->flags & SYM_USED)) continue;
            s->flags |= SYM_UNTRACKED;
            // declared = (declared) passed-form read of the same bytes
            ExprNode* target = make_symbol_leaf(s);
            ExprNode* source = make_symbol_leaf(s);
            source->type = basic_type(TK_DOUBLE);
            ExprNode* assign = make_store(target, convert_to(source, declared), declared);
            StatementNode* e = new_statement_node(STMT_EXPRESSION);
            e->expr = build_assignment(assign);
            e->line = e->end_line = block->line;
            e->file = block->file;
            // The conversion goes in front of the body, so it has run before any statement of the
            // function reads the parameter.
            e->next_statement = block->body;
            block->body = e;
        } else {
            // The value sits in the last bytes of its int slot: with a 2-byte int, a char passed
            // at offset 4 is read at offset 5. No code is needed, only the shifted offset.
            s->value += type_size(basic_type(TK_INT)) - type_size(declared);
        }
    }
}

// Returns 1 after a full definition and 0 when no opening brace follows; in that case the token is
// put back for the caller to go on with.
int parse_function_definition(SymbolNode* f, int32_t start_line) {
    pin_type_nodes();
    SymbolNode* saved_identifier_stop = scopes.identifier_stop;
    SymbolNode* saved_tag_stop = scopes.tag_stop;
    SymbolNode* saved_identifiers = scopes.identifiers;
    SymbolNode* saved_tags = scopes.tags;
    // The current heads become the stops, so everything installed from here on belongs to this
    // function.
    scopes.identifier_stop = scopes.identifiers;
    scopes.tag_stop = scopes.tags;
    note_file_scope(scopes.identifiers);
    TypeNode* ftype = f->type;
    // An inline function must not have been called or referenced before its
    // body: such a use is a call of a function that is never written.
    bool used_before = (f->flags & (SYM_CALLED | SYM_REFERENCED)) != 0;
    // Used by the exits without a body, to drop the parameter names and prototype tags installed
    // so far.
    auto restore = [&] {
        scopes.identifiers = saved_identifiers;
        scopes.tags = saved_tags;
        scopes.identifier_stop = saved_identifier_stop;
        scopes.tag_stop = saved_tag_stop;
    };
    // What the prototype declared (enumeration constants, tags).
    for (SymbolNode* m = ftype->members; m; m = m->next) {
        SymbolNode* c = install_symbol(scopes.identifiers, m->name, m->storage, m->type);
        c->flags = m->flags;
        c->value = m->value;
    }
    for (SymbolNode* t = ftype->proto_tags; t; t = t->next)
        install_symbol(scopes.tags, t->name, t->storage, t->type);

    std::vector<SymbolNode*> parameters;
    SymbolNode* list = ftype->params;
    // An old-style identifier list is told by its first entry having no type; an empty list takes
    // the prototype path, so no declarations are read before the brace.
    bool prototype = !list || list->type;
    if (prototype) {
        const Token& t = next_token();
        if (t.code != T_LBRACE) {
            unget_token();
            restore();
            become_extern(f);
            return 0;
        }
        bool terminated = false;
        for (SymbolNode* p = list; p; p = p->next) {
            // The second test also accepts an unnamed void at the head of the list, so a plain
            // (void) gives no parameters and is not reported as a missing name.
            if (is_void_terminator(p) || (p == list && p->type->kind == TK_VOID && !p->name)) {
                terminated = true;
                break;
            }
            if (!p->name) {
                report_diagnostic("missing argument name");
                continue;
            }
            unsigned storage = p->storage == STORAGE_REGISTER ? STORAGE_REGISTER_PARAM : STORAGE_PARAM;
            // Parameters of an inline function keep their declared storage or become autos, since
            // its calls are expanded in place and do not pass them on the stack.
            if (f->space & SPACE_INLINE) storage = p->storage ? unsigned(p->storage) : unsigned(STORAGE_AUTO);
            SymbolNode* s = install_symbol(scopes.identifiers, p->name, storage, p->type);
            s->space = p->space;
            s->line = p->line;
            s->column = p->column;
            check_parameter_space(s);
            parameters.push_back(s);
        }
        if (list && !terminated && (f->space & SPACE_NOSTACK))
            report_diagnostic("variable arguments not allowed in nostack mode");
    } else {
        if (parser_settings.p) report_diagnostic("old style argument declaration");
        bool any = false;
        std::span<const uint16_t> allowed(kParameterStorage);
        std::vector<SymbolNode*> declared;
        while (true) {
            const Token& peek = next_token();
            unget_token();
            if (peek.code == T_LBRACE) break;
            SymbolNode record;
            if (!parse_decl_specifiers(record, &allowed)) break;
            any = true;
            while (true) {
                SymbolNode d = copy_declaration(record);
                parse_declarator(d);
                adjust_parameter_type(d);
                if (!d.name) {
                    report_diagnostic("missing argument name");
                } else {
                    const SymbolNode* entry = nullptr;
                    // Names are compared by pointer, which works because equal names are interned
                    // to one object.
                    for (const SymbolNode* p = list; p; p = p->next)
                        if (p->name == d.name) entry = p;
                    if (!entry) {
                        report_diagnostic(format_message("%.*s not an argument", d.name->text));
                    } else {
                        unsigned storage = d.storage == STORAGE_REGISTER ? STORAGE_REGISTER_PARAM
                                                                         : STORAGE_PARAM;
                        SymbolNode* s = install_symbol(scopes.identifiers, d.name, storage, d.type);
                        s->space = d.space;
                        apply_default_space(s->space, STORAGE_PARAM, s->type->kind);
                        s->line = entry->line;
                        s->column = entry->column;
                        declared.push_back(s);
                    }
                }
                const Token& sep = next_token();
                if (sep.code == T_COMMA) continue;
                unget_token();
                break;
            }
            const Token& semi = next_token();
            if (semi.code != T_SEMICOLON) {
                report_diagnostic("missing ; in argument declaration");
                unget_token();
                break;
            }
        }
        const Token& t = next_token();
        if (t.code != T_LBRACE) {
            // Without any parameter declarations this is just a declarator with no body, so it is
            // an error only if some were read.
            if (any) report_diagnostic("bad function declaration");
            unget_token();
            restore();
            become_extern(f);
            return 0;
        }
        // The order comes from the identifier list, not from the declarations: for f(a, b) with b
        // declared first, a still gets the lower offset. A name that was never declared becomes an
        // int.
        for (SymbolNode* p = list; p; p = p->next) {
            SymbolNode* s = nullptr;
            for (SymbolNode* d : declared)
                if (d->name == p->name) s = d;
            if (!s) {
                s = install_symbol(scopes.identifiers, p->name, STORAGE_PARAM, basic_type(TK_INT));
                s->line = p->line;
                s->column = p->column;
                apply_default_space(s->space, STORAGE_PARAM, TK_INT);
            }
            check_parameter_space(s);
            parameters.push_back(s);
        }
    }
    int32_t brace_line = last_token() ? last_token()->line : start_line;
    int32_t argument_bytes = lay_out_parameters(parameters);

    // The flag is set at the end of every definition, so a second body is reported here but still
    // parsed.
    if (f->flags & SYM_EMITTED)
        report_diagnostic(format_message("redeclared function %.*s", symbol_name(f)));
    in_function = true;
    pragma_in_function_body = true;
    function_state = FunctionState{};
    function_state.function = f;
    function_state.result_type = ftype->base;
    expr_counters.call_count = 0;
    expr_counters.inline_call_count = 0;
    expr_counters.loop_depth = 0;
    const TypeNode* result = without_enum(ftype->base);
    // A structure or union returned by value must have its members known by now.
    if (result && (result->kind == TK_STRUCT || result->kind == TK_UNION) && !result->members)
        report_diagnostic("incomplete return type");
    function_space = f->space;
    frame_offset = 0;
    lowest_frame_offset = 0;

    // Values known from earlier code must not be carried into this body.
    clear_known_values();
    bool records = (f->space & SPACE_INLINE) != 0;
    // Remembered so that only errors raised inside this body, not older ones, mark the recording
    // as failed.
    int errors_before = error_count();
    if (records) {
        // A call of the function inside its own body is a recursive inline call.
        f->flags |= SYM_INLINE_ACTIVE;
        start_inline_recording(f, start_line);
    }
    StatementNode* body = parse_compound_statement(nullptr, nullptr, nullptr);
    if (records) {
        finish_inline_recording(f, error_count() == errors_before, parameters);
        f->flags &= ~uint32_t(SYM_INLINE_ACTIVE);
        check_inline_definition(f, used_before);
    }
    // The passes after the body see no values of its last statements.
    clear_known_values();
    scopes.identifier_stop = saved_identifier_stop;
    scopes.tag_stop = saved_tag_stop;
    scopes.tags = saved_tags;
    // Checked only after the whole body, because a goto may name a label that comes later.
    for (SymbolNode* l = scopes.labels; l; l = l->next)
        if (!(l->flags & SYM_DECLARED)) {
            if (l->line) {
                DiagnosticPosition p;
                p.line = l->line;
                p.column = l->column;
                report_diagnostic_at(p, format_message("undefined label %.*s", symbol_name(l)));
            } else {
                report_diagnostic(format_message("undefined label %.*s", symbol_name(l)));
            }
        }
    if (expr_counters.call_count) body->flags |= STMT_MAKES_CALLS;

    if (error_count() == 0 && inline_function_replaces_calls(f)) {
        // An inline function is not written: its calls are expanded in place.
    } else if (error_count() == 0) {
        // Has to come before layout: the analysis may make locals share storage, and lay_out_block
        // then copies the offset of the representative.
        if (!parser_settings.an && !parser_settings.ns && !(f->space & SPACE_INLINE))
            analyse_locals(body);
        // Register parameters are changed only after the analysis has run, so layout and writing
        // see them as ordinary stack parameters.
        for (SymbolNode* s = body->locals; s; s = s->next)
            if (s->storage == STORAGE_REGISTER_PARAM) s->storage = STORAGE_PARAM;
        frame_offset = 0;
        write_pending_space_names();
        walk_statement(body);
        lay_out_function(body);
        finish_wrapped_expansions(walk_statement);
        if (parser_settings.x && !parser_settings.xd)
            write_function_debug(f, function_state.first_block, start_line,
                                 last_token() ? last_token()->line : brace_line);
        // Written last, because lowest_frame_offset holds the frame size only once
        // lay_out_function has visited every reachable block.
        if (!parser_settings.an)
            write_function(f, parameters.empty() ? nullptr : parameters.front(), body, start_line, brace_line,
                           argument_bytes, lowest_frame_offset);
    } else {
        // After an error nothing is written, but every function still gets
        // its statement walk, which reports the zero divisors and the inline
        // calls that could not be expanded.
        f->space &= uint16_t(~SPACE_INLINE);
        walk_statement(body);
        lay_out_function(body);
        finish_wrapped_expansions(walk_statement);
    }
    forget_wrapped_expansions();

    release_symbols(scopes.labels, nullptr);
    scopes.labels = nullptr;
    release_symbols(scopes.expanded_labels, nullptr);
    scopes.expanded_labels = nullptr;
    // Blocks are chained through alt, the field that holds the else branch in an if statement.
    // Their symbols are released first, while the block nodes can still be read.
    for (StatementNode* b = function_state.first_block; b; b = b->alt) {
        release_symbols(b->locals, nullptr);
        b->locals = nullptr;
        if (b == function_state.last_block) break;
    }
    // The nodes can go only now, since the walk, the layout and the writers above all work on the
    // tree.
    release_statement_nodes();
    release_expr_nodes();
    release_type_nodes();
    // Set even when errors stopped the output or the function is inline, so a repeated definition
    // is still noticed.
    f->flags |= SYM_DECLARED | SYM_EMITTED;
    in_function = false;
    pragma_in_function_body = false;
    // Clears the pointers to blocks whose nodes were just released.
    function_state = FunctionState{};
    return 1;
}

// Restarting the counter makes temporary names begin at 1 again, so a fresh run numbers them the
// same way. The frame offsets are not touched here; reset_frame_layout clears them.
void reset_functions() {
    reset_inline_expansion();
    reset_flow_analysis();
    in_function = false;
    function_space = 0;
    temporary_counter = 0;
}
