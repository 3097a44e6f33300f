// Statements and compound statements of function bodies.
#include "tools/parser/statements.h"

#include <deque>
#include <iterator>
#include <map>
#include <set>

#include "tools/parser/constant_expression.h"
#include "tools/parser/const_propagation.h"
#include "tools/parser/conversions.h"
#include "tools/parser/counted_loops.h"
#include "tools/parser/declarations.h"
#include "tools/parser/diagnostics.h"
#include "tools/parser/expr_tree.h"
#include "tools/parser/external_decls.h"
#include "tools/parser/functions.h"
#include "tools/parser/inline_expansion.h"
#include "tools/parser/initialisers.h"
#include "tools/parser/loop_rewrite.h"
#include "tools/parser/operators.h"
#include "tools/parser/settings.h"
#include "tools/parser/source_files.h"

// Shared by the functions below while a function body is read: the innermost open switch, the
// chains of switches and blocks, and the result type that return statements are checked against.
// reset_statements puts it back to its default.
FunctionState function_state;

namespace {

// Statement nodes come from this pool and are not freed one by one, so a node that is parsed and
// then dropped needs no clean-up.
NodePool<StatementNode> statement_pool;
// A std::set does not move its elements when others are added, so the pointers that
// current_file_name hands out stay good until reset_statements clears the set.
std::set<std::string> file_names;  // stable texts of the file names statements carry
// A deque keeps its elements in place on push_back, which a vector would not. Statement nodes hold
// pointers into it.
std::deque<AsmText> asm_texts;     // texts of assembly statements

// The case list of a switch being read, indexed: the last entry of each
// value (cases and the default, whose value is 0, share the list sorted by
// value) and the case values, so that a label finds its place and its
// duplicate without walking the list.
struct CaseIndex {
    // Keyed by the value as written, which orders the list, and not by the value reduced to the
    // switch's type.
    std::map<int32_t, SymbolNode*> last_of_value;
    // Holds the values after reduction to the type the switch compares in. That makes it a test
    // for duplicates but no guide to places in the list.
    std::set<int32_t> case_values;
    bool has_default = false;
};
// An entry appears with the first accepted or refused label of a switch and is erased when
// parse_statement has finished that switch.
std::map<const StatementNode*, CaseIndex> case_indexes;
// Set for a block that a declaration after statements opens (-c99): it ends
// at the enclosing block's "}", which is left for that block.
bool declaration_block = false;
// Set for the block that a declaration in a for statement's first clause
// opens (-c99): the declarations and the loop are all it holds.
bool for_declaration_block = false;

// Nested statements are bounded so that bad input cannot exhaust the stack.
constexpr int kMaxStatementNesting = 1000;
// Counts the parse_statement calls now active. An if inside a while inside a block counts each
// level.
int statement_nesting = 0;
// Keeps the message to one per run, however many statements lie beyond the limit. reset_statements
// clears it.
bool statement_nesting_reported = false;

// Ties the count to the lifetime of a local object, because parse_statement returns from several
// places and each must take its level off again. Copying is deleted since a copy's destructor
// would lower the count a second time.
struct StatementNest {
    StatementNest() { ++statement_nesting; }
    ~StatementNest() { --statement_nesting; }
    StatementNest(const StatementNest&) = delete;
    StatementNest& operator=(const StatementNest&) = delete;
};

// Skips one piece of a statement: up to its ";" outside parentheses or
// through its balanced braces. Answers the first token's code.
uint16_t skip_statement_piece() {
    // Braces and parentheses are counted apart, so the semicolons in "for (i = 0; i < 3; i++) x =
    // 1;" do not end the piece before "x = 1;" is read.
    int depth = 0, parentheses = 0;
    uint16_t first = 0;
    while (true) {
        const Token& t = next_token();
        if (!first) first = t.code;
        // The end token goes back so that the callers see it too and stop there.
        if (t.code == T_END) {
            unget_token();
            return first;
        }
        if (t.code == T_LPAREN) ++parentheses;
        if (t.code == T_RPAREN && parentheses > 0) --parentheses;
        if (t.code == T_LBRACE) ++depth;
        if (t.code == T_RBRACE) {
            // A "}" with no open brace of this piece belongs to the enclosing block, which needs
            // it to end.
            if (depth == 0) {
                unget_token();
                return first;
            }
            // Depth returns to 0 at the brace that closes the outermost one, so "if (a) { b; { c;
            // } }" is skipped through its last "}".
            if (--depth == 0 && parentheses == 0) return first;
        }
        if (t.code == T_SEMICOLON && depth == 0 && parentheses == 0) return first;
    }
}

// Skips a statement that is nested too deeply, with the else parts of an
// if and the test of a do that belong to it, so that the statements around
// it see no stray else or while.
void skip_statement() {
    // The first token's code tells a do from the rest. A while after a do's braces is its test,
    // whereas after another statement it begins a new loop and must stay unread.
    uint16_t first = skip_statement_piece();
    while (true) {
        const Token& t = next_token();
        if (t.code == T_ELSE || (first == T_DO && t.code == T_WHILE)) {
            // Taking the new first code matters in "else do { } while (x);". The piece after else
            // starts with do, so the while that follows is skipped as well.
            first = skip_statement_piece();
            continue;
        }
        unget_token();
        return;
    }
}

// Inserting a name that is already present answers the existing element, so statements of one
// source file share one pointer.
const std::string* current_file_name() {
    return &*file_names.insert(current_source_name()).first;
}

bool warnings_on() { return parser_settings.warning_level != 0; }

// The top bit of a token's column is not part of the position, so it is masked off. The assembly
// case of parse_statement tests that bit separately.
void set_start(StatementNode* s, const Token& t) {
    s->line = t.line;
    s->column = uint16_t(t.column & 0x7FFF);
    s->file = current_file_name();
}

// The end is one past the last token read: a token at column 4 with length 3 gives 7. The answer
// depends on when this is called, so call it once the statement's last token has been taken.
void set_end(StatementNode* s) {
    if (const Token* t = last_token()) {
        s->end_line = t->line;
        s->end_column = uint16_t((t->column & 0x7FFF) + t->length);
    }
}

bool nonzero_constant(const ExprNode* e) { return is_int_constant(e) && e->u.value != 0; }

// The test of if, while, do and for: a truth test or null.
ExprNode* read_test(const char* missing, const char* invalid) {
    // There are three results: null when no expression was there, the finished truth test, or the
    // plain expression when build_test refuses it. In the last case the error is already reported
    // and the caller still has an expression to hang on its node.
    ExprNode* e = parse_expression(false);
    if (!e) {
        // A for loop passes null here, as its test may be left out. The other loops and if pass a
        // text.
        if (missing) report_diagnostic(missing);
        return nullptr;
    }
    ExprNode* test = build_test(e);
    if (!test) {
        report_diagnostic(invalid);
        return e;
    }
    return test;
}

void expect_semicolon() {
    // The setting is global, so it holds T_END just for this one expect_token call and goes back
    // to 0 for the calls that follow.
    resync_token = T_END;
    expect_token(T_SEMICOLON);
    resync_token = 0;
}

// Looks at a token the caller has read and takes none itself. For an identifier the answer depends
// on the symbols at this point: "T * p;" is a declaration when T is found as a typedef and an
// expression otherwise.
bool starts_declaration(const Token& t) {
    switch (t.code) {
    case T_AUTO: case T_CHAR: case T_CONST: case T_DOUBLE: case T_ENUM: case T_EXTERN:
    case T_FLOAT: case T_INT: case T_LONG: case T_REGISTER: case T_SHORT: case T_SIGNED:
    case T_STATIC: case T_STRUCT: case T_TYPEDEF: case T_UNION: case T_UNSIGNED: case T_VOID:
    case T_VOLATILE: case T_AT: case T_RESTRICT:
        return true;
    case T_IDENTIFIER: {
        SymbolNode* s = find_symbol(t.name, scopes.identifiers, nullptr);
        return s && s->storage == STORAGE_TYPEDEF;
    }
    default:
        return false;
    }
}

void parse_local_declarations(StatementNode* block, SymbolNode* scope_stop, StatementNode*& tail);

}  // namespace

