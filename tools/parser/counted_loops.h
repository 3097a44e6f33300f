// Counted loops: a for loop that steps one variable by 1 from a constant
// start towards a constant limit runs a known number of times. When its body
// is small enough for the count set by "#pragma unroll" (or it runs once),
// the loop is unrolled: the writer writes the body once per iteration with
// the variable read as the constant of that iteration, and the variable is
// given its final value after the copies. Any other loop stays an ordinary
// loop.
#pragma once

#include <cstdint>

struct StatementNode;
struct SymbolNode;

// Called by the statement parser when a for loop's body has been read: the
// number of operators the body added, whether it made a call, and the
// unroll count in force for the loop.
void note_loop_body(StatementNode* loop, int operator_growth, bool made_calls);

// Turns a for loop into an unrolled counted loop (kind 176 with the known
// count flag) when it qualifies: the statement becomes a block of the counted
// loop followed by the statement that gives the variable its final value.
// Returns true when the loop was unrolled.
bool make_counted_loop(StatementNode* loop);

// What the writer needs of an unrolled loop.
struct UnrolledLoop {
    SymbolNode* variable = nullptr;
    int32_t start = 0;  // the variable's value in the first copy
    int32_t step = 1;   // +1 or -1 after each copy
    int32_t count = 0;  // number of copies
};
// The plan of an unrolled counted loop; false for any other statement.
bool unrolled_loop_plan(const StatementNode* loop, UnrolledLoop& plan);

// For a for loop that will be unrolled, read when the statement parser has
// just finished it: the variable it steps and the value that variable holds
// after the loop.
bool unrolled_final_value(StatementNode* loop, SymbolNode*& variable, int32_t& value);
