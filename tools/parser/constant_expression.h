// Constant expressions read from the token scanner. The #if and #elif
// directives evaluate their operands through this interface (reading the
// prepared tokens with switch_token_source); the expression parser provides
// the full implementation, with the C type rules of the target.
#pragma once

#include <cstdint>

// Parses one constant (assignment) expression from next_token(). Returns true
// and the value when an expression is present; false and 0 when not (mode 0:
// an absent expression is not reported; mode 1 and 2: "missing expression";
// mode 2: const objects are replaced by their values). The token after the
// expression is left unread.
bool parse_constant_expression(int32_t& result, int mode);