StatementNode* new_statement_node(unsigned kind) {
    StatementNode* s = statement_pool.allocate();
    s->kind = uint8_t(kind);
    return s;
}
// Takes over the file and the positions of the other node, so a generated statement is reported
// where its source stands. Links, flags and label are not carried over.
StatementNode* new_statement_spanning(unsigned kind, const StatementNode* at) {
    StatementNode* s = new_statement_node(kind);
    s->file = at->file;
    s->line = at->line;
    s->column = at->column;
    s->end_line = at->end_line;
    s->end_column = at->end_column;
    return s;
}
void release_statement_nodes() { statement_pool.release(); }
void pin_statement_nodes() { statement_pool.pin(); }

// An enumeration is looked through first. Unsigned short and unsigned int compare as unsigned int,
// the long kinds as themselves, and the remaining types, with a missing type among them, as int.
TypeKind switch_compare_kind(const TypeNode* selector) {
    const TypeNode* t = without_enum(selector);
    if (t && (t->kind == TK_USHORT || t->kind == TK_UINT)) return TK_UINT;
    if (t && (t->kind == TK_LONG || t->kind == TK_ULONG)) return TypeKind(t->kind);
    return TK_INT;
}

// Enters a case or default into the innermost open switch, keeping its list in rising order of
// value. parse_statement calls it before the labelled statement itself is read, so the entry
// points at a node whose kind is not settled yet.
void add_case_label(unsigned kind, int32_t value, StatementNode* statement) {
    const char* word = kind == STORAGE_CASE ? "case" : "default";
    StatementNode* sw = function_state.current_switch;
    if (!sw) {
        report_diagnostic(format_message("invalid %s", word));
        return;
    }
    CaseIndex& index = case_indexes[sw];
    // Two cases are one where they are equal as the type the switch
    // compares in (case 5 and case 65541L in a switch on an int).
    const int32_t compared =
        sw->expr && sw->expr->type ? reduce_to_kind(value, switch_compare_kind(sw->expr->type)) : value;
    // For a case the insertion is the test and the record in one: it fails when the reduced value
    // is already there. A duplicate leaves the list and the statement's flags as they were.
    if (kind == STORAGE_CASE ? !index.case_values.insert(compared).second : index.has_default) {
        report_diagnostic(format_message("duplicate %s", word));
        return;
    }
    if (kind != STORAGE_CASE) index.has_default = true;
    // After the last entry of a value not above this one.
    SymbolNode** at = &sw->cases;
    // upper_bound finds the first key above the value, and the key before it, if there is one,
    // holds the entry to insert after. With entries 1 and 5, a new 3 finds 5, steps back to 1 and
    // goes in after it, giving 1, 3, 5. With no lower or equal key the entry becomes the head.
    auto above = index.last_of_value.upper_bound(value);
    if (above != index.last_of_value.begin()) at = &std::prev(above)->second->next;
    // The entry is installed on a throwaway list so that it does not join a scope. Its next link
    // is then set for the case list.
    SymbolNode* scratch = nullptr;
    SymbolNode* entry = install_symbol(scratch, nullptr, kind, nullptr);
    entry->value = value;
    entry->statement = statement;
    entry->next = *at;
    *at = entry;
    // Later entries of equal value must come after this one. If default is read first and case 0
    // next, both have value 0 and the case follows the default.
    index.last_of_value[value] = entry;
    statement->flags |= STMT_CASE_LABELLED;
}

