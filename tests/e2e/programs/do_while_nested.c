/* nested do-while and while loops with long and char counters; loops whose bodies call functions */
#include "check.h"

static long acc;
static void add(long v) { acc += v; }

int main(void)
{
    long i = 0;
    unsigned char j;
    int rounds = 0;
    do {
        j = 3;
        do {
            add(i * j);
        } while (--j);
        ++rounds;
    } while (++i < 70000L && rounds < 5);
    CHECK(acc == 60L && rounds == 5 && i == 5L);
    i = 100000L;
    while (i > 0) i -= 30000L;
    CHECK(i == -20000L);
    return report("do_while_nested");
}
