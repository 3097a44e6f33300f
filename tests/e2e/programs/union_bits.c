/* the IEEE layouts of float and double seen through unions */
#include "check.h"

union fbits { float f; unsigned long u; };
union dbits { double d; unsigned long w[2]; };

int main(void)
{
    union fbits a;
    union dbits b;
    a.f = 1.0f;
    CHECK(a.u == 0x3f800000UL);
    a.f = -0.1f;
    CHECK(a.u == 0xbdcccccdUL);
    a.u = 0x7f800000UL;
    /* An exponent of all ones with a zero fraction is infinity, which exceeds 1e38. */
    CHECK(a.f > 1e38f);
    b.d = 1.0;
    CHECK(b.w[0] == 0x3ff00000UL && b.w[1] == 0UL);
    b.d = -2.5;
    CHECK(b.w[0] == 0xc0040000UL);
    /* The high half comes first: exponent 0x400 means a factor of 2, and fraction 0x90000 gives
       1.5625, so 3.125. */
    b.w[0] = 0x40090000UL;
    b.w[1] = 0UL;
    CHECK(b.d == 3.125);
    return report("union_bits");
}
