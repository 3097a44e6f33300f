// Reads an expression tree of the intermediate file into code nodes,
// rewriting and checking it on the way.
#pragma once
#include "tools/codegen/trees.h"

// `appending` tells whether statements may be appended (a spilled subtree
// is then generated at once as a statement of its own).
CodeNode* read_tree(bool appending);

// The deepest expression tree read; a deeper one ends the run with
// "expression too complex". The generator runs on a stack made for it
// (run_generator, generator_main.h).
constexpr int kMaxTreeDepth = 100000;

// Gives a long constant compared with a char or int operand the operand's
// type when it holds it, or widens the operand to the constant's type.
void narrow_compared_constant(CodeNode*& a, CodeNode*& b);
