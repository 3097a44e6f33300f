// The expression parser: primary, postfix and unary expressions, the
// precedence climb over binary operators, conditional and comma
// expressions, casts, sizeof, member selection, subscripts and calls.
// Every operator node goes to the builder of its family as soon as its
// operands are parsed.
#include <cstring>
#include <vector>

#include "tools/parser/const_propagation.h"
#include "tools/parser/conversions.h"
#include "tools/parser/declarations.h"
#include "tools/parser/diagnostics.h"
#include "tools/parser/functions.h"
#include "tools/parser/inline_expansion.h"
#include "tools/parser/initialisers.h"
#include "tools/parser/operators.h"
#include "tools/parser/settings.h"
#include "tools/parser/space_defaults.h"

namespace {

// Counts the sizeof operands being parsed, nested ones included. While it is above zero,
// parse_cast_or_group asks for compound literals with their array type kept, so their full size
// can be measured.
int sizeof_depth = 0;

// Declared ahead because parse_sizeof needs it before its definition. With keep_array set, an
// array result is not turned into a pointer.
ExprNode* build_compound_literal(TypeNode* type, bool keep_array);

// Nesting bound of parentheses, unary operators and right-grouping
// operators, so that bad input cannot exhaust the stack.
constexpr int kMaxNesting = 256;
// Number of Nest objects alive, which is the recursion depth that too_deep compares with
// kMaxNesting.
int nesting = 0;
// Keeps the message to one for each outermost expression. It is cleared together with abandoned
// when a new outermost expression starts.
bool nesting_reported = false;

// Raises the nesting count for the lifetime of a scope, so early returns lower it again too.
// Copying is deleted because a copy would lower the count a second time. A Nest has to be
// constructed before too_deep is called for the level it stands for.
struct Nest {
    Nest() { ++nesting; }
    ~Nest() { --nesting; }
    Nest(const Nest&) = delete;
    Nest& operator=(const Nest&) = delete;
};

// Bound of the operators, operands and arguments of one full expression, so
// that a long chain (a + a + ... or a, b, ...) gives no tree deeper than the
// passes after the parser can walk.
constexpr int kMaxTerms = 4000;
// The two entry functions call each other, so this goes above 1 even for a plain expression. A
// value of 1 marks the outermost call, which is what abandoned_value tests.
int expression_entries = 0;  // parse_expression and parse_assignment_expr calls active
int expression_terms = 0;    // terms of the outermost of them

// Marks one active call of an entry function. Only the outermost one clears the term count, so
// subexpressions in parentheses, subscripts and arguments all draw on the same budget of
// kMaxTerms.
struct ExpressionEntry {
    ExpressionEntry() {
        if (expression_entries++ == 0) expression_terms = 0;
    }
    ~ExpressionEntry() { --expression_entries; }
    ExpressionEntry(const ExpressionEntry&) = delete;
    ExpressionEntry& operator=(const ExpressionEntry&) = delete;
};

// Set once a bound is hit: the rest of the statement is skipped and every
// level returns at once, so that one message is all the input gives.
bool abandoned = false;

// Tests both bounds and, on the first hit, reports and skips the rest of the statement. Later
// calls return true without reading tokens, so the callers can unwind without eating into the next
// statement.
bool too_deep() {
    if (abandoned) return true;
    if (nesting <= kMaxNesting && expression_terms <= kMaxTerms) return false;
    if (!nesting_reported) report_diagnostic("expression too complex");
    nesting_reported = true;
    abandoned = true;
    // The skip also stops at the end of the input, otherwise a file cut off in mid-statement would
    // loop here forever. Nested braces are not matched: the first "}" ends the skip.
    for (;;) {
        uint16_t code = next_token().code;
        if (code == T_SEMICOLON || code == T_RBRACE || code == T_END) break;
    }
    // The token that stopped the skip is given back, so that whoever parses the statement still
    // finds its ";" or "}".
    unget_token();
    return true;
}

// What an outermost expression gives once it was abandoned: the constant 0,
// so that the part built so far makes no further reports.
ExprNode* abandoned_value(ExprNode* value) {
    // Inner levels hand their partial tree upwards unchanged; only the call with an entry count of
    // 1 replaces it. A null value stays null, so "no expression here" can still be told apart from
    // an abandoned one.
    if (!abandoned || expression_entries != 1 || !value) return value;
    return make_int_constant(nullptr, 0);
}

// Counts one more term of the current expression; true when the expression
// is too complex (the rest of the statement has then been skipped).
bool one_more_term() {
    // Counting comes before the test, so 4000 terms pass and the 4001st is refused. After a true
    // result the caller must not expect its closing token, since that may have been skipped.
    ++expression_terms;
    return too_deep();
}

// Reports the text and gives a constant 0 in place of the absent operand, so callers can go on
// building nodes without a null check.
ExprNode* missing(const char* text) {
    report_diagnostic(text);
    return make_int_constant(nullptr, 0);
}

// Gives a bare node without a type. The caller either passes it to a builder or sets the type
// itself.
ExprNode* unary_node(int op, ExprNode* operand) {
    ExprNode* n = new_expr_node(op);
    n->u.left = operand;
    return n;
}

ExprNode* binary_node(int op, ExprNode* left, ExprNode* right) {
    ExprNode* n = new_expr_node(op);
    n->u.left = left;
    n->u.right = right;
    return n;
}

// A type name in parentheses ("(" already read); null when no type starts here.
TypeNode* parse_type_name() {
    // Looks at one token and gives it back at once. On a null return for a token that cannot start
    // a type, the "(" is therefore still the last token read, and parse_sizeof relies on this when
    // it steps back once more.
    const Token& t = next_token();
    uint16_t code = t.code;
    unget_token();
    // A quick filter on the token code. An identifier passes because it may be a typedef name;
    // parse_decl_specifiers then decides, and its refusal also gives null.
    bool may_start = (code >= T_AUTO && code <= T_WHILE) || code == T_AT || code == T_IDENTIFIER;
    if (!may_start) return nullptr;
    SymbolNode record;
    if (!parse_decl_specifiers(record, nullptr)) return nullptr;
    SymbolNode d = copy_declaration(record);
    parse_declarator(d);
    if (d.name) report_diagnostic("name unexpected in abstract type");
    expect_token(T_RPAREN);
    return d.type ? d.type : basic_type(TK_INT);
}

// Turns a name into a leaf and records its use. Enumeration constants become integer constants,
// and a typedef name is reported and replaced by 0. Other names become symbol leaves, with int as
// the type if they have none.
ExprNode* identifier_leaf(const Token& t) {
    SymbolNode* s = find_symbol(t.name, scopes.identifiers, nullptr);
    // An unknown name is entered as int with STORAGE_NONE and without a message here, because a
    // "(" may follow: parse_call then turns it into an external function. The position of this
    // first use is kept in the symbol.
    if (!s) {
        s = install_symbol(scopes.identifiers, t.name, STORAGE_NONE, basic_type(TK_INT));
        s->line = t.line;
        s->column = int16_t(t.column);
    }
    s->flags |= SYM_USED;
    s->use_stamp = assignment_stamp;
    ++s->use_count;
    // Uses inside loops weigh more: at loop depth 2 one use adds 1 + 2 * 2 = 5 to the count,
    // outside loops it adds 1. The sum is cut to 16 bits. Uses in static initialisers always add
    // 1.
    if (!expr_counters.static_initializer)
        s->use_count = uint16_t(s->use_count + 2 * expr_counters.loop_depth);
    if (s->storage == STORAGE_ENUM_CONST) {
        ExprNode* leaf = make_int_constant(nullptr, s->value);
        TypeNode* type = without_enum(s->type);
        // The enumeration's own type is taken only when it is wider than one byte; otherwise the
        // constant keeps the type that make_int_constant gave it.
        if (type && type_size(type) > 1) leaf->type = type;
        return leaf;
    }
    if (s->storage == STORAGE_TYPEDEF) {
        report_diagnostic("invalid typedef usage");
        return make_int_constant(nullptr, 0);
    }
    ExprNode* leaf = make_symbol_leaf(s);
    if (!leaf->type) leaf->type = basic_type(TK_INT);
    // The name is marked as referenced on sight, before it is known whether a call follows.
    // parse_call later replaces that mark by a call mark. A symbol already carrying either mark is
    // not marked again.
    if (!expr_counters.static_initializer &&
        (s->storage == STORAGE_NONE || s->storage == STORAGE_ALIAS ||
         s->storage == STORAGE_EXTERN || s->storage == STORAGE_STATIC) &&
        !(s->flags & (SYM_REFERENCED | SYM_CALLED)))
        mark_symbol(s, SYM_REFERENCED);
    return leaf;
}

// Chooses the type from the token code and widens the two boundary values that do not fit their
// signed type. Under a minus sign they are left alone: 32768 by itself becomes long, while the
// operand of -32768 stays int. For this, parse_unary passes down the operator it is parsing an
// operand for.
ExprNode* constant_leaf(const Token& t, int enclosing) {
    static constexpr TypeKind kKinds[4] = {TK_INT, TK_UINT, TK_LONG, TK_ULONG};
    // The four integer token codes must be consecutive and in the order of kKinds, as the
    // difference is used directly as the index.
    TypeKind kind = kKinds[t.code - T_INT_CONST];
    if (enclosing != EOP_NEGATE) {
        if (kind == TK_INT && t.value == 0x8000) kind = TK_LONG;
        if (kind == TK_LONG && t.value == 0x80000000u) kind = TK_ULONG;
    }
    ExprNode* leaf = make_int_constant(nullptr, int32_t(t.value));
    leaf->type = basic_type(kind);
    truncate_constant(leaf, leaf->type);
    return leaf;
}

// Gives a leaf for a string or a floating constant. A string is typed as an array with room for
// the closing zero, so "abc" has 4 elements and sizeof "abc" is 4.
ExprNode* literal_leaf(const Token& t) {
    ExprNode* leaf = new_expr_node(EOP_LEAF);
    leaf->u.leaf = LEAF_LITERAL;
    leaf->u.literal = t.literal;
    if (t.code == T_STRING) {
        TypeNode* array = new_type_node(TK_ARRAY, plain_char_type());
        array->info = uint32_t(t.literal ? t.literal->length() : 0) + 1;
        leaf->type = array;
    } else {
        leaf->type = basic_type(t.code == T_FLOAT_CONST ? TK_FLOAT : TK_DOUBLE);
    }
    return leaf;
}

// Handles sizeof with a type, a compound literal or an expression. With "@" after the keyword it
// measures the operand as an argument would be passed: arrays decay, and the type is promoted
// unless nw is set. After an error the result is the constant 0.
ExprNode* parse_sizeof() {
    bool argument_form = false;
    if (next_token().code == T_AT)
        argument_form = true;
    else
        unget_token();
    TypeNode* type = nullptr;
    ExprNode* operand = nullptr;
    if (next_token().code == T_LPAREN) {
        type = parse_type_name();
        if (!type) {
            // No type follows the "(", so the "(" itself is given back and parse_unary reads it
            // again. That way sizeof (a).m measures the member and not just the group.
            unget_token();
        } else if (next_token().code == T_LBRACE) {
            unget_token();
            // Only the type of the literal is used. Passing true keeps an array whole, so sizeof
            // (char[]){"ab"} counts the array and not a pointer to it.
            type = build_compound_literal(type, true)->type;
        } else {
            unget_token();
        }
    } else {
        unget_token();
    }
    if (!type) {
        ++sizeof_depth;
        {
            // The operand is never evaluated: its stores are not recorded.
            SuspendKnownValues not_evaluated;
            // Reads a unary expression only, so sizeof a + b is (sizeof a) + b.
            operand = parse_unary(0);
        }
        --sizeof_depth;
        if (!operand) operand = missing("missing expression");
        if (argument_form) decay_if_needed(operand);
        type = operand->type;
    }
    if (argument_form && !parser_settings.nw) type = promoted_type(type, true);
    int32_t size = 0;
    // The full size is checked before type_size is called, so that function's 32-bit result is
    // used only for types it can describe. In both error cases size stays 0.
    if (is_bitfield_kind(type->kind))
        report_diagnostic("invalid sizeof(type)");
    else if (full_type_size(type) >= uint64_t(INT32_MAX))
        // No object has such a size: a number cut to 32 bits would be wrong.
        report_diagnostic("type too large for sizeof: " + size_text(type));
    else
        size = type_size(type);
    // A size of 65535 still gives an unsigned int constant; from 65536 on the constant is unsigned
    // long.
    ExprNode* leaf = make_int_constant(nullptr, size);
    // A far object may pass what size_t holds: its size is not cut to 16 bits.
    leaf->type = basic_type(size > 0xFFFF ? TK_ULONG : TK_UINT);
    return leaf;
}

int compound_literal_count = 0;

// (type){ ... }: a temporary initialised by the list ("{" is next).
ExprNode* build_compound_literal(TypeNode* type, bool keep_array) {
    if (!parser_settings.c99) report_diagnostic("unexpected compound literal");
    if (type->kind == TK_VOID || type->kind == TK_FUNCTION) {
        report_diagnostic("bad compound literal type");
        type = basic_type(TK_INT);
    }
    ExprNode* result = nullptr;
    if (in_function) {
        ExprNode* temporary = get_temporary(type);
        ExprNode* init = parse_local_initializer(temporary->u.symbol);
        // The type is taken again from the symbol after the list was parsed, so the leaf has
        // whatever type the symbol holds by then. Decay has to come before the comma is built,
        // because the comma copies this type.
        temporary->type = without_enum(temporary->u.symbol->type);
        if (!keep_array) decay_if_needed(temporary);
        if (init) {
            result = binary_node(EOP_COMMA, init, temporary);
            result->type = temporary->type;
        } else {
            result = temporary;
        }
    } else {
        // The count makes each name distinct within a unit, and the dots keep it apart from names
        // written in the source, since a C identifier cannot contain one.
        std::string name = ".temp_literal_" + std::to_string(++compound_literal_count) + ".";
        SymbolNode* s = install_symbol(scopes.identifiers, intern_name(name), STORAGE_STATIC, type);
        s->flags |= SYM_DECLARED | SYM_USED;
        s->space = parser_settings.sa ? 0 : uint16_t(SPACE_CONST);
        s->value = int32_t(new_label_number());
        parse_global_initializer(s);
        result = make_symbol_leaf(s);
    }
    if (!keep_array) decay_if_needed(result);
    return result;
}

// Called after "(" was read. A type name means a cast or a compound literal, anything else a
// grouped expression. The operand of a cast takes its postfix operators with it through
// parse_unary, so (T)a.m converts a.m.
ExprNode* parse_cast_or_group() {
    if (TypeNode* type = parse_type_name()) {
        if (next_token().code == T_LBRACE) {
            unget_token();
            // Inside sizeof the literal keeps its array type (operators
            // applied to it still decay it).
            return build_compound_literal(type, sizeof_depth > 0);
        }
        unget_token();
        ExprNode* operand = parse_unary(0);
        if (!operand) operand = missing("missing expression");
        if (!(type->kind == TK_POINTER && (type->info & SPACE_SIZE) == SPACE_FAR))
            replace_known_value(operand);
        ExprNode* cast = unary_node(EOP_CONVERT, operand);
        cast->type = type;
        return fold_conversion(cast);
    }
    ExprNode* inner = parse_expression(false);
    // After an abandoned expression the ")" may already have been skipped, so expecting it here
    // would give a second message.
    if (abandoned) return inner ? inner : make_int_constant(nullptr, 0);
    if (!inner) inner = missing("invalid expression");
    expect_token(T_RPAREN);
    return inner;
}

// Gives the address from which "." reads its member, rewriting the tree in place. The address is
// pushed into both branches of a conditional and to the right side of a comma: (c ? a : b).m reads
// from c ? &a : &b. The changed nodes are marked as no lvalue.
ExprNode* member_base_address(ExprNode* node) {
    if (node->op == EOP_CONDITIONAL) {
        node->u.middle = member_base_address(node->u.middle);
        node->u.right = member_base_address(node->u.right);
        node->type = node->u.middle->type;
        node->flags |= EXPR_NOT_LVALUE;
        return node;
    }
    if (node->op == EOP_COMMA) {
        node->u.right = member_base_address(node->u.right);
        node->type = node->u.right->type;
        node->flags |= EXPR_NOT_LVALUE;
        return node;
    }
    // The value of a structure's assignment is its target as stored: the
    // member is read from there after the store, (a = b).m as (a = b, a).m.
    // A target with effects of its own (*p++ = b) is reached through a
    // temporary that takes its address once.
    if (node->op == EOP_ASSIGN && node->type && (node->type->kind == TK_STRUCT || node->type->kind == TK_UNION) &&
        node->u.left && in_function) {
        ExprNode* target = node->u.left;
        // The target appears twice in the result, once in the store and once in the address, so it
        // may be copied only when evaluating it again has no effects.
        if (free_of_effects(target)) {
            ExprNode* sequence = make_sequence(node, member_base_address(copy_expr_tree(target)));
            sequence->flags |= EXPR_NOT_LVALUE;
            return sequence;
        }
        // For (*p++ = b).m the address p++ goes into a temporary first, and the assignment then
        // stores through that temporary. The recursive call finds a target that can be copied.
        ExprNode* address = member_base_address(target);
        ExprNode* pointer = get_temporary(address->type);
        ExprNode* first = make_store(pointer, address, address->type);
        node->u.left = build_unary(unary_node(EOP_INDIRECT, copy_expr_node(pointer)));
        return member_base_address(make_sequence(first, node));
    }
    // The flag is read first and set again on the result, as build_unary may return a different
    // node. The mode flag is up for this one call only, so that an "&" written in the source is
    // not treated as a member access.
    bool overlaid = node->flags & EXPR_OVERLAID_MEMBER;
    member_access_mode = true;
    ExprNode* address = build_unary(unary_node(EOP_ADDRESS, node));
    member_access_mode = false;
    if (overlaid) address->flags |= EXPR_OVERLAID_MEMBER;
    return address;
}

// Handles the part after "." or "->" for a structure address: it adds the member's offset, types
// the sum as a pointer to the member and dereferences it. On a bad structure or an unknown member
// it reports and goes on with an int at offset 0.
ExprNode* parse_member(ExprNode* pointer, bool not_lvalue) {
    decay_if_needed(pointer);
    const Token& t = next_token();
    if (t.code != T_IDENTIFIER) {
        unget_token();
        report_diagnostic("missing member name");
        return pointer;
    }
    const InternedName* name = t.name;
    TypeNode* structure = pointer->type->kind == TK_POINTER ? without_enum(pointer->type->base) : nullptr;
    SymbolNode* member = nullptr;
    if (!structure || (structure->kind != TK_STRUCT && structure->kind != TK_UNION)) {
        report_diagnostic("bad struct/union operand");
    } else if (!structure->members) {
        report_diagnostic("undefined struct/union");
    } else {
        for (SymbolNode* m = structure->members; m; m = m->next)
            if (m->name == name) {
                member = m;
                break;
            }
        if (!member) report_diagnostic(format_message("%.*s not a member", name->text));
    }
    bool in_union = structure && structure->kind == TK_UNION;
    // The pointer's own space bits are merged with those of the member. SPACE_SIZE is removed from
    // the member's bits below, so the size part comes from the pointer through which the member is
    // reached.
    uint16_t space = pointer->type->kind == TK_POINTER ? uint16_t(pointer->type->info) : 0;
    if (member && member->value != 0) {
        // Nested members fold into one addition: with a at offset 4 and b at offset 2 inside it,
        // p->a.b adds 4 first and then raises that same constant to 6.
        if (pointer->op == EOP_ADD && is_int_constant(pointer->u.right)) {
            pointer->u.right->u.value += member->value;
        } else if (is_int_or_pointer_constant(pointer) && pointer->type->kind == TK_POINTER) {
            // A member of a structure at a constant address is at a constant
            // address too, so &((T *)0)->m is a constant expression.
            pointer = copy_expr_node(pointer);
            pointer->u.value = int32_t(uint32_t(pointer->u.value) + uint32_t(member->value));
        } else {
            // The offset is already in bytes. The addition is therefore put together by hand, with
            // a pointer to char as its type, and not passed to build_binary.
            ExprNode* offset = make_int_constant(nullptr, member->value);
            ExprNode* sum = binary_node(EOP_ADD, pointer, offset);
            sum->type = pointer_to(plain_char_type(), uint16_t(space | (member->space & 0xCFFF)));
            if (in_union || (pointer->flags & EXPR_UNION_MEMBER)) sum->flags |= EXPR_UNION_MEMBER;
            if (pointer->flags & EXPR_OVERLAID_MEMBER) sum->flags |= EXPR_OVERLAID_MEMBER;
            pointer = sum;
        }
    } else if (member && in_union) {
        pointer->flags |= EXPR_UNION_MEMBER;
    }
    TypeNode* member_type = member ? member->type : basic_type(TK_INT);
    uint16_t member_space = member ? uint16_t(member->space & ~SPACE_SIZE) : 0;
    pointer->type = pointer_to(member_type, uint16_t(space | member_space));
    // Both flags are saved before the dereference and set on its result, since build_unary may
    // return another node. The union flag also carries on from an enclosing member access.
    bool union_flag = pointer->flags & EXPR_UNION_MEMBER;
    bool overlaid = (pointer->flags & EXPR_OVERLAID_MEMBER) ||
                    (member && (member->flags & SYM_OVERLAID));
    ExprNode* result = build_unary(unary_node(EOP_INDIRECT, pointer));
    if (union_flag) result->flags |= EXPR_UNION_MEMBER;
    if (overlaid) result->flags |= EXPR_OVERLAID_MEMBER;
    if (result->type) result->type = without_enum(result->type);
    if (not_lvalue) result->flags |= EXPR_NOT_LVALUE;
    return result;
}

// Walks down the left side of additions and conversions to the symbol an address is based on. For
// f(buf + 2) with a local array buf, buf is marked untracked, because the callee can store into it
// through the pointer.
void mark_array_argument(ExprNode* argument) {
    while (argument && (argument->op == EOP_ADD || argument->op == EOP_CONVERT))
        argument = argument->u.left;
    if (argument && argument->op == EOP_LEAF && (argument->u.leaf & LEAF_SYMBOL) &&
        !(argument->u.leaf & LEAF_MEMORY) && argument->u.symbol->storage == STORAGE_AUTO)
        argument->u.symbol->flags |= SYM_UNTRACKED;
}

namespace {

// Searches the whole tree for a call. Leaves are tested first, as their union holds leaf data and
// not child pointers.
bool makes_call(const ExprNode* e) {
    if (!e || e->op == EOP_LEAF) return false;
    if (e->op == EOP_CALL) return true;
    return makes_call(e->u.left) || makes_call(e->u.middle) || makes_call(e->u.right);
}

}  // namespace

// Parses the arguments after "(", checks them against the prototype and builds the call node. The
// result is the call itself, or a sequence that computes some arguments first.
ExprNode* parse_call(ExprNode* function) {
    replace_known_value(function);
    ExprNode* call = new_expr_node(EOP_CALL);
    call->u.left = function;
    ++expr_counters.call_count;
    TypeNode* ftype = function->type;
    SymbolNode* named = (function->op == EOP_LEAF && (function->u.leaf & LEAF_SYMBOL)) ? function->u.symbol : nullptr;
    bool is_asm = named && symbol_name(named) == "_asm";
    bool is_inline = false;
    if (named && !(named->flags & SYM_DECLARED) && ftype->kind != TK_FUNCTION) {
        // An undeclared name called: an external function returning int.
        TypeNode* implicit = new_type_node(TK_FUNCTION | TYPE_PERMANENT, basic_type(TK_INT));
        named->type = implicit;
        named->storage = STORAGE_EXTERN;
        named->space = SPACE_FUNCTION;
        apply_default_space(named->space, STORAGE_EXTERN, TK_FUNCTION);
        named->flags |= 0x1000 | SYM_DECLARED | SYM_USED;
        if (!expr_counters.static_initializer) mark_symbol(named, SYM_CALLED);
        // The leaf and ftype must get the new type as well; otherwise the test below would still
        // see int and report an invalid function type.
        function->type = ftype = implicit;
    }
    TypeNode* result_type = basic_type(TK_INT);
    TypeNode* fn = nullptr;
    if (ftype->kind == TK_FUNCTION) {
        fn = ftype;
        // A call turns the name's reference mark into a call mark.
        if (named && (named->flags & SYM_REFERENCED))
            mark_symbol(named, SYM_CALLED), named->flags &= ~uint32_t(SYM_REFERENCED);
        if (named && (named->space & SPACE_INLINE)) {
            // A call that is expanded in place is no call of the caller; one
            // of an inline function without a body yet stays a call.
            is_inline = true;
            // The call was counted on entry, so that count is taken back for a recursive inline
            // call and moved to the inline count when a body is recorded.
            if (named->flags & SYM_INLINE_ACTIVE) {
                report_diagnostic("invalid recursive inline function");
                --expr_counters.call_count;
            } else if (inline_body_recorded(named)) {
                ++expr_counters.inline_call_count;
                --expr_counters.call_count;
            }
        }
        decay(function);
    } else if (ftype->kind == TK_POINTER && ftype->base && ftype->base->kind == TK_FUNCTION) {
        fn = ftype->base;
    } else {
        report_diagnostic("invalid function type");
    }
    if (fn) {
        result_type = without_enum(fn->base ? fn->base : basic_type(TK_INT));
        if ((result_type->kind == TK_STRUCT || result_type->kind == TK_UNION) && !result_type->members)
            report_diagnostic("incomplete struct/union type");
    }
    call->type = result_type;
    structure_copy_fits(call, result_type);  // the caller keeps the result on its stack
    // A first parameter without a type counts as no prototype: the arguments are then parsed but
    // neither checked nor converted.
    SymbolNode* parameter = fn ? fn->params : nullptr;
    if (parameter && !parameter->type) parameter = nullptr;
    bool prototype = parameter != nullptr;
    if (!prototype && fn && !is_asm && !is_inline && (parser_settings.p || extra_warnings_enabled()))
        report_diagnostic(parser_settings.p ? "missing prototype" : "W2missing prototype");

    std::vector<ExprNode*> arguments;
    bool variable_part_reported = false;
    if (next_token().code != T_RPAREN) {
        unget_token();
        for (;;) {
            // An argument counts twice: the chain of argument links nests
            // deeper in the passes after the parser than an operator does.
            ++expression_terms;
            if (one_more_term()) break;
            ExprNode* argument = parse_assignment_expr();
            if (!argument) argument = missing("missing argument");
            replace_known_value(argument);
            decay_if_needed(argument);
            structure_value_fits(argument);
            if (argument->type->kind == TK_POINTER) mark_array_argument(argument);
            if (prototype) {
                // When the list has run out, further arguments belong to the variable part and are
                // passed without conversion. A void entry in the list instead accepts none;
                // clearing prototype then keeps the message from being repeated.
                if (!parameter) {
                    if (!variable_part_reported && named && (named->space & SPACE_NOSTACK))
                        report_diagnostic("W3variable arguments in nostack mode");
                    variable_part_reported = true;
                } else if (parameter->type->kind == TK_VOID) {
                    report_diagnostic("too many arguments");
                    parameter = nullptr;
                    prototype = false;
                } else {
                    TypeNode* ptype = parameter->type;
                    // A constant 0 is a null pointer for any pointer parameter, so it is converted
                    // before the compatibility test, which could refuse an int there.
                    if (ptype->kind == TK_POINTER && is_int_constant(argument) && argument->u.value == 0) {
                        argument = convert_to(argument, ptype);
                    } else if (!types_compatible(ptype, argument->type)) {
                        report_diagnostic("incompatible argument type");
                    } else if (parser_settings.nw || argument->type->kind > 49 || ptype->kind > 49) {
                        if (extra_warnings_enabled()) check_value_range(EOP_ASSIGN, ptype, argument);
                        argument = convert_to(argument, ptype);
                    }
                    parameter = parameter->next;
                }
            }
            arguments.push_back(argument);
            if (next_token().code != T_COMMA) {
                unget_token();
                break;
            }
        }
        if (!abandoned) expect_token(T_RPAREN);
    }
    // Stopping at a void entry is fine, as with f(void) called without arguments. Any other
    // parameter left over means the call was too short.
    if (prototype && parameter && parameter->type && parameter->type->kind != TK_VOID)
        report_diagnostic("missing argument");
    // A @nostack function finds its arguments in its static frame, where the
    // caller stores them one after the other. A call made to compute one of
    // them may come back to the same function (directly or through another
    // one) and store into that frame: every argument that makes a call is
    // computed into a temporary first, before any argument is stored.
    ExprNode* before = nullptr;
    // A single argument needs no temporary, as no other one is stored before it. The stores are
    // chained from left to right, so the calls keep their order.
    if (in_function && named && (named->space & SPACE_NOSTACK) && arguments.size() > 1) {
        for (ExprNode*& argument : arguments) {
            if (!makes_call(argument)) continue;
            ExprNode* temporary = get_temporary(argument->type);
            ExprNode* store = make_store(temporary, argument, argument->type);
            before = before ? make_sequence(before, store) : store;
            argument = copy_expr_node(temporary);
        }
    }
    // Links are built from the back and nest to the right: f(a, b, c) gives (a, (b, c)). A single
    // argument hangs on the call directly without a link, and a call without arguments leaves the
    // right side unset.
    if (!arguments.empty()) {
        ExprNode* list = arguments.back();
        for (size_t i = arguments.size() - 1; i-- > 0;) {
            ExprNode* link = binary_node(EOP_ARGUMENT, arguments[i], list);
            link->type = basic_type(TK_INT);
            list = link;
        }
        call->u.right = list;
    }
    // The callee may change any object the list knows.
    clear_known_values();
    if (before) {
        ExprNode* sequence = make_sequence(before, call);
        sequence->flags |= EXPR_NOT_LVALUE;
        return sequence;
    }
    return call;
}

// Applies postfix operators from left to right, each taking the node built so far as its operand,
// so a.b[1]++ selects, subscripts and then increments. The first token that is no postfix operator
// is given back.
ExprNode* parse_postfix(ExprNode* node) {
    for (;;) {
        if (abandoned) return node;
        const Token& t = next_token();
        bool postfix = t.code == T_DOT || t.code == T_ARROW || t.code == T_LPAREN || t.code == T_LBRACKET ||
                       t.code == T_INC || t.code == T_DEC;
        if (postfix && one_more_term()) return node;
        switch (t.code) {
        case T_DOT: {
            // Has to be worked out before member_base_address, which may replace or rewrite the
            // node. A member of a call result or of an assignment cannot be assigned to.
            bool not_lvalue = node->op == EOP_CALL || node->op == EOP_ASSIGN || (node->flags & EXPR_NOT_LVALUE);
            node = parse_member(member_base_address(node), not_lvalue);
            ++expr_counters.operator_count;
            break;
        }
        case T_ARROW:
            node = parse_member(node, false);
            ++expr_counters.operator_count;
            break;
        case T_LPAREN:
            node = parse_call(node);
            ++expr_counters.operator_count;
            break;
        case T_LBRACKET: {
            ExprNode* index = parse_expression(false);
            if (!index) index = missing("missing array subscript");
            if (!abandoned) expect_token(T_RBRACKET);
            // a[i] is built as *(a + i), which is why it counts as two operators.
            ExprNode* sum = build_binary(binary_node(EOP_ADD, node, index));
            node = build_unary(unary_node(EOP_INDIRECT, sum));
            expr_counters.operator_count += 2;
            break;
        }
        case T_INC:
        case T_DEC: {
            ExprNode* n = binary_node(t.code == T_INC ? EOP_POST_INC : EOP_POST_DEC, node,
                                      make_int_constant(nullptr, 1));
            node = build_assignment(n);
            ++expr_counters.operator_count;
            break;
        }
        default:
            unget_token();
            return node;
        }
    }
}

// Reads a binary operator or "?" (whose middle operand is parsed at once).
ExprNode* read_binary_operator() {
    if (abandoned) return nullptr;
    const Token& t = next_token();
    uint16_t code = t.code;
    if (code == T_QUESTION) {
        // Both depths stay raised after this function returns; parse_binary_rhs lowers them once
        // the third operand is parsed. The guarded depth goes up only after the middle operand.
        ++expr_counters.conditional_depth;
        ExprNode* node = new_expr_node(EOP_CONDITIONAL);
        Nest nest;  // the middle operand holds whole expressions
        ExprNode* middle = too_deep() ? nullptr : parse_expression(false);
        if (abandoned) {
            --expr_counters.conditional_depth;
            return nullptr;
        }
        if (!middle) middle = missing("missing ? test expression");
        node->u.middle = middle;
        ++expr_counters.guarded_depth;
        expect_token(T_COLON);
        return node;
    }
    // The code of a binary operator token is also the operator of its node, so no table is needed.
    // Any other token is given back, and null ends the climb.
    if (code < 0x80 && (code & 0x40)) return new_expr_node(code);
    unget_token();
    return nullptr;
}

// Decides whether op may take the operand to the right of context. Context 0 accepts any operator.
// At equal strength only right-grouping operators continue: in a - b - c the second minus is
// refused and (a - b) is built first, while a ? b : c ? d : e goes on into the second conditional.
bool binds_tighter(int context, int op) {
    if (context == 0) return true;
    int c = binary_strength(context), o = binary_strength(op);
    if (o > c) return true;
    return o == c && (context == EOP_CONDITIONAL || (context & 0x1F) >= 17);
}

// Precedence climb with one operator of lookahead in pending. For a + b * c it reads b, sees that
// "*" binds tighter than "+", lets a recursive call build b * c and then adds a. On return,
// pending holds the operator this level did not take, or null.
ExprNode* parse_binary_rhs(int context, ExprNode* left, ExprNode*& pending) {
    Nest nest;
    if (too_deep()) {
        pending = nullptr;
        return left;
    }
    while (pending && binds_tighter(context, pending->op)) {
        if (one_more_term()) {
            pending = nullptr;
            return left;
        }
        ExprNode* p = pending;
        bool logical = p->op == EOP_ANDAND || p->op == EOP_OROR;
        // The right side of && and || may not be evaluated, so the guarded depth stays raised
        // while it is parsed and until the node is built.
        if (logical) ++expr_counters.guarded_depth;
        ExprNode* right = parse_unary(0);
        if (!right) {
            report_diagnostic("missing expression");
            if (logical) --expr_counters.guarded_depth;
            if (p->op == EOP_CONDITIONAL) {
                --expr_counters.conditional_depth;
                --expr_counters.guarded_depth;
            }
            pending = nullptr;
            return left;
        }
        ExprNode* next = read_binary_operator();
        // The recursive call takes next by reference and leaves in it the first operator it
        // refused, which becomes pending for this level.
        if (next && binds_tighter(p->op, next->op)) right = parse_binary_rhs(p->op, right, next);
        p->u.left = left;
        p->u.right = right;
        if (p->op == EOP_CONDITIONAL) {
            --expr_counters.conditional_depth;
            --expr_counters.guarded_depth;
        }
        left = build_binary(p);
        ++expr_counters.operator_count;
        if (logical) --expr_counters.guarded_depth;
        pending = next;
    }
    return left;
}

// Rewrites i++ and i-- as i += 1 and i -= 1 where nobody reads the old value. Left sides of commas
// are always treated so, the last operand only when discard is set: in "i++, j++" read with
// discard false only i++ changes. Changing the operator is enough, as the constant 1 is already
// the right operand.
void drop_unused_value(ExprNode* node, bool discard) {
    ExprNode* n = node;
    while (n && n->op == EOP_COMMA) {
        drop_unused_value(n->u.left, true);
        n = n->u.right;
    }
    if (!discard || !n) return;
    if (n->op == EOP_POST_INC) n->op = EOP_ADD_ASSIGN;
    else if (n->op == EOP_POST_DEC) n->op = EOP_SUB_ASSIGN;
    else if (n->op == EOP_CONVERT) drop_unused_value(n->u.left, true);
}

}  // namespace

