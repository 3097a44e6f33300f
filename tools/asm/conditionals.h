// Conditional assembly: the stack of if frames.
#pragma once

#include <cstddef>

// True when lines are assembled (no frame, or the top frame's value is not 0).
bool cond_assembling();
// Start of a pass: empties the stack.
void start_pass_conditionals();
// End of a pass: reports an unclosed frame ("unclosed if") and empties the stack.
void end_pass_conditionals();
// Depth of the stack (remembered by expansions).
size_t cond_depth();
// Removes frames down to `depth`; false when the stack is already below it.
bool cond_unwind(size_t depth);
