// The tree layer of the intermediate file writer: type descriptors and
// names of the parser's records, expression trees with their special call,
// asm and in-place forms, conditions lowered to branches, data addresses,
// declarations and the literal pool.
#include "tools/parser/ir_writer_tree.h"

#include <cstring>

#include "tools/parser/diagnostics.h"
#include "tools/parser/inline_expansion.h"
#include "tools/parser/ir_format.h"
#include "tools/parser/operators.h"
#include "tools/parser/settings.h"
#include "tools/parser/statements.h"

namespace {

// Writes expression trees and the records built around them: statements, branches, addresses,
// declarations and literals. A tree goes out in prefix order, each node as a code byte and a type
// followed by its operands, so a record cannot be interrupted by another one. Statements buried in
// wrapper nodes are therefore written first by write_inner_statements, and write_tree then puts
// out just the value. Leaves give literals their labels on first use, and write_literals later
// writes the labelled ones, so it has to run after the code that refers to them. The function
// number here must advance after each function to keep local alias names apart.
uint32_t function_number = 2;  // a 16-bit label where a local alias names it


// Despite its name it reports and returns, so callers need their own way on: write_type falls back
// to a type code and write_tree leaves the node out. The format must take exactly one unsigned
// value; text beyond the buffer is cut.
void panic(const char* format, unsigned value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    report_diagnostic(text);
}

// Tells whether the symbol is addressed by its name. For the others the value field holds the
// position, which the callers add to the offset.
bool is_file_level_named(const SymbolNode* s) {
    return s->storage == STORAGE_NONE || s->storage == STORAGE_STATIC ||
           s->storage == STORAGE_EXTERN ||
           (s->storage == STORAGE_ALIAS && (s->space & SPACE_SIZE) != SPACE_FAR);
}

// The name part and base of a symbol leaf or address.
void write_symbol_reference(const SymbolNode* s, int32_t offset) {
    // An alias is written as the symbol it stands for, displaced by its own value: value 4 and
    // offset 2 give that name plus 6.
    if (s->storage == STORAGE_ALIAS && s->alias_address && s->alias_address->u.symbol) {
        write_name(s->alias_address->u.symbol);
        put_u32(uint32_t(s->value) + uint32_t(offset));
        return;
    }
    if (is_file_level_named(s)) {
        write_name(s);
        // The value is not added here: for a static it is the label number that write_name puts
        // into the name record, not a position.
        put_u32(uint32_t(offset));
        return;
    }
    write_empty_name();
    // Added as unsigned so that negative positions wrap in a defined way: value -4 with offset 2
    // is written as 0xFFFFFFFE, which is -2.
    put_u32(uint32_t(s->value) + uint32_t(offset));
}

// For a register the class is derived from the space field, which is why write_leaf_node writes no
// space word for it. Symbols reached by name fall to the plain class.
uint8_t leaf_class_of(const SymbolNode* s) {
    switch (s->storage) {
    case STORAGE_AUTO:
    case STORAGE_SHARED: return ir::kLeafLocal;
    case STORAGE_PARAM:
    case STORAGE_REGISTER_PARAM: return ir::kLeafArgument;
    case STORAGE_REGISTER: return ir::register_leaf_class(s->space);
    default: return ir::kLeafPlain;
    }
}

// The space word of string and real literals.
uint16_t literal_space() { return parser_settings.sa ? 0 : uint16_t(SPACE_CONST); }

// The label doubles as the mark of use: write_literals skips entries whose label is still 0, so a
// literal nobody referred to takes no room.
uint16_t string_label(LiteralPoolEntry* literal) {
    if (literal->label == 0) literal->label = new_label();
    return literal->label;
}

void write_leaf_node(ExprNode* node) {
    // Nonzero when the leaf stands for the contents at the address, 0 when it stands for the
    // address or number itself.
    uint8_t memory = node->u.leaf & LEAF_MEMORY;
    if (node->u.leaf & LEAF_SYMBOL) {
        SymbolNode* s = node->u.symbol;
        if ((s->flags & SYM_UNROLL_CONSTANT) && s->const_value && memory) {
            // A read of the loop variable in a copy of an unrolled body: the
            // bytes the leaf reads of the constant, in the leaf's own type.
            int32_t whole = type_size(s->type);
            int32_t part = type_size(node->type);
            // Bytes are counted from the high end. For a 2-byte variable holding 300 (0x012C), a
            // 1-byte read at offset 0 gives a shift of 8 and the value 1; at offset 1 the shift is
            // 0. A shift outside 1 to 31 leaves the value as it is.
            int32_t shift = 8 * (whole - node->u.value - part);
            int64_t value = s->const_value->u.value;
            if (shift > 0 && shift < 32) value >>= shift;
            write_tree(make_constant(node->type, int32_t(value)), false);
            return;
        }
        // A register has no address, so both its space word and its in-memory byte are written as
        // 0.
        bool reg = s->storage == STORAGE_REGISTER;
        put_byte(ir::TREE_LEAF);
        write_type(node->type, reg ? 0 : s->space);
        write_symbol_reference(s, node->u.value);
        put_byte(leaf_class_of(s));
        put_byte(reg ? 0 : memory);
        return;
    }
    if ((node->u.leaf & LEAF_LITERAL) && node->type && is_floating_kind(node->type->kind)) {
        LiteralPoolEntry* literal = node->u.literal;
        if (literal->label == 0) {
            literal->label = new_label();
            // Takes three more numbers so that the four forms of a real each have a label, at
            // label + 2 * form. This relies on new_label handing out numbers two apart.
            for (int i = 0; i < 3; ++i) new_label();
        }
        bool single = node->type->kind == TK_FLOAT;
        // Notes which form is needed, so write_literals writes just those. Bit 0x04 is form 2,
        // found at label + 4, and bit 0x08 is form 3, at label + 6; the three places must change
        // together.
        literal->variant_bits |= single ? 0x04 : 0x08;
        put_byte(ir::TREE_LEAF);
        write_type(node->type, literal_space());
        write_name_record({}, uint16_t(literal->label + (single ? 4 : 6)), 0);
        put_u32(0);
        put_byte(0);
        put_byte(1);
        return;
    }
    if (node->u.leaf & LEAF_LITERAL) {
        put_byte(ir::TREE_LEAF);
        write_type(node->type, literal_space());
        write_name_record({}, string_label(node->u.literal), 0);
        // The node's value is an offset into the string, so a pointer to its third character keeps
        // the string's label and writes 2.
        put_u32(uint32_t(node->u.value));
        put_byte(0);
        put_byte(memory);
        return;
    }
    put_byte(ir::TREE_LEAF);
    // A memory access at a fixed address from 0 to 255 is marked as lying in the tiny space:
    // address 128 is, address 256 is not. A plain number has no memory bit and gets no space,
    // whatever its value.
    bool direct = memory && node->u.value >= 0 && node->u.value <= 255;
    write_type(node->type, direct ? uint16_t(SPACE_TINY) : 0);
    write_empty_name();
    put_u32(uint32_t(node->u.value));
    put_byte(0);
    put_byte(memory);
}

// The indirection is built over a copy of the function node, so the call's own operand is not
// handed to build_unary.
void write_call_target(ExprNode* function) {
    ExprNode* indirect = new_expr_node(EOP_INDIRECT);
    indirect->u.left = copy_expr_node(function);
    indirect->type = function->type;
    write_tree(build_unary(indirect), false);
}

// The _asm call forms; true when the call was one (written or reported).
bool write_asm_call(ExprNode* call) {
    ExprNode* f = call->u.left;
    while (f && f->op == EOP_CONVERT) f = f->u.left;
    if (!f || f->op != EOP_LEAF || !(f->u.leaf & LEAF_SYMBOL) || symbol_name(f->u.symbol) != "_asm")
        return false;
    // The name is a built-in form here and not a function to link to, so this use must not count
    // as a reference.
    f->u.symbol->flags &= ~uint32_t(SYM_USED);
    ExprNode* first = call->u.right;
    ExprNode* rest = nullptr;
    // Several arguments hang on a chain, with the first at the left of an argument node and the
    // others at its right. A single argument is the right operand itself.
    if (first && first->op == EOP_ARGUMENT) {
        rest = first->u.right;
        first = first->u.left;
    }
    if (!first) {
        report_diagnostic("missing _asm() argument");
        return true;
    }
    // Casts between pointer types do not matter to the text, so they are peeled off to reach the
    // string literal.
    while (first->op == EOP_CONVERT && first->type && first->type->kind == TK_POINTER)
        first = first->u.left;
    if (first->op != EOP_LEAF || !(first->u.leaf & LEAF_LITERAL) || !first->type ||
        (first->type->kind != TK_POINTER && first->type->kind != TK_ARRAY)) {
        report_diagnostic("bad _asm() argument type");
        return true;
    }
    std::string text = first->u.literal ? first->u.literal->bytes : std::string();
    // A literal leaf may point into its string: "nop" with value 1 contributes "op".
    if (first->u.value > 0 && size_t(first->u.value) <= text.size()) text.erase(0, size_t(first->u.value));
    // The length byte counts the closing zero as well, so 254 characters give 255, the largest
    // count it can hold.
    if (text.size() > 254) {
        report_diagnostic("_asm string too long");
        text.resize(254);
    }
    put_byte(rest ? ir::TREE_ASM_CALL_ARGS : ir::TREE_ASM_CALL);
    write_type(call->type, 0);
    write_call_target(call->u.left);
    put_byte(uint8_t(text.size() + 1));
    for (char c : text) put_byte(uint8_t(c));
    put_byte(0);
    if (rest) write_tree(rest, false);
    return true;
}

// For f(a, b, c) the loop writes an argument node with a, another with b, and then c alone, since
// the chain's last right operand is the argument itself. Reading the output back depends on this
// shape.
void write_call(ExprNode* call) {
    if (write_asm_call(call)) return;
    ExprNode* arguments = call->u.right;
    put_byte(arguments ? ir::TREE_CALL_ARGS : ir::TREE_CALL);
    write_type(call->type, 0);
    write_call_target(call->u.left);
    while (arguments && arguments->op == EOP_ARGUMENT) {
        put_byte(ir::TREE_ARGUMENT);
        write_type(basic_type(TK_INT), 0);
        write_tree(arguments->u.left, false);
        arguments = arguments->u.right;
    }
    if (arguments) write_tree(arguments, false);
}

// x = -x, x = ~x (and the one-bit forms) written in place.
bool write_in_place(ExprNode* node) {
    // Each return of false comes before the first byte is written, so write_tree can go on and
    // write the ordinary assignment.
    ExprNode* target = node->u.left;
    ExprNode* value = node->u.right;
    unsigned kind = node->type ? node->type->kind : 0;
    // Looks through casts that keep the kind or whose kind group is not below the target's, to
    // find the operation underneath.
    while (value && value->op == EOP_CONVERT && value->u.left && value->u.left->type && value->type &&
           (value->type->kind == value->u.left->type->kind ||
            (value->type->kind & 0xFC) >= (kind & 0xFC)))
        value = value->u.left;
    if (!value || value->op == EOP_LEAF) return false;
    // A negation or complement that a cast made narrower than the target
    // ((unsigned char)~i, computed in a byte) is no step of the whole
    // target: i = (unsigned char)~i of 1 is 254, in place it was -2.
    auto bits = [](const TypeNode* t) {
        return is_bitfield_kind(t->kind) ? unsigned(bitfield_width(t)) : unsigned(type_size(t)) * 8;
    };
    if (target && target->type && value->type && bits(value->type) < bits(target->type)) return false;
    // In a single bit, x == 0 and x ^ 1 both turn 0 into 1 and 1 into 0, so they are the same step
    // as a complement. In a wider target they would not be.
    bool one_bit = node->type && is_bitfield_kind(kind) && bitfield_width(node->type) == 1;
    int code = 0;
    if (value->op == EOP_NEGATE)
        code = ir::TREE_NEGATE_IN_PLACE;
    else if (value->op == EOP_COMPLEMENT)
        code = ir::TREE_COMPLEMENT_IN_PLACE;
    else if (one_bit && value->op == EOP_EQ && is_int_constant(value->u.right) && value->u.right->u.value == 0)
        code = ir::TREE_COMPLEMENT_IN_PLACE;
    else if (one_bit && value->op == EOP_XOR && is_int_constant(value->u.right) && value->u.right->u.value == 1)
        code = ir::TREE_COMPLEMENT_IN_PLACE;
    // The operand has to be the very place stored into, because the in-place form names it once
    // and serves as both source and destination.
    if (!code || !same_expression(value->u.left, target, false)) return false;
    put_byte(uint8_t(code));
    write_type(node->type, 0);
    write_tree(target, false);
    return true;
}

}  // namespace