// Flags a statement that control cannot reach, unless a label inside may be jumped to. The caller
// keeps the answer as its unreachable state and ors it into the flags of later expression
// statements, so the result serves as flag bits and not just as a yes or no.
int mark_unreachable(StatementNode* s) {
    switch (s->kind) {
    case STMT_BLOCK:
        // The direct children are all checked before the second loop flags them, because one label
        // among them makes the whole block reachable.
        for (StatementNode* i = s->body; i; i = i->next_statement) {
            if (i->label) return 0;
            // Expression statements are passed over here since the default case below answers 0
            // for them, which would stop the block from being marked.
            if (i->kind != STMT_EXPRESSION && !mark_unreachable(i)) return 0;
        }
        for (StatementNode* i = s->body; i; i = i->next_statement) i->flags |= STMT_UNREACHABLE;
        break;
    case STMT_DO:
    case STMT_FOR:
    case STMT_SWITCH:
    case STMT_WHILE:
        // A jump to a label in the body can enter the loop or switch without passing its head.
        if (s->body && (s->body->flags & STMT_CONTAINS_LABEL)) return 0;
        break;
    case STMT_IF:
        if ((s->body && (s->body->flags & STMT_CONTAINS_LABEL)) ||
            (s->alt && (s->alt->flags & STMT_CONTAINS_LABEL)))
            return 0;
        break;
    // Return, break, continue and goto land here, for example. In "return; break; x = 1;" the
    // break is not marked and resets the caller's state, but its own STMT_NO_EXIT sets that state
    // again, so "x = 1" is marked.
    default:
        return 0;
    }
    s->flags |= STMT_UNREACHABLE;
    return 16;
}

namespace {

// The rest of a for statement after the ";" that ends its first clause.
void parse_for_rest(StatementNode* s, const Token& first) {
    s->test_line = first.line;
    s->test_column = uint16_t(first.column);
    // After the ";": an expansion reads tokens of its own.
    wrap_expression_statement(&s->init, true, false);
    // The test is reached from the end of the body as well as from the first clause, so values
    // known before the loop need not hold in it.
    clear_known_values();
    ++expr_counters.loop_depth;
    // The stamp and the call count are taken before the test is read, so that the hoisting below
    // covers test, increment and body together.
    ++assignment_stamp;
    int32_t loop_stamp = assignment_stamp;
    int loop_calls = expr_counters.call_count;
    const Token& peek = next_token();
    unget_token();
    // In "for (;;)" the test stays null, which the check for an endless loop below treats like a
    // constant true test.
    if (peek.code != T_SEMICOLON) s->expr = read_test(nullptr, "invalid for test type");
    const Token& second = expect_token(T_SEMICOLON);
    s->incr_line = second.line;
    s->incr_column = uint16_t(second.column);
    wrap_expression_statement(&s->expr, true, true);
    const Token& peek2 = next_token();
    unget_token();
    if (peek2.code != T_RPAREN) s->increment = parse_expression(true);
    expect_token(T_RPAREN);
    wrap_expression_statement(&s->increment, true, false);
    // The increment is read before the body but runs after it, so what was learnt from reading it
    // must not be used in the body.
    clear_known_values();
    // Taken after the increment, so note_loop_body receives the counts of the body alone, while
    // loop_calls above also covers the test and the increment.
    int operators_before = expr_counters.operator_count;
    int calls_before = expr_counters.call_count;
    s->body = parse_statement(s, s, nullptr);
    if (error_count() == 0) hoist_loop_invariants(s, loop_stamp, expr_counters.call_count != loop_calls);
    note_loop_body(s, expr_counters.operator_count - operators_before,
                   expr_counters.call_count != calls_before);
    // Passed upwards so that mark_unreachable and an enclosing if see a label at whatever depth it
    // stands.
    s->flags |= s->body->flags & STMT_CONTAINS_LABEL;
    --expr_counters.loop_depth;
    // Nothing after the loop is reached by leaving it when the test cannot fail and the body holds
    // neither a break nor a goto recorded on this loop. The flags are complete here because the
    // body has been parsed.
    if ((!s->expr || nonzero_constant(s->expr)) &&
        !(s->flags & (STMT_BREAK_USED | STMT_HAS_GOTO)))
        s->flags |= STMT_NO_EXIT;
    // The loop may run any number of times.
    clear_known_values();
    // A loop that will be unrolled leaves its variable with a known value.
    SymbolNode* stepped = nullptr;
    int32_t final_value = 0;
    if (error_count() == 0 && unrolled_final_value(s, stepped, final_value)) {
        // This store is not linked into the tree. It is built just to record the value, and that
        // has to follow the clearing above or it would be lost.
        ExprNode* counter = make_symbol_leaf(stepped);
        ExprNode* store = make_store(counter, make_constant(counter->type, final_value), counter->type);
        record_assignment(store, store->u.right);
    }
}

// Under -c99 the first clause of a for may declare: "for (int i = 0; ...)"
// is the block "{ int i = 0; for (; ...) ... }", so the name ends with the
// loop. Answers the block, or nullptr when the clause declares nothing.
StatementNode* parse_for_declaration(StatementNode* s, StatementNode* continue_target,
                                     StatementNode* break_target) {
    // Without -c99 no token is looked at. With it the first token is peeked and put back, so on a
    // null answer the caller can read the clause as an expression.
    if (!parser_settings.c99) return nullptr;
    const Token& peek = next_token();
    unget_token();
    if (!starts_declaration(peek)) return nullptr;
    // The node that parse_statement made for the loop turns into the surrounding block.
    // parse_compound_statement creates a new node for the loop itself.
    s->kind = STMT_BLOCK;
    for_declaration_block = true;
    parse_compound_statement(continue_target, break_target, s);
    return s;
}

}  // namespace

