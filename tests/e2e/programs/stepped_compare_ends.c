/* long compares with a constant at an end of its range, which the compare
   cannot step by one (x <= K as x < K+1): a long bit-field is unsigned, so
   its largest value is 0xFFFFFFFF; and a compare nested in the operand of a
   stepped one */
#include "check.h"

struct S { unsigned long f : 32; long s : 32; unsigned long h : 31; } b;
unsigned long values[] = {0, 1, 0x7FFFFFFFUL, 0x80000000UL, 0xFFFFFFFEUL, 0xFFFFFFFFUL};
int z, *p = &z, k;
long g;

static unsigned long sub(unsigned long a, unsigned long c) { return a - c; }

int main(void)
{
    int i;
    for (i = 0; i < 6; i++) {
        unsigned long u = values[i];
        b.f = u;
        b.s = (long)u;
        b.h = u;
        k = b.f <= 0xFFFFFFFFUL;
        CHECK(k == 1);
        k = b.f > 0xFFFFFFFFUL;
        CHECK(k == 0);
        CHECK(b.s <= 0xFFFFFFFFUL);
        CHECK(!(b.f > -1L) && b.f <= -1L);
        k = b.f <= 4294967294UL;
        CHECK(k == (u != 0xFFFFFFFFUL));
        k = b.s > 0x7FFFFFFFL;
        CHECK(k == (u >= 0x80000000UL));
        k = b.h > 0x7FFFFFFEL;
        CHECK(k == ((u & 0x7FFFFFFFUL) == 0x7FFFFFFFUL));
    }
    if ((g = ((k = sub(0, p != 0) <= 4294967294UL), g) > z))
        ;
    CHECK(k == 0 && g == 0);
    return report("stepped_compare_ends");
}