// Parses prefix operators recursively and hands primaries to parse_postfix, so postfix operators
// bind tighter. Null means that no expression starts here and the token was given back; the caller
// decides whether that is an error.
ExprNode* parse_unary(int enclosing) {
    Nest nest;
    // Returns a constant and not null, since null would make the caller add a message about a
    // missing expression.
    if (too_deep()) return make_int_constant(nullptr, 0);
    const Token& t = next_token();
    uint16_t code = t.code;
    switch (code) {
    case T_IDENTIFIER: return parse_postfix(identifier_leaf(t));
    case T_INT_CONST:
    case T_UINT_CONST:
    case T_LONG_CONST:
    case T_ULONG_CONST: return parse_postfix(constant_leaf(t, enclosing));
    case T_STRING:
    case T_FLOAT_CONST:
    case T_DOUBLE_CONST: return parse_postfix(literal_leaf(t));
    case T_LPAREN: return parse_postfix(parse_cast_or_group());
    case T_INC:
    case T_DEC: {
        ExprNode* operand = parse_unary(0);
        if (!operand) operand = missing("missing expression");
        // ++x is built as x += 1, with no node kind of its own.
        ExprNode* n = binary_node(code == T_INC ? EOP_ADD_ASSIGN : EOP_SUB_ASSIGN, operand,
                                  make_int_constant(nullptr, 1));
        ++expr_counters.operator_count;
        return build_assignment(n);
    }
    case T_NOT:
    case T_TILDE:
    case T_MINUS:
    case T_STAR:
    case T_AMP: {
        // Tokens such as "-" and "*" carry the code of the binary operator. Clearing bit 0x40
        // gives the unary one, which is also passed down so that constant_leaf can see a minus
        // sign.
        int op = code & ~0x40;
        ExprNode* operand = parse_unary(op);
        if (!operand) operand = missing("missing expression");
        ++expr_counters.operator_count;
        return build_unary(unary_node(op, operand));
    }
    case T_PLUS: {
        ExprNode* operand = parse_unary(0);
        if (!operand) return missing("missing expression");
        unsigned kind = operand->type->kind;
        if (kind > 92 || kind == TK_POINTER) {
            report_diagnostic("invalid arithmetic operand");
            return operand;
        }
        // Unary plus leaves no node behind, so the promotion is done here: small kinds and
        // bit-fields become int, an unsigned short becomes unsigned int. The flag below keeps +x
        // from being assigned to.
        if (kind < TK_INT || kind == TK_BITFIELD_INT)
            operand = convert_to(operand, basic_type(kind == TK_USHORT ? TK_UINT : TK_INT));
        if (!is_int_constant(operand)) operand->flags |= EXPR_NOT_LVALUE;
        return operand;
    }
    case T_SIZEOF: return parse_sizeof();
    default: unget_token(); return nullptr;
    }
}

