/*
 * Turns decimal text into a double and scales values by powers of ten and two. ParseDouble gathers
 * integer and fraction digits into one value, counts each decimal place as -1 in the exponent,
 * adds the written exponent and scales once at the end through ScaleByPowerOfTen. The binary
 * helpers work on plain values and share no state with the parser.
 */
#include "debugger/kernel/float_parse.h"

#include <cmath>

#include "debugger/kernel/format.h"

size_t ParseDouble(const char* text, size_t length, double& result)
{
    auto at = [&](size_t k) -> unsigned char { return k < length ? static_cast<unsigned char>(text[k]) : 0; };
    bool negative = false;
    size_t i = ReadNumberSign(text, length, negative);
    double value = 0;
    int exponent = 0;
    while (at(i) >= '0' && at(i) <= '9') {
        value = value * 10 + (at(i) - '0');
        ++i;
    }
    if (at(i) == '.') {
        ++i;
        while (at(i) >= '0' && at(i) <= '9') {
            value = value * 10 + (at(i) - '0');
            if (exponent > -32000)
                --exponent;
            ++i;
        }
    }
    if (at(i) == 'e' || at(i) == 'E') {
        ++i;
        int16_t e = 0;
        i += ParseShortNumber(text + i, length - i, e, 10);
        exponent += e;
    }
    if (exponent > 32767)
        exponent = 32767;
    if (exponent < -32768)
        exponent = -32768;
    // For "1.25e3" the value is 125 and the exponent -2 + 3 = 1, which gives 1250.
    value = ScaleByPowerOfTen(value, static_cast<int16_t>(exponent));
    result = negative ? -value : value;
    return i;
}

double ScaleByPowerOfTen(double value, int16_t exponent)
{
    if (exponent == 0)
        return value;
    int m = exponent > 0 ? exponent : -exponent;
    for (int i = 1; i < POWERS_OF_TEN_COUNT && m != 0; ++i) {
        if (m & 1)
            value = exponent > 0 ? value * PowersOfTen[i] : value / PowersOfTen[i];
        m >>= 1;
    }
    // What is left of m counts 512s, hence two factors of 1e256 for each.
    for (; m > 0; --m) {
        for (int twice = 0; twice < 2; ++twice)
            value = exponent > 0 ? value * PowersOfTen[9] : value / PowersOfTen[9];
        if (value == 0 || std::isinf(value))
            break;
    }
    return value;
}

double ScaleByPowerOfTwo(double value, int exponent) { return std::ldexp(value, exponent); }

int SplitBinaryExponent(double& value)
{
    // The negated test also catches negative values, which the loop below would double without
    // end.
    if (!(value > 0) || std::isinf(value))
        return 0;
    int count = 0;
    for (;;) {
        if (value < 0.5) {
            value *= 2;
            --count;
        } else if (value >= 1) {
            value /= 2;
            ++count;
        } else {
            return count;
        }
    }
}
