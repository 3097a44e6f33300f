// Reads an expression tree of the intermediate file into code nodes,
// rewriting and checking it on the way.
#pragma once
#include "tools/codegen/trees.h"

// `appending` tells whether statements may be appended (a spilled subtree
// is then generated at once as a statement of its own).
CodeNode* read_tree(bool appending);
