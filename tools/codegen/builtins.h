// Built-in functions that the generator expands in line.
#pragma once
#include <string_view>

#include "tools/codegen/trees.h"

enum class BuiltinResult { kDone, kDeclined, kNoRegisters };

// Expands the builtin call `call`; kDeclined makes it an ordinary call
// (the builtin is then disabled for the rest of the unit when its form did
// not fit), kNoRegisters asks for another try with more registers.
BuiltinResult gen_builtin(CodeNode* call, unsigned want, unsigned& free);
// The node whose value the condition code is about to test against 0 (or
// null): a builtin that can leave its result in the condition codes alone
// does so for it.
void set_condition_only_node(const CodeNode* node);
// Forgets the builtins disabled in the unit.
void reset_builtins();
// The byte and bit mask that `_btas` tests and sets for `value` in an object
// of `type`: `offset` is the byte's distance from the object's address (the
// lowest byte holding a mask bit), `mask` the bits within it (256 or more
// when they span two bytes). False for a type `_btas` cannot address.
bool btas_mask(TypeWord type, int32_t value, int32_t& offset, uint32_t& mask);