// Labels take 16 bits in the file, so a higher number from the parser's counter is cut here.
uint16_t new_label() { return uint16_t(new_label_number()); }

uint16_t ir_function_number() { return uint16_t(function_number); }
// Keeps the numbers even: 2, 4, 6 and so on.
void advance_function_number() { function_number += 2; }

// A missing type is written as int with the given space. An enum is replaced by its underlying
// type before the code is looked up, so the code table need not know enums.
void write_type(const TypeNode* type, uint16_t space) {
    type = without_enum(type);
    TypeFields fields;
    fields.space = space;
    if (!type) {
        fields.code = ir::TC_INT;
        write_type_fields(fields);
        return;
    }
    int code = ir::type_code_of_kind(type->kind);
    if (code < 0) {
        panic("PANIC! bad type code: %x", type->kind);
        // The record has to keep its shape after the report, so some valid code is written.
        code = ir::TC_SCHAR;
    }
    fields.code = uint8_t(code);
    // For a pointer, info holds the space of what it points to, while the space parameter says
    // where the pointer itself lies.
    if (type->kind == TK_POINTER) fields.target_space = uint16_t(type->info);
    if (is_bitfield_kind(type->kind)) {
        fields.bit_offset = uint8_t(bitfield_position(type));
        fields.bit_width = uint8_t(bitfield_width(type));
    }
    if (code == ir::TC_STRUCT) fields.size = uint32_t(type->size);
    write_type_fields(fields);
}

