// The expression evaluator: C-like expressions over the stopped target,
// parsed and computed together in one pass from left to right. In the
// reading mode every value is fetched from the target as it goes; the
// non-reading mode works out types and places only (a dereference still
// reads the pointer it follows).
//
// The debugger's rules: every binary operator associates to the left ("="
// included), "&&" and "||" evaluate both sides, division truncates, the
// remainder takes the dividend's sign, shift counts are taken modulo 32;
// there is no "?:", comma operator, increment or call.
#pragma once

#include "debugger/kernel/evaluator.h"
#include "debugger/kernel/value_block.h"

// Evaluates the expression at *cursor, which is left after its last
// character (the end token and what follows stay unread). The block is
// returned also after an error; *error is 0 or the message number. The
// caller frees it with xfree.
ValueBlock* xexpr(const char** cursor, int* error, int reading);
// Frees a block (null does nothing); returns 0.
int xfree(ValueBlock* value);
// For extensions: evaluates the whole text; a floating result goes to
// `real` with *isFloat 1, any other to `integer`. 58 when text is left
// after the expression, else the evaluation's error (0 on success).
int Expression(int reading, const char* text, int* isFloat, int* integer, double* real);

// While set, a single "=" ends the expression ("==" stays an operator).
void SetStopAtAssignment(bool stop);
bool StopAtAssignment();

// Nesting of sub-expressions and unary operators is bounded; deeper text
// is a syntax error instead of exhausting the host stack.
constexpr int MAX_EXPRESSION_DEPTH = 256;

// The evaluator behind the integer seam of conditions (EvaluateInteger): a
// floating result is true when it is not zero.
IntegerValue EvaluateIntegerExpression(const char* text, bool reading);
