/* a long compound assignment through pointers to pointers, whose value is
   tested or used: the value is read where the assignment left it */
#include "check.h"

long g = 4;
long *p = &g;
long **pp = &p;
long ***ppp = &pp;
volatile unsigned z = 0;
volatile long one = 1;

static long through(long ***q) { return (***q) ^= one; }

int main(void)
{
    int taken = 0;
    if ((***ppp) |= z) taken = 1;
    CHECK(taken == 1 && g == 4);
    taken = (***ppp) & one ? 2 : 3;
    CHECK(taken == 3);
    CHECK(((***ppp) += one) == 5L && g == 5);
    CHECK(through(ppp) == 4L && through(ppp) == 5L);
    if (((***ppp) &= 0x10000L) != 0) taken = 4;
    CHECK(taken == 3 && g == 0);
    return report("indirect_compound_tests");
}