// Reads the labels first, then one statement with everything in it. The targets are what continue
// and break refer to, or null where they are not allowed. previous is the statement before this
// one in a block, used for turning a while into a for, and is null for the body of a loop, if or
// switch. Callers read the flags of the result without a test, so each path must answer a node.
StatementNode* parse_statement(StatementNode* continue_target, StatementNode* break_target,
                               StatementNode* previous) {
    (void)previous;
    StatementNest nest;
    StatementNode* s = new_statement_node(STMT_EXPRESSION);
    // The object above has already counted this statement, so level 1000 is still parsed and level
    // 1001 is skipped. What comes back then is an expression statement without an expression.
    if (statement_nesting > kMaxStatementNesting) {
        if (!statement_nesting_reported) report_diagnostic("statement too complex");
        statement_nesting_reported = true;
        if (const Token* t = last_token()) set_start(s, *t);
        skip_statement();
        return s;
    }
    bool labelled = false;
    bool positioned = false;
    while (true) {
        const Token& t = next_token();
        if (!positioned) {
            set_start(s, t);
            positioned = true;
        }
        if (t.code == T_CASE) {
            int32_t value = 0;
            // A value that does not parse enters no label, but the colon is still expected so that
            // reading goes on after it.
            if (parse_constant_expression(value, 1)) add_case_label(STORAGE_CASE, value, s);
            expect_token(T_COLON);
            labelled = true;
            continue;
        }
        if (t.code == T_DEFAULT) {
            expect_token(T_COLON);
            add_case_label(STORAGE_DEFAULT, 0, s);
            labelled = true;
            continue;
        }
        // Only the token after an identifier tells a label from an expression. If it is not a
        // colon both tokens go back, the second one here and the identifier after this block, so
        // two tokens must be returnable in a row.
        if (t.code == T_IDENTIFIER) {
            const InternedName* name = t.name;
            const Token& colon = next_token();
            if (colon.code == T_COLON) {
                SymbolNode* label = find_symbol(name, scopes.labels, nullptr);
                if (!label) label = install_symbol(scopes.labels, name, 0, nullptr);
                // A goto ahead of its label has already installed the name, without SYM_DECLARED.
                // That flag and not the mere presence of the symbol marks a second definition, in
                // which case the first statement stays the target.
                if (label->flags & SYM_DECLARED) {
                    report_diagnostic(format_message("redefined label %.*s", name->text));
                } else {
                    // SYM_USED is kept because an earlier goto may have set it.
                    label->flags = SYM_DECLARED | (label->flags & SYM_USED);
                    label->statement = s;
                }
                s->flags |= STMT_CONTAINS_LABEL;
                labelled = true;
                continue;
            }
            unget_token();
        }
        unget_token();
        break;
    }
    if (labelled) {
        // One number serves all labels in front of the statement, as in "case 1: case 2: again:".
        // The code below takes a label field of 0 to mean that there is none.
        s->label = uint16_t(new_label_number());
        // Control may arrive here from anywhere.
        clear_known_values();
    }

    const Token& t = next_token();
    // A labelled statement begins at its own first token, not at its
    // labels: its code is the statement's, and a case label often stands on
    // a line of its own.
    if (labelled) set_start(s, t);
    switch (t.code) {
    case T_LBRACE:
        s->kind = STMT_BLOCK;
        parse_compound_statement(continue_target, break_target, s);
        break;
    case T_ASM_TEXT: {
        s->kind = STMT_ASM;
        // The effect of the assembly text on variables is not examined, so nothing known before it
        // is kept.
        clear_known_values();
        StatementNode* current = s;
        bool first = true;
        const Token* a = &t;
        while (true) {
            if (!first) {
                a = &next_token();
                // A run of assembly tokens becomes a chain of nodes. It ends at another kind of
                // token or at one with the column's top bit set, which is put back to begin a
                // statement of its own.
                if (a->code != T_ASM_TEXT || (a->column & 0x8000)) {
                    unget_token();
                    break;
                }
            }
            // Empty texts add no node. If the first one is empty, s stays in the chain without a
            // text and the next text with content gets a new node after it.
            if (a->asm_text && !a->asm_text->empty()) {
                if (!first) {
                    StatementNode* n = new_statement_node(STMT_ASM);
                    current->next_statement = n;
                    current = n;
                }
                asm_texts.push_back(AsmText{*a->asm_text});
                current->asm_text = &asm_texts.back();
                current->line = a->line;
                current->column = uint16_t(a->column & 0x7FFF);
                current->end_line = a->line;
                current->end_column = uint16_t(current->column + a->length);
                // For assembly statements this field carries the length of the text, not a line
                // number.
                current->test_line = int32_t(a->asm_text->size());
                current->file = current_file_name();
                // Counted as an operator so that a loop body made of assembly does not look empty
                // to note_loop_body.
                ++expr_counters.operator_count;
                first = false;
            } else if (first) {
                first = false;
            }
        }
        return s;
    }
    case T_BREAK:
    case T_CONTINUE: {
        bool is_break = t.code == T_BREAK;
        s->kind = uint8_t(is_break ? STMT_BREAK : STMT_CONTINUE);
        StatementNode* target = is_break ? break_target : continue_target;
        if (!target) {
            report_diagnostic(is_break ? "invalid break" : "invalid continue");
        } else {
            target->flags |= is_break ? STMT_BREAK_USED : STMT_CONTINUE_USED;
            // Here body points to the loop or switch that the jump refers to, not to a nested
            // statement. Code that descends through body must stop at break and continue, or it
            // would run in circles.
            s->body = target;
        }
        expect_semicolon();
        s->flags |= STMT_NO_EXIT;
        break;
    }
    case T_DO: {
        s->kind = STMT_DO;
        ++expr_counters.loop_depth;
        // The body is entered from above and again from the test, so values from before the loop
        // cannot be relied on.
        clear_known_values();
        int32_t loop_stamp = assignment_stamp;
        int loop_calls = expr_counters.call_count;
        s->body = parse_statement(s, s, nullptr);
        // continue reaches the test with other values than the body's end.
        if (s->flags & STMT_CONTINUE_USED) clear_known_values();
        s->flags |= s->body->flags & STMT_CONTAINS_LABEL;
        expect_token(T_WHILE);
        // The "(" after while gives the statement's line and the test line.
        const Token& open = expect_token(T_LPAREN);
        s->line = s->test_line = open.line;
        s->column = s->test_column = uint16_t(open.column);
        s->expr = read_test("missing do test expression", "invalid do test type");
        // This waits until the body is parsed, because break and goto statements inside it set the
        // flags on this node.
        if (nonzero_constant(s->expr) && !(s->flags & (STMT_BREAK_USED | STMT_HAS_GOTO)))
            s->flags |= STMT_NO_EXIT;
        expect_token(T_RPAREN);
        wrap_expression_statement(&s->expr, true, true);
        if (error_count() == 0) hoist_loop_invariants(s, loop_stamp, expr_counters.call_count != loop_calls);
        --expr_counters.loop_depth;
        // break leaves the loop with other values.
        clear_known_values();
        expect_semicolon();
        break;
    }
    case T_ELSE:
        // The statement after the stray else is still parsed and answered in its place, so the
        // reader stays in step with the input.
        report_diagnostic("unexpected else statement");
        return parse_statement(continue_target, break_target, previous);
    case T_FOR: {
        s->kind = STMT_FOR;
        expect_token(T_LPAREN);
        // With a declaration the whole loop has been read by the time this answers, and s is then
        // a block.
        if (parse_for_declaration(s, continue_target, break_target)) break;
        s->init = parse_expression(true);
        const Token& first = expect_token(T_SEMICOLON);
        parse_for_rest(s, first);
        break;
    }
    case T_GOTO: {
        s->kind = STMT_GOTO;
        const Token& id = next_token();
        if (id.code == T_IDENTIFIER) {
            SymbolNode* label = find_symbol(id.name, scopes.labels, nullptr);
            // A jump ahead of its label installs the name without SYM_DECLARED, and the label's
            // definition fills in the statement later. The node keeps the symbol, so it need not
            // be updated then.
            if (!label) label = install_symbol(scopes.labels, id.name, 0, nullptr);
            label->flags |= SYM_USED;
            s->target_label = label;
        } else {
            report_diagnostic("missing goto label");
            // The token goes back because it may be the ";" that is expected next.
            unget_token();
        }
        expect_semicolon();
        s->flags |= STMT_NO_EXIT;
        // A goto may lead out of the loop, so a loop with a constant true test must not be taken
        // as one without an exit.
        if (continue_target) continue_target->flags |= STMT_HAS_GOTO;
        break;
    }
    case T_IF: {
        s->kind = STMT_IF;
        expect_token(T_LPAREN);
        s->expr = read_test("missing if test expression", "invalid if test type");
        expect_token(T_RPAREN);
        wrap_expression_statement(&s->expr, true, true);
        // Both branches must start from what was known after the test. The state is saved here,
        // restored before else is read, and without an else it stands for the path that skips the
        // body.
        KnownValueState before = save_known_values();
        s->body = parse_statement(continue_target, break_target, nullptr);
        KnownValueState after_then = save_known_values();
        restore_known_values(before);
        const Token& e = next_token();
        if (e.code == T_ELSE)
            s->alt = parse_statement(continue_target, break_target, nullptr);
        else
            unget_token();
        // Where the two paths meet only what both know stays known. A branch
        // that a constant test never takes still leads here when a label
        // inside it is the target of a jump.
        uint16_t entered = STMT_CASE_LABELLED | STMT_CONTAINS_LABEL;
        bool then_entered = (s->body->flags & entered) != 0;
        bool else_entered = s->alt && (s->alt->flags & entered);
        bool only_then = nonzero_constant(s->expr) && !else_entered;
        bool only_else = is_int_constant(s->expr) && s->expr->u.value == 0 && !then_entered;
        // The states are compared as a whole. If they agree, or if the then branch is never run,
        // the current state stays, otherwise everything is forgotten. After "a = 1; if (c) b = 2;"
        // the paths differ in b, so a is forgotten too.
        if (only_then)
            restore_known_values(after_then);
        else if (!only_else && !(save_known_values() == after_then))
            clear_known_values();
        // Without an else the path around the body always remains, so such an if never gets this
        // flag here.
        if (s->alt && (s->body->flags & STMT_NO_EXIT) && (s->alt->flags & STMT_NO_EXIT))
            s->flags |= STMT_NO_EXIT;
        // Case labels count as well: a case inside an if belongs to a switch further out, which
        // can jump into the branch.
        uint16_t labels = STMT_CASE_LABELLED | STMT_CONTAINS_LABEL;
        if ((s->body->flags & labels) || (s->alt && (s->alt->flags & labels)))
            s->flags |= STMT_CONTAINS_LABEL;
        break;
    }
    case T_RETURN: {
        s->kind = STMT_RETURN;
        TypeNode* result = function_state.result_type;
        const Token& peek = next_token();
        unget_token();
        ExprNode* value = peek.code == T_SEMICOLON ? nullptr : parse_expression(false);
        if (value && result) {
            decay_if_needed(value);
            const TypeNode* r = without_enum(result);
            if (r->kind == TK_VOID) {
                report_diagnostic("unexpected return expression");
            } else {
                // Structures must match exactly and are checked by size as well. Other types need
                // to be compatible, except that the constant 0 may be returned as a pointer.
                if (r->kind == TK_STRUCT || r->kind == TK_UNION) {
                    if (!types_equal(r, value->type)) report_diagnostic("bad structure for return");
                    else structure_value_fits(value);
                } else if (!(r->kind == TK_POINTER && is_int_constant(value) && value->u.value == 0) &&
                           !types_compatible(result, value->type)) {
                    report_diagnostic("incompatible return type");
                }
                // The range check needs the value as written, so it comes before the conversion to
                // the result type.
                if (warnings_on()) check_value_range(95, result, value);
                value = convert_to(value, result);
            }
        } else if (!value && result && without_enum(result)->kind != TK_VOID) {
            if (parser_settings.c99)
                report_diagnostic("missing return expression");
            else if (warnings_on())
                report_diagnostic("W6missing return expression");
        }
        s->expr = value;
        expect_semicolon();
        wrap_expression_statement(&s->expr, true, true);
        s->flags |= STMT_NO_EXIT;
        // An inline expansion gets the first chance at the returned call. The return is turned
        // into one of the running expansion only when that declined and an expansion is active.
        if (!expand_inline_return(s) && inline_expansion_active()) make_expansion_return(s);
        break;
    }
    case T_SWITCH: {
        s->kind = STMT_SWITCH;
        // Switches are chained in the order in which they are met, so an inner switch follows the
        // one around it.
        if (function_state.last_switch)
            function_state.last_switch->next_switch = s;
        else
            function_state.first_switch = s;
        function_state.last_switch = s;
        expect_token(T_LPAREN);
        ExprNode* test = parse_expression(false);
        // A test that is a bare operand may be replaced by a value already known for it. Larger
        // expressions are left as parsed.
        if (test && test->op == EOP_LEAF) replace_known_value(test);
        if (!test) {
            report_diagnostic("missing switch test expression");
        } else {
            const TypeNode* tt = without_enum(test->type);
            if (!tt || tt->kind > 75) report_diagnostic("invalid switch test type");
        }
        s->expr = test;
        expect_token(T_RPAREN);
        wrap_expression_statement(&s->expr, true, true);
        // Labels in the body go to the innermost switch, so the outer one is set aside and put
        // back once the body is done.
        StatementNode* outer = function_state.current_switch;
        function_state.current_switch = s;
        // break now ends at this switch, while continue still refers to the loop around it.
        s->body = parse_statement(continue_target, s, nullptr);
        s->flags |= s->body->flags & STMT_CONTAINS_LABEL;
        clear_known_values();
        if (warnings_on()) {
            // A switch jumps to its labels, so a first statement without one is not reached by it:
            // "switch (x) { y = 1; case 1: ... }" warns at "y = 1". Leading unlabelled blocks are
            // entered to find that statement.
            StatementNode* first = s->body;
            if (first->kind == STMT_BLOCK) first = first->body;
            while (first && first->kind == STMT_BLOCK && !first->label && first->body)
                first = first->body;
            if (first && !(first->flags & (STMT_CASE_LABELLED | STMT_CONTAINS_LABEL))) {
                DiagnosticPosition p;
                p.line = first->line;
                p.column = first->column;
                report_diagnostic_at(p, "W4unreachable code");
            }
        }
        function_state.current_switch = outer;
        // No more labels can arrive for this switch, so its index has served its purpose.
        case_indexes.erase(s);
        break;
    }
    case T_WHILE: {
        s->kind = STMT_WHILE;
        ++expr_counters.loop_depth;
        clear_known_values();
        expect_token(T_LPAREN);
        // A fresh stamp and the call count are taken before the test, so both cover test and body.
        ++assignment_stamp;
        int32_t loop_stamp = assignment_stamp;
        int loop_calls = expr_counters.call_count;
        s->expr = read_test("missing while test expression", "invalid while test type");
        expect_token(T_RPAREN);
        wrap_expression_statement(&s->expr, true, true);
        s->body = parse_statement(s, s, nullptr);
        // An assignment followed by a while loop that steps its variable
        // becomes a for loop.
        if (error_count() == 0 && rewrite_while_as_for(s, previous))
            hoist_loop_invariants(s, loop_stamp, expr_counters.call_count != loop_calls);
        s->flags |= s->body->flags & STMT_CONTAINS_LABEL;
        --expr_counters.loop_depth;
        if (nonzero_constant(s->expr) && !(s->flags & (STMT_BREAK_USED | STMT_HAS_GOTO)))
            s->flags |= STMT_NO_EXIT;
        clear_known_values();
        break;
    }
    case T_SEMICOLON:
        s->kind = STMT_EXPRESSION;
        break;
    default:
        if (starts_declaration(t)) {
            unget_token();
            if (parser_settings.c99) {
                // The rest of the enclosing block moves into this new one: "{ f(); int b; b = 1;
                // }" is read as "{ f(); { int b; b = 1; } }". The inner block leaves the "}"
                // unread, which then ends both.
                s->kind = STMT_BLOCK;
                declaration_block = true;
                parse_compound_statement(continue_target, break_target, s);
                return s;
            }
            report_diagnostic("misplaced local declaration");
            // Skips through the ";" but stops before a "}" or the end of the file, which the
            // enclosing block has to see.
            while (true) {
                const Token& skip = next_token();
                if (skip.code == T_SEMICOLON) break;
                if (skip.code == T_END || skip.code == T_RBRACE) {
                    unget_token();
                    break;
                }
            }
            break;
        }
        unget_token();
        s->kind = STMT_EXPRESSION;
        s->expr = parse_expression(true);
        if (!s->expr) {
            // Nothing parses here: skip the token so that parsing moves on.
            const Token& bad = next_token();
            if (bad.code != T_SEMICOLON && bad.code != T_RBRACE && bad.code != T_END) {
                report_diagnostic("syntax error");
                resync_token = T_END;
                expect_token(T_SEMICOLON);
                resync_token = 0;
                break;
            }
            // A ";", "}" or end token is not skipped: the first completes an empty expression, and
            // the other two close something further out.
            unget_token();
        }
        expect_semicolon();
        wrap_expression_statement(&s->expr, true, false);
        set_end(s);
        expand_inline_statement(s);
        break;
    }
    set_end(s);
    return s;
}

