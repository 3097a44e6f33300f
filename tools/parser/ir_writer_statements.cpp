// Statements lowered to labels, jumps and branches; switch tables; the
// records of a whole function.
#include <vector>

#include "tools/parser/conversions.h"
#include "tools/parser/counted_loops.h"
#include "tools/parser/diagnostics.h"
#include "tools/parser/ir_format.h"
#include "tools/parser/ir_writer_tree.h"
#include "tools/parser/settings.h"
#include "tools/parser/source_files.h"
#include "tools/parser/statements.h"

namespace {

// Turns each parsed statement into a linear run of records, with loops, branches and switches
// lowered to labels and jumps. write_function puts out the function's head records and then its
// body through write_statement, which handles simple kinds itself and passes loops, ifs and
// switches to their own writers; these call back into write_statement for their bodies. The
// continue and break targets travel down as two label parameters, where 0 stands for no target.
// Labels are handed out before the jumps that use them, and a label is often defined only when a
// flag on the statement says something jumps to it.
enum PositionPair { POS_START, POS_END, POS_INIT, POS_STEP, POS_CONDITION };

// 188 under -l: one of the five position pairs of a statement.
void position(const StatementNode* s, PositionPair which) {
    // The pairs reuse the same few fields, so what test_line or incr_line means depends on the
    // statement kind. For the step and the condition the column is moved on by one, past the
    // character at the stored position.
    if (!parser_settings.l) return;
    switch (which) {
    case POS_START: write_position(s->line, s->column, s->end_line, s->end_column); break;
    case POS_END: write_position(s->test_line, s->test_column, s->end_line, s->end_column); break;
    case POS_INIT: write_position(s->line, s->column, s->test_line, s->test_column); break;
    case POS_STEP:
        write_position(s->incr_line, uint16_t(s->incr_column + 1), s->end_line, s->end_column);
        break;
    case POS_CONDITION:
        write_position(s->test_line, uint16_t(s->test_column + 1), s->incr_line, s->incr_column);
        break;
    }
}

// Cheap to call repeatedly, since a record is written only when the name changes. The loop writers
// call it again before a test or step because the body may have come from another file and left
// that name current.
void file_record(const StatementNode* s) {
    if (s->file) write_file_record(*s->file);
}

bool is_constant_test(const ExprNode* e) { return e && is_int_constant(e); }


void write_body(StatementNode* s, uint16_t continue_label, uint16_t break_label) {
    if (s) write_statement(s, continue_label, break_label);
}

// A body that holds a label or a case label can be entered by a jump.
bool body_entered(const StatementNode* body) {
    return body && (body->label || (body->flags & (STMT_CONTAINS_LABEL | STMT_CASE_LABELLED)));
}

int32_t body_line(const StatementNode* body, const StatementNode* s) {
    return body ? body->line : s->line;
}

// The body comes first and the test after it, so the body runs at least once. For a test that is
// not constant, continue lands on the test and break behind it.
void write_do(StatementNode* s) {
    uint16_t top = new_label(), next = new_label();
    write_jump_label(0, top, body_line(s->body, s), false);
    if (!is_constant_test(s->expr)) {
        uint16_t out = new_label();
        write_body(s->body, next, out);
        write_jump_label(0, next, s->line, false);
        position(s, POS_END);
        file_record(s);
        write_condition(s->expr, top, false);
        // The label is defined only if a break was seen; without one nothing refers to it and no
        // record is needed.
        if (s->flags & STMT_BREAK_USED) write_jump_label(0, out, 0, false);
    } else if (s->expr->u.value == 0) {
        // do ... while (0) runs the body once and has no test, so break and continue mean the same
        // thing and share one label behind the body.
        write_body(s->body, next, next);
        if (s->flags & (STMT_BREAK_USED | STMT_CONTINUE_USED)) write_jump_label(0, next, 0, false);
    } else {
        // With a constant nonzero test there is nothing to evaluate, so continue goes straight
        // back to the top and the only way out through this code is the break label.
        write_body(s->body, top, next);
        write_jump_label(top, 0, 0, false);
        if (s->flags & STMT_BREAK_USED) write_jump_label(0, next, 0, false);
    }
}

void write_for(StatementNode* s) {
    if (s->init) {
        // The initialiser is written even when the loop itself is later dropped, because its
        // effects must still happen.
        if (!(s->flags & STMT_INIT_BEFORE)) position(s, POS_INIT);
        write_expression_statement(s->init);
    }
    uint16_t top = new_label(), out = new_label();
    ExprNode* test = s->expr;
    if (!test || (is_constant_test(test) && test->u.value != 0)) {
        write_jump_label(0, top, body_line(s->body, s), false);
        // Without an increment there is nothing between the body and the jump back, so continue
        // can go directly to the top.
        uint16_t step = s->increment ? new_label() : top;
        write_body(s->body, step, out);
        if (s->increment) {
            position(s, POS_STEP);
            // Either record carries the line number; the label form is used only when a continue
            // needs a place to land.
            if (s->flags & STMT_CONTINUE_USED)
                write_jump_label(0, step, s->line, false);
            else
                write_line(s->line);
            write_expression_statement(s->increment);
        }
        write_jump_label(top, 0, 0, false);
        if (s->flags & STMT_BREAK_USED) write_jump_label(0, out, 0, false);
        return;
    }
    if (is_constant_test(test)) {
        // A test known false: the loop is kept only for a label in its body.
        // It is jumped over; entered through the label, the body goes on to
        // the step and the test, which leaves.
        if (!body_entered(s->body)) return;
        write_jump_label(out, 0, 0, false);
        uint16_t step = new_label();
        write_body(s->body, step, out);
        write_jump_label(0, step, s->line, false);
        if (s->increment) {
            position(s, POS_STEP);
            write_expression_statement(s->increment);
        }
        write_jump_label(0, out, 0, false);
        return;
    }
    // The test stands at the bottom, so the first pass has to jump down to it, past the increment.
    // For i = 0; i < 3; ++i the test runs four times and the body three. When the test is known to
    // hold on entry the jump is left out, and 0 then marks that no entry label exists.
    uint16_t entry = (test->flags & EXPR_TRUE_ON_ENTRY) ? 0 : new_label();
    uint16_t exit = new_label();
    // Here the label first taken as out serves as the continue target, and exit is the one behind
    // the loop. In the two constant cases above, out is the break target instead.
    uint16_t next = out;  // the continue target
    if (entry) write_jump_label(entry, 0, 0, false);
    write_jump_label(0, top, body_line(s->body, s), false);
    write_body(s->body, next, exit);
    file_record(s);
    if (s->flags & STMT_CONTINUE_USED)
        write_jump_label(0, next, s->line, false);
    else
        write_line(s->line);
    if (s->increment) {
        position(s, POS_STEP);
        write_expression_statement(s->increment);
    }
    // The entry label must stand after the increment and before the test; placed any earlier, the
    // first pass would step the variable before the body had run.
    if (entry) write_jump_label(0, entry, s->line, true);
    position(s, POS_CONDITION);
    write_condition(test, top, false);
    if (s->flags & STMT_BREAK_USED) write_jump_label(0, exit, 0, false);
}

void write_while(StatementNode* s) {
    // In the general form next is the test at the bottom, which is also the continue target. In
    // the constant forms it becomes the label behind the loop.
    uint16_t top = new_label(), next = new_label();
    if (!is_constant_test(s->expr)) {
        uint16_t out = new_label();
        // One call writes two records, the jump to the test and then the definition of top, so the
        // body is entered only through the test.
        write_jump_label(next, top, body_line(s->body, s), false);
        write_body(s->body, next, out);
        write_jump_label(0, next, s->line, true);
        position(s, POS_START);
        file_record(s);
        write_condition(s->expr, top, false);
        if (s->flags & STMT_BREAK_USED) write_jump_label(0, out, 0, false);
        return;
    }
    if (s->expr->u.value == 0) {
        // A test known false: the loop is kept only for a label in its body.
        // It is jumped over; entered through the label, the body ends at the
        // test, which leaves.
        if (!body_entered(s->body)) return;
        write_jump_label(next, 0, 0, false);
        write_body(s->body, next, next);
        write_jump_label(0, next, 0, false);
        return;
    }
    write_jump_label(0, top, body_line(s->body, s), false);
    write_body(s->body, top, next);
    write_jump_label(top, 0, 0, false);
    if (s->flags & STMT_BREAK_USED) write_jump_label(0, next, 0, false);
}

// The condition is written negated: it branches to skip when false and falls into the body when
// true. An if flagged with STMT_BREAK_USED gets its own break label, placed after both branches,
// and breaks inside it land there and not at the caller's label.
void write_if(StatementNode* s, uint16_t continue_label, uint16_t break_label) {
    uint16_t skip = new_label();
    position(s, POS_START);
    write_condition(s->expr, skip, true);
    uint16_t own_break = (s->flags & STMT_BREAK_USED) ? new_label() : 0;
    uint16_t inner_break = own_break ? own_break : break_label;
    write_body(s->body, continue_label, inner_break);
    if (s->alt) {
        uint16_t end = new_label();
        // The jump over the else part has to precede the definition of skip: the true branch
        // leaves to end, while a false condition arrives at skip and runs the else part. After
        // that skip is set to end, so the one definition below serves both shapes.
        write_jump_label(end, skip, s->alt->line, false);
        write_body(s->alt, continue_label, inner_break);
        skip = end;
    }
    write_jump_label(0, skip, 0, false);
    if (own_break) write_jump_label(0, own_break, 0, false);
}

// An unrolled counted loop: the rest of the initialisation, then the body
// once per iteration with the loop variable read as that iteration's value.
void write_unrolled_loop(StatementNode* s) {
    UnrolledLoop plan;
    if (!unrolled_loop_plan(s, plan)) return;
    if (s->init) {
        if (!(s->flags & STMT_INIT_BEFORE)) position(s, POS_INIT);
        write_expression_statement(s->init);
    }
    // The variable is changed in place and not in copies of the tree: write_leaf_node and
    // write_tree look for the flag and the constant and write the number where the body reads the
    // variable.
    SymbolNode* v = plan.variable;
    ExprNode* saved_value = v->const_value;
    uint32_t saved_flags = v->flags;
    for (int32_t i = 0; i < plan.count; ++i) {
        // With start 1, step 2 and count 3 the copies read 1, 3 and 5. Labels made by the loop and
        // if writers are new in each copy, since they are taken while writing.
        v->const_value = make_constant(v->type, plan.start + i * plan.step);
        v->flags |= SYM_UNROLL_CONSTANT;
        // Both targets are 0, and a jump to 0 writes no record, so the plan must not accept a body
        // with a break or continue aimed at this loop.
        write_body(s->body, 0, 0);
    }
    // Put back so that code after the loop reads the variable itself again and not the last
    // iteration's number.
    v->const_value = saved_value;
    v->flags = saved_flags;
}

// Rounds up to a size that has a switch record: a 1-byte value gives 1, a 2-byte value 2, anything
// larger 4. A missing type counts as 2.
uint16_t switch_size(const ExprNode* e) {
    int32_t size = e && e->type ? type_size(e->type) : 2;
    return uint16_t(size <= 1 ? 1 : size <= 2 ? 2 : 4);
}

// The value is assigned to the switch leaf first, then a record names the table, then comes the
// body, and the table follows the body. A continue in the body belongs to an enclosing loop, so
// that label is passed through, while break gets the new end label.
void write_switch(StatementNode* s, uint16_t continue_label) {
    position(s, POS_START);
    write_value_assignment(s->expr, ir::kLeafSwitch, nullptr);
    uint16_t table = new_label();
    uint16_t size = switch_size(s->expr);
    put_byte(size == 1 ? ir::REC_SWITCH_BYTE : size == 2 ? ir::REC_SWITCH_WORD : ir::REC_SWITCH_LONG);
    put_u16(table);
    uint16_t end = new_label();
    write_body(s->body, continue_label, end);
    std::vector<SwitchCase> cases;
    std::optional<uint16_t> default_label;
    // The list order is handed on as it stands. The default entry is kept apart because it has no
    // value to compare.
    for (SymbolNode* c = s->cases; c; c = c->next) {
        uint16_t label = c->statement ? c->statement->label : 0;
        if (c->storage == STORAGE_DEFAULT)
            default_label = label;
        else
            cases.push_back({c->value, label});
    }
    uint16_t returned = write_switch_table(table, end, default_label, cases, size);
    // The end label is needed in two cases: a break jumps to it, or the table uses it as the
    // missing default. It is written as a case label because the table may refer to it.
    if (returned || (s->flags & STMT_BREAK_USED)) write_case_label(end, 0);
}

}  // namespace

