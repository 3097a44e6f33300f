// Allocation of code tree nodes: every node of a statement is on one chain,
// newest first, released together once the statement's code is generated.
#pragma once
#include <string_view>

#include "tools/codegen/trees.h"

// A cleared node with the given leaf name text, linked to the chain.
CodeNode* new_node(std::string_view name = {});
// A cast of `operand` to `type` in `space`, linked to the chain (its
// weight, `need`, is the caller's to set).
CodeNode* new_cast(CodeNode* operand, TypeWord type, SpaceFlags space);
// The newest node of the chain (a release point).
CodeNode* node_chain();
// Releases the chain from its head up to `stop` (kept); returns `stop`.
CodeNode* free_chain(CodeNode* stop);
