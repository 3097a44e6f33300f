// The tree layer of the intermediate file writer: types and names from the
// parser's records, expression trees, conditions as branches, the value
// assignments of return and switch, data addresses and declarations.
#pragma once

#include <cstdint>

#include "tools/parser/expr_tree.h"
#include "tools/parser/ir_writer.h"

// A new label number, as the records carry it.
uint16_t new_label();
// The TypeDescriptor of a type with the given space word (0: none written).
void write_type(const TypeNode* type, uint16_t space);
// The NameRecord of a symbol.
void write_name(const SymbolNode* symbol);
// A TreeNode; `value_unused` when only the side effects count.
void write_tree(ExprNode* node, bool value_unused);
// Branch records that go to `label` when the condition is true (false when
// `negate`).
void write_condition(ExprNode* node, uint16_t label, bool negate);
// 150 assigning `node` to the result register leaf (leaf_class 1, typed
// `result_type`) or to the switch value leaf (leaf_class 2).
void write_value_assignment(ExprNode* node, int leaf_class, const TypeNode* result_type);
// 150 of a tree evaluated for its side effects.
void write_expression_statement(ExprNode* node);
// 197, 192 or 200 for an address in static data.
void write_address(ExprNode* leaf, int size);
// 134 (how & 0x800), 132 (how != 0) or 144 (how == 0).
void write_declaration(const SymbolNode* symbol, unsigned how);
// 131, 199 or 201 at the start of a data object.
void write_data_start(const SymbolNode* symbol);
// The literal pool: strings and reals with labels that are not yet written.
void write_literals();
// The number of the current function for names of locals at addresses
// (2 for the first function, +2 after each).
uint16_t ir_function_number();
void advance_function_number();
// True when the writer reported an error (after which no statements are written).
bool ir_writer_failed();

struct StatementNode;

// The records of a statement (nothing once an error was reported).
void write_statement(StatementNode* statement, uint16_t continue_label, uint16_t break_label);
// A whole function: 19, 134, 251, 217, 218, 129 (frame value when not 0), the
// body, 211. `first` is the definition's first parameter as its body sees it
// (null for none): an old-style definition declares its types there, not in
// the function's type, and its callers pass that parameter in registers too.
void write_function(const SymbolNode* function, const SymbolNode* first, StatementNode* body,
                    int32_t first_line, int32_t last_line, int32_t argument_bytes, int32_t frame_value);
// 150 with the statements a statement wrapper (op 254) carries, then its value.
void write_wrapped_statements(ExprNode* wrapper);
// The statements of wrappers that a rewrite moved inside the tree `node`
// (a switch value compared with its only case): they run before the tree's
// record, which then takes only their values.
void write_inner_statements(const ExprNode* node);
// Resets the function number (program start and tests).
void reset_ir_tree_writer();