void write_name(const SymbolNode* s) {
    uint16_t label = 0;
    // A static is told apart from others of the same name by its own label, and a local alias by
    // the function it belongs to. Other symbols have label 0.
    if (s->storage == STORAGE_STATIC)
        label = uint16_t(s->value);
    else if (s->storage == STORAGE_ALIAS && (s->flags & SYM_LOCAL_ALIAS)) {
        // The name's label field has 16 bits: past them two functions' local
        // aliases would share one name.
        if (function_number > 0xFFFF) report_diagnostic("file too large for label information");
        label = uint16_t(function_number);
    }
    uint8_t flags = ir::kNameAlways | ir::kNameObject;
    const TypeNode* t = s->type;
    if (t && t->kind == TK_FUNCTION) {
        // Writing a function's name counts as mentioning it, so it is noted here, where the
        // various paths that write names meet.
        note_function_named(s);
        // The flag depends on what the function returns: double, a structure or union, or anything
        // else.
        const TypeNode* result = without_enum(t->base);
        flags = ir::kNameAlways | ir::kNameFunction;
        if (result && result->kind == TK_DOUBLE)
            flags = ir::kNameAlways | ir::kNameRealFunction;
        else if (result && (result->kind == TK_STRUCT || result->kind == TK_UNION))
            flags = ir::kNameAlways | ir::kNameStructFunction;
    }
    if ((s->space & SPACE_SIZE) == SPACE_FAR) flags |= ir::kNameFar;
    if (s->storage == STORAGE_ALIAS) flags |= ir::kNameAlias;
    std::string_view text = symbol_name(s);
    // A symbol without text is identified by its label alone, so the label is still written but
    // the flags are dropped.
    if (text.empty()) {
        write_name_record({}, label, 0);
        return;
    }
    write_name_record(text, label, flags);
}

