// Reading one function: its records become label blocks of statements, which
// are then made reachable, sized and written after the prologue.
#pragma once
#include "tools/codegen/function_text.h"

// Reads and writes the function whose REC_FUNCTION code was just read;
// returns the next record code after it (-1 at the end of the file).
int generate_function();

// Whether statements are being appended (false while code is unreachable).
bool appending();
// Appends an item (or a chain of items) to the current block.
void append_item(CodeItem* item);