// Parses one expression without a top-level comma, starting the climb at context 0 so that it
// takes operators of any strength. Null means that nothing was found.
ExprNode* parse_assignment_expr() {
    // The error state is cleared only when no expression is active. A nested call that cleared it
    // would resume parsing in the middle of a skipped statement.
    if (nesting == 0 && expression_entries == 0) nesting_reported = abandoned = false;
    ExpressionEntry entry;
    ExprNode* left = parse_unary(0);
    if (!left) return nullptr;
    ExprNode* pending = read_binary_operator();
    ExprNode* value = pending ? parse_binary_rhs(0, left, pending) : left;
    return abandoned_value(value);
}

// Parses a whole expression with its commas, which group to the left. Set discard when the value
// of the last operand is not needed.
ExprNode* parse_expression(bool discard) {
    if (nesting == 0 && expression_entries == 0) nesting_reported = abandoned = false;
    ExpressionEntry entry;
    ExprNode* node = parse_assignment_expr();
    if (!node) return nullptr;
    // A comma kept below has a left side with effects, so the comma has them
    // too: the chain is not searched again for each new operand.
    bool kept = false;
    while (!abandoned && next_token().code == T_COMMA) {
        if (one_more_term()) break;
        ExprNode* right = parse_assignment_expr();
        if (!right) {
            report_diagnostic("missing expression");
            break;
        }
        decay_if_needed(right);
        // A left operand without effects is dropped: "1, x" becomes x, marked as no lvalue because
        // a comma result cannot be assigned to. With f() on the left the comma node is kept.
        if (!kept && (is_int_constant(node) || is_real_constant(node) || free_of_effects(node))) {
            right->flags |= EXPR_NOT_LVALUE;
            node = right;
        } else {
            kept = true;
            ExprNode* comma = binary_node(EOP_COMMA, node, right);
            comma->type = right->type;
            node = comma;
        }
    }
    // The loop has read one token that is no comma. After an abandoned expression the token was
    // already given back by too_deep, and a second step back would go too far.
    if (!abandoned) unget_token();
    drop_unused_value(node, discard);
    return abandoned_value(node);
}

// Brings all parser state back to its starting values, including counters that an abandoned
// expression may have left raised. It must not run while an expression is being parsed, as the
// destructors of Nest and ExpressionEntry would then take the counts below zero.
void reset_expressions() {
    reset_known_values();
    expr_counters = ExprCounters{};
    sizeof_depth = 0;
    nesting = 0;
    expression_entries = 0;
    expression_terms = 0;
    nesting_reported = false;
    abandoned = false;
    compound_literal_count = 0;
    member_access_mode = false;
    assignment_stamp = 0;
}