// value_unused says that the result is thrown away and only effects count. It allows cheaper node
// codes and is passed down to those operands whose values do not matter either.
void write_tree(ExprNode* node, bool value_unused) {
    if (!node) return;
    switch (node->op) {
    case EOP_LEAF: write_leaf_node(node); return;
    case EOP_INDIRECT:
        // Here the indirection over the marked loop variable is replaced as a whole; writing the
        // constant below it would read memory at that number.
        if (node->u.left && node->u.left->op == EOP_LEAF && (node->u.left->u.leaf & LEAF_SYMBOL) &&
            (node->u.left->u.symbol->flags & SYM_UNROLL_CONSTANT) && node->u.left->u.symbol->const_value) {
            write_tree(node->u.left->u.symbol->const_value, false);
            return;
        }
        break;
    case EOP_CALL: write_call(node); return;
    case EOP_ASSIGN:
        if (write_in_place(node)) return;
        break;
    case EOP_CONVERT:
        if (node->type && node->type->kind == TK_VOID) {
            // A cast to void produces no value and needs no node of its own.
            write_tree(node->u.left, value_unused);
            return;
        }
        break;
    case EOP_WRAPPER:
        // Inside a tree only the value: the statements were written before
        // the record (write_inner_statements).
        write_tree(node->u.right ? node->u.right : make_int_constant(nullptr, 0), value_unused);
        return;
    default: break;
    }
    int op = node->op;
    if (value_unused) {
        // An unused i == j needs no comparison, just the effects of both sides, which is what a
        // comma gives.
        if (is_comparison(op)) op = EOP_COMMA;
        // Allowed only when the right side has no effects: then running it regardless of the left
        // changes nothing. With a && f() the call must stay conditional, so the operator is kept.
        if ((op == EOP_ANDAND || op == EOP_OROR) && free_of_effects(node->u.right)) op = EOP_COMMA;
    }
    int code = ir::tree_code_of_operator(op);
    if (code < 0) {
        panic("PANIC! unknown op %x", unsigned(op));
        return;
    }
    put_byte(uint8_t(code));
    write_type(node->type, 0);
    // A division is made even when its value is unused, so its operands keep
    // their values: a divisor a && b written as the comma (a, b) could be 0.
    bool divides = op == EOP_DIV || op == EOP_MOD;
    // The place an assignment stores into, and the address an indirection
    // reads (a volatile object is still read), are used even when the value
    // is not: A[i == j] = v written as A[(i, j)] stored into A[j].
    bool addresses = is_assignment_op(op) || op == EOP_INDIRECT;
    // The left of a comma is thrown away even when the comma's own value is used. The left of a
    // conditional, && or || decides what runs next, so its value is needed even when the result is
    // not.
    bool left_unused = op == EOP_COMMA ? true
                       : (op == EOP_CONDITIONAL || op == EOP_ANDAND || op == EOP_OROR || divides || addresses)
                           ? false
                           : value_unused;
    write_tree(node->u.left, left_unused);
    if (op == EOP_CONDITIONAL) {
        // Both branches inherit the flag, as the value of the whole is that of whichever one runs.
        write_tree(node->u.middle, value_unused);
        write_tree(node->u.right, value_unused);
    } else if (is_assignment_op(op)) {
        // The stored value is needed even if nobody reads the assignment's result.
        write_tree(node->u.right, false);
    } else if ((op & 0x40) || op == EOP_COMMA) {
        // Operators with bit 0x40 take two operands. Others end after the left one, so nothing
        // more may be written for them.
        write_tree(node->u.right, value_unused && !divides);
    }
}

