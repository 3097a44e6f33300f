// Constant arithmetic of the target on the host. Every operation has a
// defined result: nothing traps and nothing relies on the host's undefined
// behaviour.
//  - Division of the most negative value by -1 gives that value (the
//    two's-complement wrap); its remainder is 0.
//  - Shift counts are taken modulo 32 (as the target's run-time routines do);
//    the result is then reduced to the operand's width.
//  - A real converted to an integer truncates toward zero; NaN gives 0, and
//    values outside the 32-bit range wrap modulo 2^32 from the integer part
//    (values beyond +-2^63 saturate before the wrap).
//  - A real of type float is a double rounded to the nearest IEEE single
//    (ties to even), as the run-time float routines round every result;
//    beyond the single's range it becomes an infinity of its sign.
#pragma once

#include <cstdint>

// Width classes of integer arithmetic.
enum class IntWidth { Int16, UInt16, Int32, UInt32 };

// The width class of an integer type kind (char and short count as Int16).
IntWidth width_of_kind(unsigned kind);
// `value` reduced to the width (sign- or zero-extended into 32 bits).
int32_t reduce_to_width(int64_t value, IntWidth width);
// Folds a binary operator code (68 /, 69 %, 70 <<, 71 >>, 73 ^, 74 |, 97 +,
// 98 -, 99 *, 104 &) on two constants already reduced to `width`. The shift
// is logical when `unsigned_left`. False for a zero divisor (not folded).
bool fold_integer(int op, int32_t left, int32_t right, IntWidth width, bool unsigned_left,
                  int32_t& result);
// Comparison (75..80) of two constants; signedness per operand.
bool compare_integers(int op, int64_t left, int64_t right);
// A real truncated to a 32-bit integer, as above.
int32_t real_to_integer(double value);
// A real rounded to the nearest single, as above (NaN stays NaN).
double round_to_single(double value);
