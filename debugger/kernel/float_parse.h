// Reading of decimal floating-point texts and the scaling routines behind
// it and behind the target's float images.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads a decimal floating-point number from at most `length` characters;
// returns the count consumed. No text is rejected: without digits it gives 0.
size_t ParseDouble(const char* text, size_t length, double& result);
// value * 10^exponent through the powers-of-ten table.
double ScaleByPowerOfTen(double value, int16_t exponent);
// value * 2^exponent, as ldexp.
double ScaleByPowerOfTwo(double value, int exponent);
// Brings the value into [0.5, 1) and returns the binary exponent, so that
// the value it was given equals the new value times 2 to the result. Zero,
// infinities and NaN are left as they are with 0.
int SplitBinaryExponent(double& value);
