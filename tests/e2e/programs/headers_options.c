/* options: -p-u -p-f */
/* the C library headers under -u (plain char unsigned) and -f (double is float): the macros that follow those options */
#include <limits.h>
#include <float.h>
#include <stdint.h>
#include "check.h"

volatile int one = 1, minus_one = -1;

union fbits { float f; unsigned long u; };

static unsigned long float_bits(double d)
{
    union fbits b;
    b.f = d;
    return b.u;
}

int main(void)
{
    volatile char c = CHAR_MAX;
    volatile double d1 = 1.0, deps = DBL_EPSILON;
    volatile double dx = 1.0;
    int n;
    c = c + one;
    CHECK(CHAR_MIN == 0 && CHAR_MAX == UCHAR_MAX && (char)minus_one == CHAR_MAX && c == CHAR_MIN);
    CHECK(WCHAR_MIN == 0 && WCHAR_MAX == 255);
    CHECK(sizeof(double) == sizeof(float) && sizeof(DBL_MAX) == sizeof(float));
    CHECK(float_bits(DBL_MAX) == 0x7f7fffffUL && float_bits(DBL_MIN) == 0x00800000UL && float_bits(LDBL_EPSILON) == 0x34000000UL);
    CHECK(d1 + deps != d1 && d1 + deps / 2 == d1);
    for (n = 0; (dx + 1) - dx == 1; ++n) dx *= 2;
    CHECK(n == DBL_MANT_DIG && DBL_MANT_DIG == FLT_MANT_DIG && DBL_DIG == FLT_DIG && DECIMAL_DIG == 9);
    CHECK(DBL_MAX_EXP == FLT_MAX_EXP && DBL_MIN_10_EXP == FLT_MIN_10_EXP && LDBL_MAX_10_EXP == 38);
    return report("headers_options");
}
