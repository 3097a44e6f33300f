// Function definitions: parameter declarations and layout, the body, label
// checks, and the hand-over of the finished function to the frame layout
// and the writer; temporaries and the statement-expression wrapper.
#pragma once

#include <cstdint>

#include "tools/parser/symbols.h"

struct ExprNode;
struct StatementNode;

// Reads the body of `f` when "{" follows (1), else 0 (a declaration only).
int parse_function_definition(SymbolNode* f, int32_t start_line);
// Wraps the expression of one statement (inline calls are expanded here once
// inline functions are supported).
void wrap_expression_statement(ExprNode** slot, bool counted, bool value_needed);
// Parameter fix-ups at the end of a function's outermost block.
void fix_up_parameters(StatementNode* block);
// A leaf on a free temporary of `type`.
ExprNode* get_temporary(TypeNode* type);
bool is_temporary(const SymbolNode* s);

// True while a function body is read.
extern bool in_function;
// Space word of the function being defined.
extern uint16_t function_space;

void reset_functions();
