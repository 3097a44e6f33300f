/* subtractions from 0 and divisions by -1 that become negations, and
   negations taken out of or into other operators: each negation is made in
   C's type of the operation */
#include "check.h"

unsigned vu(unsigned v) { return v; }
int vi(int v) { return v; }

int main(void)
{
    unsigned u = vu(1), x = vu(1);
    unsigned char c = (unsigned char)vu(1);
    int i;
    long r;

    CHECK(0L - ~(unsigned)x == 0xFFFF0002L);
    CHECK(0L - u == -1L);
    CHECK(0UL - u == 0xFFFFFFFFUL);
    CHECK(0L - c == -1L);
    CHECK(((0L - u) >> 4) == -1L);
    CHECK(0 - u == 0xFFFFu);
    r = 0L - (u + 1);
    CHECK(r == -2L);
    r = (5L - u) - 5;
    CHECK(r == -1L);
    r = 3L - (3L + u);
    CHECK(r == -1L);
    r = 3L - (u - -3L);
    CHECK(r == -1L);

    i = vi(5);
    i /= -1UL;              /* 5 / 0xFFFFFFFF */
    CHECK(i == 0);
    i = vi(5);
    i /= -1L;
    CHECK(i == -5);

    /* -(a - b) is b - a only where no promotion widens the difference */
    i = vi(3);
    CHECK(-(unsigned char)(i - 2) == -1);
    CHECK(-(signed char)(i - 2) == -1);
    CHECK(-(unsigned)(i - 2) == 0xFFFFu);
    /* -a / -b is a / b only in signed division */
    x = vu(2);
    CHECK(-u / -x == 1u);
    CHECK(-u * -x == 2u);
    CHECK(-i / -vi(2) == 1);
    /* a negated unsigned int widened to long is 65536 - x */
    r = -u + -(long)x;
    CHECK(r == 65533L);
    r = -u * -(long)x;
    CHECK(r == -131070L);
    return report("negation_types");
}
