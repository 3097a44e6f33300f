/* a cast keeps its own type where the value goes on to a wider one: over a
   comma, over an operation computed in a narrower type, and over a sum the
   parser regroups */
#include "check.h"

short t, s = -8;
signed char c = -3;
unsigned short us = 7, t0;
unsigned short g = 294;
long g1 = 0x12345678L, r;
int d = -16, one = 1, n = 2;
unsigned A[16], *p = &A[8];

/* the value as a second argument, passed on the stack */
unsigned long widen(int id, unsigned long v) { return id ? v : 0; }

int main(void)
{
    CHECK(widen(1, (unsigned short)(t = s, t)) == 0xfff8ul && widen(1, (unsigned short)t) == 0xfff8ul);
    CHECK(widen(1, (unsigned)(signed char)(d >> 1)) == 0xfff8ul);
    CHECK(widen(1, (unsigned)(signed char)(d + 1)) == 0xfff1ul);
    CHECK(widen(1, (unsigned)(signed char)(A - p)) == 0xfff8ul);
    CHECK(widen(1, (t0 = us, (unsigned char)((unsigned)c << n))) == 0xf4ul);
    CHECK(widen(1, (unsigned char)((t0 = us, (unsigned char)((unsigned)c << n)))) == 0xf4ul && t0 == 7);
    r = 266ul + (int)(1073741823L + g) + one;
    CHECK(r == 560);
    r = (int)(g1 + 5) + one;
    CHECK(r == 22142);
    return report("widened_casts");
}
