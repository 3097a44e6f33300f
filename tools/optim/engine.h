// The rule engine: rewrites the current block's line list until no rule fires.
#pragma once

#include <optional>
#include <string>

// Runs the rules on the block read. The operand of a conditional branch to
// a label that is not in the block stops it (nothing is changed).
std::optional<std::string> optimize_block();
// Result hints: say which result registers are free at a return or call.
void apply_result_hints();
