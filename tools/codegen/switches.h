// In-line switch code: jump-table runs and a compare list for a switch on a
// char (value in B) or on a two-byte value (in D).
#pragma once
#include "tools/codegen/function_text.h"

// Read the case records of the switch, append their items to the current
// block and consume the record that ends the switch.
void gen_switch_byte(LabelBlock* default_block);
void gen_switch_word(LabelBlock* default_block);
// Reads the case records of a switch in unreachable code; generates nothing.
void skip_switch_records();