// Branches to the label when the condition is true, or when it is false if negate is set, and
// falls through otherwise. No value is produced; &&, || and constants are resolved into jumps.
void write_condition(ExprNode* node, uint16_t label, bool negate) {
    while (node && (node->op == EOP_COMMA || node->op == EOP_WRAPPER)) {
        if (node->op == EOP_WRAPPER) {
            // The statements first, then the condition the wrapper yields.
            ExprNode* statements = node->u.left;
            if (statements) write_expression_statement(statements);
            node = node->u.right;
            continue;
        }
        // The left side of a comma runs for its effects as a record of its own, before the branch.
        write_expression_statement(node->u.left);
        node = node->u.right;
    }
    if (!node) return;
    if (node->op == EOP_ANDAND || node->op == EOP_OROR) {
        bool and_op = node->op == EOP_ANDAND;
        // Holds for && when branching on false and for || when branching on true.
        if (and_op == negate) {
            // Either operand decides: both go to the label.
            write_condition(node->u.left, label, negate);
            write_condition(node->u.right, label, negate);
            return;
        }
        // For a && b branching on true, a false a goes to skip and a true b goes to the label. The
        // sense is reversed for the left operand alone, and skip must be defined after the right
        // one so that b is not evaluated when a has decided.
        uint16_t skip = new_label();
        write_condition(node->u.left, skip, !negate);
        write_condition(node->u.right, label, negate);
        write_jump_label(0, skip, 0, false);
        return;
    }
    if (node->op == EOP_LEAF && !(node->u.leaf & (LEAF_MEMORY | LEAF_SYMBOL | LEAF_LITERAL))) {
        // A constant either always jumps or never does: 5 with negate off writes a plain jump, 5
        // with negate on writes nothing.
        if ((node->u.value != 0) != negate) write_jump_label(label, 0, 0, false);
        return;
    }
    int op = node->op;
    ExprNode* left = node->u.left;
    ExprNode* right = node->u.right;
    if (!is_comparison(op)) {
        // Not a test yet: compare the value with 0.
        op = EOP_NE;
        left = node;
        right = make_int_constant(nullptr, 0);
    }
    // Reversing the operator avoids a branch around a jump: a < b branching on false becomes a >=
    // b branching on true.
    if (negate) op = negated_op(op);
    // Both operands are searched before the branch record starts, because no other record may
    // stand between its label and its trees.
    write_inner_statements(left);
    write_inner_statements(right);
    put_byte(ir::branch_record_of_comparison(op));
    put_u16(label);
    write_tree(left, false);
    write_tree(right, false);
}