void write_statement(StatementNode* s, uint16_t continue_label, uint16_t break_label) {
    // Once an error has been reported no further statements are written; the output is of no use
    // then.
    if (!s || error_count() != 0) return;
    file_record(s);
    if (s->label) {
        uint16_t label = s->label;
        // Swaps the two forms of a label by flipping its lowest bit: 13 becomes 12, and 12 becomes
        // 13.
        if (parser_settings.xx && (s->flags & STMT_CONTAINS_LABEL)) label ^= 1;
        if (s->flags & STMT_CASE_LABELLED)
            write_case_label(label, s->line);
        else
            write_jump_label(0, label, s->line, false);
    } else if (s->kind != STMT_BLOCK) {
        // A label record already carries the line, and a block has none of its own because its
        // inner statements write theirs.
        write_line(s->line);
    }
    switch (s->kind) {
    case STMT_EXPRESSION:
        if (!(s->flags & (STMT_RETURN_TARGET | STMT_INIT_BEFORE))) position(s, POS_START);
        if (s->expr) write_expression_statement(s->expr);
        break;
    case STMT_PLAIN: {
        if (s->expr) write_expression_statement(s->expr);
        // A break inside goes to a label right behind this statement if it is flagged for one,
        // otherwise to the enclosing target.
        uint16_t out = (s->flags & STMT_BREAK_USED) ? new_label() : break_label;
        write_body(s->body, continue_label, out);
        if (s->flags & STMT_BREAK_USED) write_jump_label(0, out, 0, false);
        break;
    }
    case STMT_BLOCK:
        // The even form of a label keeps it where it stands through the
        // optimiser: the debug tables hold its address.
        if (s->scope_begin) write_case_label(uint16_t(s->scope_begin & ~1u), 0);
        for (StatementNode* inner = s->body; inner; inner = inner->next_statement)
            if (!(inner->flags & STMT_UNREACHABLE)) write_statement(inner, continue_label, break_label);
        if (s->scope_end) write_case_label(uint16_t(s->scope_end & ~1u), 0);
        break;
    case STMT_ASM:
        position(s, POS_START);
        if (s->asm_text) write_asm_text(s->asm_text->text);
        break;
    case STMT_BREAK:
        position(s, POS_START);
        write_jump_label(break_label, 0, 0, false);
        break;
    case STMT_CONTINUE:
        position(s, POS_START);
        write_jump_label(continue_label, 0, 0, false);
        break;
    case STMT_DO: write_do(s); break;
    case STMT_FOR: write_for(s); break;
    case STMT_GOTO:
        if (!(s->flags & STMT_RETURN_TARGET)) position(s, POS_START);
        if (s->expr) write_expression_statement(s->expr);
        // The jump takes the label from the target's statement; a target that has no statement
        // yields no jump.
        if (s->target_label && s->target_label->statement)
            write_jump_label(s->target_label->statement->label, 0, 0, false);
        break;
    case STMT_IF: write_if(s, continue_label, break_label); break;
    case STMT_RETURN:
        position(s, POS_START);
        // The value is assigned in the function's result type, falling back to the expression's
        // own, and must precede the return record.
        if (s->expr)
            write_value_assignment(s->expr, ir::kLeafResult,
                                   function_state.result_type ? function_state.result_type : s->expr->type);
        put_byte(ir::REC_RETURN);
        break;
    case STMT_SWITCH: write_switch(s, continue_label); break;
    case STMT_WHILE: write_while(s); break;
    case STMT_COUNTED_LOOP: write_unrolled_loop(s); break;
    default: break;
    }
}