namespace {

// Reads declarations until a token that does not start one. scope_stop is the first symbol outside
// this scope. Initialisers become expression statements appended to the block, and tail is passed
// by reference so that the caller goes on appending after them.
void parse_local_declarations(StatementNode* block, SymbolNode* scope_stop, StatementNode*& tail) {
    std::span<const uint16_t> allowed(kBlockStorage);
    while (true) {
        const Token& peek = next_token();
        unget_token();
        if (!starts_declaration(peek)) return;
        declared_something = false;
        SymbolNode record;
        parse_decl_specifiers(record, &allowed);
        bool implicit = decl_implicit_int;
        bool implicit_reported = false;
        bool any = false;
        // Initialisers that call inline functions expand once the ";" is read.
        std::vector<StatementNode*> awaiting_expansion;
        while (true) {
            // Each declarator starts from a fresh copy of the specifiers, so in "int *a, b;" the
            // pointer applies to a and b is a plain int.
            SymbolNode n = copy_declaration(record);
            const Token& first = next_token();
            unget_token();
            int32_t start_line = first.line;
            uint16_t start_column = uint16_t(first.column);
            if (!parse_declarator(n) && !n.name) {
                // With no name and an unchanged type there was no declarator, as in "struct s {
                // int x; };". Whether that is acceptable is decided after the loop by
                // declared_something.
                if (n.type == record.type) break;
            }
            any = true;
            if (implicit && !implicit_reported && parser_settings.warning_level != 0) {
                report_diagnostic("W5implicit int type in local declaration");
                implicit_reported = true;
            }
            if (!n.name) {
                report_diagnostic("missing local name");
                // An empty name lets the rest of the declaration be processed as usual after the
                // error.
                n.name = intern_name("");
            }
            // The search ends at scope_stop, so a name from an outer scope is not found and may be
            // declared anew here.
            SymbolNode* here = find_symbol(n.name, scopes.identifiers, scope_stop);
            bool is_fn = n.type && n.type->kind == TK_FUNCTION;
            SymbolNode* s = nullptr;
            // Repeating an extern or a function declaration in one scope is allowed. It keeps the
            // existing symbol, provided the types agree, and installs no second one.
            if (here && here->storage == STORAGE_EXTERN &&
                (n.storage == STORAGE_EXTERN || (is_fn && n.storage == 0))) {
                if (!types_equal(here->type, n.type))
                    report_diagnostic(format_message("redeclared external %.*s", n.name->text));
                s = here;
            } else {
                if (here) report_diagnostic(format_message("redeclared local %.*s", n.name->text));
                s = install_symbol(scopes.identifiers, n.name, n.storage, n.type);
                s->space = n.space;
                s->flags = SYM_DECLARED;
                s->value = n.value;
                // The symbol's position is that of the token after its declarator, such as "=",
                // "," or ";".
                const Token& after = next_token();
                unget_token();
                s->line = after.line;
                s->column = int16_t(after.column);
                s->decl_stamp = assignment_stamp;
                // With no storage class stated, a function is external and anything else is
                // automatic.
                if (s->storage == 0) s->storage = uint8_t(is_fn ? STORAGE_EXTERN : STORAGE_AUTO);
                if (s->storage == STORAGE_STATIC) {
                    if (function_state.function && (function_state.function->space & SPACE_INLINE))
                        report_diagnostic(format_message("invalid static %.*s in inline function",
                                                         n.name->text));
                    // A static local is identified by a new label number, which replaces the value
                    // copied from the declarator.
                    s->value = int32_t(new_label_number());
                }
                if (s->storage != STORAGE_TYPEDEF) {
                    // Kept before the default is applied, since afterwards a space that was
                    // written could not be told from one filled in.
                    uint16_t stated = s->space & SPACE_SIZE;
                    apply_default_space(s->space, s->storage, s->type ? unsigned(s->type->kind) : unsigned(TK_INT));
                    if (s->storage == STORAGE_AUTO && stated) {
                        uint16_t local_default = 0;
                        apply_default_space(local_default, STORAGE_AUTO, s->type->kind);
                        // An automatic variable may state just the space it would get anyway. Near
                        // is also accepted where the default carries no size flag.
                        if (stated != (local_default & SPACE_SIZE) &&
                            !(stated == SPACE_NEAR && (local_default & SPACE_SIZE) == 0))
                            report_diagnostic(
                                format_message("invalid space for local %.*s", n.name->text));
                    }
                }
                const Token& at = next_token();
                // A variable placed at an address takes no initialiser, so the two forms exclude
                // each other.
                if (at.code == T_AT) {
                    s->flags |= SYM_LOCAL_ALIAS;
                    parse_address_alias(s, n.space);
                } else {
                    unget_token();
                    ExprNode* init = parse_local_initializer(s);
                    if (init) {
                        // The initialiser is run as an ordinary statement, placed in the order of
                        // the declarations and reported at the start of its declarator.
                        StatementNode* e = new_statement_node(STMT_EXPRESSION);
                        e->line = start_line;
                        e->column = start_column;
                        e->file = current_file_name();
                        e->expr = init;
                        wrap_expression_statement(&e->expr, true, false);
                        set_end(e);
                        awaiting_expansion.push_back(e);
                        if (tail)
                            tail->next_statement = e;
                        else
                            block->body = e;
                        tail = e;
                    } else if (s->storage == STORAGE_EXTERN) {
                        SymbolNode* outer = nullptr;
                        // The declaration refers to an object that may already be known at file
                        // level, so the symbols beyond this scope are searched for it.
                        for (SymbolNode* o = scope_stop; o; o = o->next)
                            if (o->name == s->name && (o->flags & SYM_FILE_LEVEL)) {
                                outer = o;
                                break;
                            }
                        if (outer) {
                            if (!types_equal(outer->type, s->type)) {
                                report_diagnostic(
                                    format_message("redeclared external %.*s", n.name->text));
                            } else if (outer->storage == STORAGE_STATIC) {
                                // With its name emptied this symbol no longer answers to it, so
                                // later uses find the static one at file level.
                                s->name = intern_name("");
                            } else {
                                merge_declared_type(outer, s);
                                merge_space_flags(outer, s);
                            }
                        }
                        if (is_fn && n.type->params && !n.type->params->type)
                            report_diagnostic("useless argument list");
                    }
                    if (is_fn && n.storage == STORAGE_STATIC)
                        report_diagnostic(format_message("static function %.*s undefined",
                                                         n.name->text));
                }
            }
            const Token& sep = next_token();
            if (sep.code == T_COMMA) continue;
            unget_token();
            break;
        }
        const Token& semi = next_token();
        if (semi.code != T_SEMICOLON) {
            report_diagnostic("missing ; in local declaration");
            unget_token();
        }
        // Expansion waits for the whole declaration because it reads tokens of its own and would
        // otherwise come between the declarators.
        for (StatementNode* e : awaiting_expansion) expand_inline_statement(e);
        if (!any && !declared_something) report_diagnostic("incomplete declaration");
    }
}

}  // namespace