// Writes an assignment whose target is a nameless leaf of the given class, which stands for the
// function result or the switch value. The inner statements must go out before the record's first
// byte.
void write_value_assignment(ExprNode* node, int leaf_class, const TypeNode* result_type) {
    write_inner_statements(node);
    // The result type applies to returns alone; a switch value keeps the type of its expression.
    const TypeNode* type = leaf_class == ir::kLeafResult && result_type ? result_type : node->type;
    type = without_enum(type);
    if (leaf_class == ir::kLeafSwitch && type) {
        // A bit-field type describes a place inside a larger unit, which the switch leaf does not
        // have, so the matching unsigned type is used in its place.
        switch (type->kind) {
        case TK_BITFIELD_CHAR: type = basic_type(TK_UCHAR); break;
        case TK_BITFIELD_SHORT: type = basic_type(TK_USHORT); break;
        case TK_BITFIELD_INT: type = basic_type(TK_UINT); break;
        case TK_BITFIELD_LONG: type = basic_type(TK_ULONG); break;
        default: break;
        }
    }
    put_byte(ir::REC_EXPRESSION);
    put_byte(ir::TREE_ASSIGN);
    write_type(type, 0);
    put_byte(ir::TREE_LEAF);
    write_type(type, 0);
    write_empty_name();
    put_u32(0);
    put_byte(uint8_t(leaf_class));
    put_byte(0);
    write_tree(node, false);
}

