/* 16.16 fixed-point arithmetic in longs */
#include "check.h"

typedef long fixed;
#define FX(i) ((fixed)(i) << 16)

/* Multiplies magnitudes in 16-bit halves, since the full product would not fit an unsigned long;
   the sign goes back last. For 3.5 * 2 the sum is 3 * 131072 + 32768 * 2 = 458752, which is 7. */
static fixed fmul(fixed a, fixed b)
{
    int neg = (a < 0) != (b < 0);
    unsigned long ua = a < 0 ? -a : a, ub = b < 0 ? -b : b;
    unsigned long hi = (ua >> 16) * ub + (((ua & 0xffffUL) * (ub >> 16)));
    unsigned long lo = ((ua & 0xffffUL) * (ub & 0xffffUL)) >> 16;
    fixed r = (fixed)(hi + lo);
    return neg ? -r : r;
}

int main(void)
{
    fixed half = FX(1) / 2, x = FX(3) + half;
    CHECK(x == 229376L);
    CHECK(fmul(x, FX(2)) == FX(7));
    CHECK(fmul(x, -half) == -(FX(1) + FX(3) / 4));
    CHECK(fmul(FX(100), FX(100)) == FX(10000));
    CHECK((x >> 16) == 3 && (x & 0xffffL) == 32768L);
    return report("fixed_point");
}
