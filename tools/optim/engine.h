// The rule engine: rewrites the current block's line list until no rule fires.
#pragma once

void optimize_block();
// Result hints: say which result registers are free at a return or call.
void apply_result_hints();