void write_function(const SymbolNode* f, const SymbolNode* first, StatementNode* body, int32_t first_line,
                    int32_t last_line, int32_t argument_bytes, int32_t frame_value) {
    // Under these settings no function is written, and the function number does not advance
    // either.
    if (parser_settings.an || parser_settings.asp) return;
    write_file_record(current_source_name());
    write_declaration(f, 0x800);
    put_byte(ir::REC_LINE_RANGE);
    put_u32(uint32_t(first_line));
    put_u32(uint32_t(last_line));
    // The first parameter is described only if it exists and is not void. Its type is the promoted
    // one unless the nw setting keeps it as declared.
    if (first && first->type && first->type->kind != TK_VOID) {
        put_byte(ir::REC_REGISTER_ARG);
        write_type(parser_settings.nw ? first->type : promoted_type(first->type, true), 0);
    }
    put_byte(ir::REC_ARGUMENT_BYTES);
    put_u32(uint32_t(argument_bytes));
    if (frame_value != 0) {
        put_byte(ir::REC_FRAME_EXTENT);
        put_u32(uint32_t(frame_value));
    }
    write_statement(body, 0, 0);
    put_byte(ir::REC_FUNCTION_END);
    // Must follow the body, because names of local aliases in it carry the current function
    // number.
    advance_function_number();
}