void write_expression_statement(ExprNode* node) {
    if (!node) return;
    // A wrapper at the top needs no tree of its own: its parts are written as separate records.
    if (node->op == EOP_WRAPPER) {
        write_wrapped_statements(node);
        return;
    }
    write_inner_statements(node);
    put_byte(ir::REC_EXPRESSION);
    write_tree(node, true);
}

// Goes left, middle, right, the order in which write_tree puts out the operands. It must run
// before the record that holds the tree; leaves end the walk.
void write_inner_statements(const ExprNode* node) {
    if (!node || node->op == EOP_LEAF) return;
    if (node->op == EOP_WRAPPER) {
        if (node->u.left) write_expression_statement(node->u.left);
        write_inner_statements(node->u.right);
        return;
    }
    write_inner_statements(node->u.left);
    write_inner_statements(node->u.middle);
    write_inner_statements(node->u.right);
}

void write_wrapped_statements(ExprNode* wrapper) {
    // The wrapper's left operand holds the expressions run before its value,
    // or carries statements.
    for (StatementNode* s = wrapper->u.statements; s; s = s->next_statement)
        if (!(s->flags & STMT_UNREACHABLE)) write_statement(s, 0, 0);
    // Here the right part is written as a statement too, since at this level nobody takes the
    // wrapper's value.
    if (wrapper->u.left) write_expression_statement(wrapper->u.left);
    if (wrapper->u.right) write_expression_statement(wrapper->u.right);
}

void write_address(ExprNode* leaf, int size) {
    uint8_t code = size == 1 ? ir::REC_ADDRESS_BYTE : size == 2 ? ir::REC_ADDRESS_WORD : ir::REC_ADDRESS_LONG;
    put_byte(code);
    // Stays 0 for symbols written by name and for literals, whose records already say where they
    // are. An alias of another symbol adds its displacement, and other symbols their position.
    int32_t base = 0;
    if (leaf->u.leaf & LEAF_SYMBOL) {
        const SymbolNode* s = leaf->u.symbol;
        if (s->storage == STORAGE_ALIAS && s->alias_address && s->alias_address->u.symbol) {
            write_name(s->alias_address->u.symbol);
            base = s->value;
        } else if (is_file_level_named(s)) {
            write_name(s);
        } else {
            write_empty_name();
            base = s->value;
        }
    } else if ((leaf->u.leaf & LEAF_LITERAL) && leaf->u.literal) {
        write_name_record({}, string_label(leaf->u.literal), 0);
    } else {
        write_empty_name();
    }
    if (code == ir::REC_ADDRESS_LONG && !(parser_settings.an || parser_settings.asp)) {
        // Just the long form carries the space the pointer refers to; a leaf that is not a pointer
        // writes 0. The analyser settings leave the word out.
        uint16_t space = leaf->type && leaf->type->kind == TK_POINTER ? uint16_t(leaf->type->info) : 0;
        put_u16(space);
    }
    put_u32(uint32_t(base + leaf->u.value));
}

// The how value picks the record: 0 an external, the 0x800 bit a function about to be defined,
// anything else a public symbol.
void write_declaration(const SymbolNode* s, unsigned how) {
    if (how == 0 && symbol_name(s) == "_asm") return;
    // An inline function whose calls are expanded is not declared; one that
    // is written (it has no parameters) still heads its body.
    if ((s->space & (SPACE_FUNCTION | SPACE_INLINE)) == (SPACE_FUNCTION | SPACE_INLINE) && s->value != 0 &&
        !(how & 0x800))
        return;
    put_byte((how & 0x800) ? ir::REC_FUNCTION : how ? ir::REC_PUBLIC : ir::REC_EXTERN);
    write_name(s);
    put_u16(s->space);
    // For a function the size is that of a returned structure or union and 0 for other results.
    // For an object it is filled in unless the symbol is external, where 0 is written.
    uint32_t size = 0;
    const TypeNode* t = s->type;
    if (t && t->kind == TK_FUNCTION) {
        const TypeNode* result = without_enum(t->base);
        if (result && (result->kind == TK_STRUCT || result->kind == TK_UNION)) size = uint32_t(type_size(result));
    } else if (how != 0 && t && t->kind != TK_VOID) {
        size = uint32_t(type_size(t));
    }
    put_u32(size);
}

