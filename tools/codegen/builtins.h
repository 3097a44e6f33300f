// Built-in functions that the generator expands in line.
#pragma once
#include <string_view>

#include "tools/codegen/trees.h"

enum class BuiltinResult { kDone, kDeclined, kNoRegisters };

// Expands the builtin call `call`; kDeclined makes it an ordinary call
// (the builtin is then disabled for the rest of the unit when its form did
// not fit), kNoRegisters asks for another try with more registers.
BuiltinResult gen_builtin(CodeNode* call, unsigned want, unsigned& free);
// Forgets the builtins disabled in the unit.
void reset_builtins();
