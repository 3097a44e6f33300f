// The evaluation seam of the statement interpreter and the commands that
// need an integer: conditions of if/while/do and the values of `eval`.
//
// The evaluator behind the seam is replaceable (SetIntegerEvaluator); the
// full expression evaluator (expression.h) is the one in use. The minimal
// evaluator stays for tests that need no program:
// integer constants in the debugger's number syntax, parentheses, the
// unary and binary C operators on 32-bit integers (every binary operator
// left-associative, no short circuit: the debugger's rules) and the
// registers by name ($a, $pc, ...) through the register cache, which an
// assignment writes.
#pragma once

#include <cstdint>

struct IntegerValue {
    int error = 0;                // 0, or the message number of the failure
    int32_t value = 0;
    const char* end = nullptr;    // the first character after the expression
    const char* start = nullptr;  // the expression's first character
};

using IntegerEvaluator = IntegerValue (*)(const char* text, bool reading);

// `reading`: read the target (off for monitors, which only remember).
IntegerValue EvaluateInteger(const char* text, bool reading);
// Installs an evaluator; null puts the full one back.
void SetIntegerEvaluator(IntegerEvaluator evaluator);
IntegerValue MinimalIntegerEvaluate(const char* text, bool reading);