void write_data_start(const SymbolNode* s) {
    if (s->storage != STORAGE_ALIAS) object_size_fits(s);
    // An alias takes no storage: it is equated to its value, and no data may follow, unlike the
    // other path, whose data the caller has to write and close.
    if (s->storage == STORAGE_ALIAS) {
        put_byte(ir::REC_EQUATE);
        put_byte(0);
        write_name(s);
        put_u32(uint32_t(s->value));
        return;
    }
    bool spaced = s->space != 0;
    put_byte(spaced ? ir::REC_DATA_SPACE : ir::REC_DATA);
    uint8_t alignment = 0;
    // A packed object is left unaligned whatever the settings say. Otherwise even alignment must
    // be asked for by a setting or the symbol's flag, and the type must need it too.
    if (!(s->space & SPACE_PACKED)) {
        bool even = (parser_settings.bc && (s->space & SPACE_CONST)) || parser_settings.b ||
                    (s->flags & SYM_EVEN_ALIGN);
        if (even && s->type) alignment = uint8_t(type_needs_even_alignment(s->type));
    }
    put_byte(alignment);
    if (spaced) {
        put_u16(s->space);
        if (!(parser_settings.an || parser_settings.asp)) {
            // An array without a known length is written with size 0, as is an object without a
            // type.
            bool unknown = s->type && s->type->kind == TK_ARRAY && s->type->info == 0;
            put_u32(unknown || !s->type ? 0 : uint32_t(type_size(s->type)));
        }
    }
    write_name(s);
}

void write_literals() {
    // Indexed by form, in step with the variant bits: bit 0x04 is form 2 with 4 bytes, bit 0x08
    // form 3 with 8.
    static constexpr uint8_t kFormSizes[4] = {2, 2, 4, 8};
    // The pool is newest first; literals are written oldest first.
    std::vector<LiteralPoolEntry*> entries;
    // Collects pointers and not copies, because the written marks below must end up in the pool
    // itself.
    for (const LiteralPoolEntry& e : literal_pool()) entries.push_back(const_cast<LiteralPoolEntry*>(&e));
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        LiteralPoolEntry* literal = *it;
        if (literal->label == 0) continue;
        if (literal->variant_bits & 0x0F) {
            double value = 0.0;
            // The pool keeps a real as the raw bytes of a double; bytes of another length yield
            // 0.0.
            if (literal->bytes.size() == sizeof value) std::memcpy(&value, literal->bytes.data(), sizeof value);
            for (int form = 0; form < 4; ++form) {
                uint8_t bit = uint8_t(1 << form);
                // A form is written once. A later call adds forms first used since then and does
                // not define a label twice.
                if (!(literal->variant_bits & bit) || (literal->written_flags & bit)) continue;
                literal->written_flags |= bit;
                write_literal_label(uint16_t(literal->label + 2 * form), parser_settings.b ? 1 : 0);
                write_real(value, kFormSizes[form]);
                write_data_end();
            }
            continue;
        }
        // Strings use 0x80 as their mark, clear of the four low bits that stand for the forms of a
        // real.
        if (literal->written_flags & 0x80) continue;
        literal->written_flags |= 0x80;
        write_literal_label(literal->label, 0);
        // An empty literal still needs a byte behind its label, so a single zero is written.
        if (literal->bytes.empty())
            write_integer(0, 1);
        else
            write_string_data(literal->bytes);
        write_data_end();
    }
}

bool ir_writer_failed() { return error_count() != 0; }

// Must run between units handled in one process, or the next one would go on from the last
// function number.
void reset_ir_tree_writer() { function_number = 2; }
