/* an element address (index plus frame) pushed while both index registers
   hold pointers, then stored through as a four-byte assignment's target */
#include "check.h"

static unsigned k;
static unsigned long down = 5;

static long pick(void)
{
    long v = 0;
    long *q = &v;
    long a[2];
    unsigned long *p = &down;
    long r;
    int i;
    for (i = 0; i < 2; i++) a[i] = 7;
    r = (--(*p) > (unsigned long)((*q) = (a[k] = -1)));
    CHECK(r == 0 && down == 4 && v == -1 && a[0] == -1 && a[1] == 7);
    k = 1;
    r ^= (--(*p) > (unsigned long)((*q) = (a[k] ^= -1)));
    CHECK(r == 0 && down == 3 && v == -8 && a[0] == -1 && a[1] == -8);
    return r + v + a[0];
}

int main(void)
{
    CHECK(pick() == -9);
    return report("pushed_element_address");
}
