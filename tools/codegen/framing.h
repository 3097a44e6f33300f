// Function framing helpers besides write_prologue (codegen_interface.h).
#pragma once
#include <string>

// " leas n,s" (no line end) for n not 0, counting its bytes and the stack.
std::string stack_adjust_text(int n);
// Forgets the page register equates written (start of a unit).
void reset_framing();
// Forgets the label of "$L" in inline assembly (start of a unit).
void reset_calls();
