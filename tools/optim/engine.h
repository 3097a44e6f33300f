// The rule engine: rewrites the current block's line list until no rule fires.
#pragma once

#include <optional>
#include <string>

// Runs the rules on the block read. The operand of a conditional branch to
// a label that is not in the block stops it (nothing is changed).
std::optional<std::string> optimize_block();
// Result hints: say which result registers are free at a return or call.
void apply_result_hints();

// A check for the tests: the engine notes what the rules look at in every
// pass but the first, and tries the rules of every line it passes by all
// the same, leaving everything as it was; a try that fires there, or
// changes anything, is counted.
void check_skipped_tries(bool on);
struct SkipCheck {
    long tried = 0;     // lines that would have been passed by
    long differed = 0;  // and were not as they had been
};
SkipCheck skipped_tries_checked();
