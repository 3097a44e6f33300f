// Reachability, jump threading, block moving and branch sizing of a function.
#pragma once
#include <cstdint>

#include "tools/codegen/function_text.h"

// True when a 2-byte branch at `here` reaches `target` (target not 0).
// Estimated bytes of the function's return sequence (set by the prologue writer).
extern int epilogue_size;

bool in_short_range(int32_t target, int32_t here);
// Walks the items from a root block; moves blocks behind the jumps that reach them.
void mark_reachable(CodeItem* items, int limit);
// Marks every unvisited root block and walks it.
void mark_all_reachable();
// Places the live blocks and shortens, deletes and inverts branches until stable.
void size_branches(LabelBlock* first);