// Reads a block after its "{" and closes its scope. A null block means a function body: a node is
// created and the caller's scope limits stay, so symbols installed since that limit join the
// body's locals. A given block opens a new scope inside the current one.
StatementNode* parse_compound_statement(StatementNode* continue_target, StatementNode* break_target,
                                        StatementNode* block) {
    SymbolNode* saved_identifier_stop = scopes.identifier_stop;
    SymbolNode* saved_tag_stop = scopes.tag_stop;
    bool function_body = block == nullptr;
    // Both markers are meant for this call alone. They are copied and cleared at once, before a
    // nested block could pick them up.
    bool leave_brace = declaration_block;
    declaration_block = false;
    bool for_block = for_declaration_block;
    for_declaration_block = false;
    if (block) {
        scopes.identifier_stop = scopes.identifiers;
        scopes.tag_stop = scopes.tags;
    } else {
        block = new_statement_node(STMT_BLOCK);
        if (const Token* t = last_token()) set_start(block, *t);
    }
    block->kind = STMT_BLOCK;
    // Blocks are chained through alt in the order in which they open. In an if statement the same
    // field holds the else branch.
    if (function_state.last_block)
        function_state.last_block->alt = block;
    else
        function_state.first_block = block;
    function_state.last_block = block;
    SymbolNode* scope_stop = scopes.identifier_stop;

    StatementNode* tail = nullptr;
    parse_local_declarations(block, scope_stop, tail);
    if (for_block) {
        // The declarations took the ";" of the first clause.
        StatementNode* loop = new_statement_node(STMT_FOR);
        loop->line = block->line;
        loop->column = block->column;
        loop->file = block->file;
        // The declaration ended with the ";" of the first clause, so the last token read gives the
        // position where the test begins.
        parse_for_rest(loop, *last_token());
        set_end(loop);
        if (tail)
            tail->next_statement = loop;
        else
            block->body = loop;
        tail = loop;
        // A loop without an exit makes its block one too. The statement loop below, which settles
        // this for other blocks, does not run here.
        block->flags |= loop->flags & (STMT_CONTAINS_LABEL | STMT_NO_EXIT);
    }

    // Nonzero while control cannot reach the next statement. It is set after a statement with
    // STMT_NO_EXIT and cleared by a label.
    unsigned unreachable = 0;
    bool previous_reported = false;
    StatementNode* previous = nullptr;
    while (!for_block) {
        const Token& t = next_token();
        if (t.code == T_RBRACE) {
            // The block was opened by a declaration and not by a brace, so this "}" belongs to the
            // block around it.
            if (leave_brace) unget_token();
            break;
        }
        if (t.code == T_END) {
            report_diagnostic("unexpected end of file");
            unget_token();
            break;
        }
        unget_token();
        StatementNode* s = parse_statement(continue_target, break_target, previous);
        if (s->flags & (STMT_CASE_LABELLED | STMT_CONTAINS_LABEL)) block->flags |= STMT_CONTAINS_LABEL;
        if (s->label) {
            unreachable = 0;
        } else if (unreachable) {
            if (s->kind != STMT_EXPRESSION)
                unreachable = unsigned(mark_unreachable(s));
            else
                s->flags |= uint16_t(unreachable);
        }
        bool empty = s->kind == STMT_EXPRESSION && !s->expr;
        // One warning covers a run of unreachable statements: "return; a = 1; b = 2;" warns at "a
        // = 1" alone. An empty statement gives no warning and ends the run.
        if (!empty && (s->flags & STMT_UNREACHABLE) && parser_settings.warning_level != 0) {
            if (!previous_reported) {
                DiagnosticPosition p;
                p.line = s->line;
                p.column = s->column;
                report_diagnostic_at(p, "W4unreachable code");
            }
            previous_reported = true;
        } else {
            previous_reported = false;
        }
        if (s->flags & STMT_NO_EXIT) unreachable = STMT_UNREACHABLE;
        // Assembly texts, for one, come back as a chain of several nodes. The tail must be the
        // last of them or the next statement would cut off the rest.
        StatementNode* last = s;
        while (last->next_statement) last = last->next_statement;
        if (tail)
            tail->next_statement = s;
        else
            block->body = s;
        tail = last;
        previous = s;
    }
    set_end(block);
    // The last statement did not let control through, so the end of the block is not reached and
    // statements after it are unreachable.
    if (unreachable) block->flags |= STMT_NO_EXIT;

    // A body whose end can be reached gets a return of its own, placed at the closing brace.
    if (function_body && !unreachable) {
        StatementNode* r = new_statement_node(STMT_RETURN);
        r->line = r->end_line = block->end_line;
        r->column = r->end_column = block->end_column;
        r->file = current_file_name();
        if (tail)
            tail->next_statement = r;
        else
            block->body = r;
        tail = r;
        TypeNode* result = function_state.result_type;
        bool valued = result && without_enum(result)->kind != TK_VOID;
        if (valued && parser_settings.c99 && !inline_expansion_active() &&
            symbol_name(function_state.function) == "main" && is_integer_kind(without_enum(result)->kind)) {
            // C99: reaching the } that ends main returns 0.
            r->expr = convert_to(make_int_constant(nullptr, 0), result);
        } else if (valued && parser_settings.warning_level != 0) {
            report_diagnostic("W6missing explicit return");
        }
    }
    // The parameter fix-ups run first: no value of the body's end applies.
    clear_known_values();
    if (function_body && !parser_settings.nw) fix_up_parameters(block);

    // The symbols of this scope become the block's locals.
    SymbolNode* head = scopes.identifiers;
    // New symbols go in front, so this scope is the stretch from the head to scope_stop. With c, b
    // and then the stop a, the block gets c and b, and a becomes the head again. The link must be
    // cut, or the locals would run on into the outer scope.
    if (head != scope_stop) {
        SymbolNode* last = head;
        while (last->next != scope_stop) last = last->next;
        last->next = nullptr;
        block->locals = head;
        scopes.identifiers = scope_stop;
    }
    // This reads the limit of the scope being closed, so it has to come before tag_stop is
    // restored. Tags are just dropped from view and not kept in the block.
    scopes.tags = scopes.tag_stop;
    scopes.identifier_stop = saved_identifier_stop;
    scopes.tag_stop = saved_tag_stop;
    return block;
}

// Nodes point into file_names and asm_texts, while case_indexes and function_state point to nodes,
// so these are cleared together. No statement node may be used afterwards.
void reset_statements() {
    statement_nesting = 0;
    statement_nesting_reported = false;
    function_state = FunctionState{};
    case_indexes.clear();
    statement_pool.clear();
    file_names.clear();
    asm_texts.clear();
}
