/* a test that is always true ends its block: a loop behind it that only
   jumps to itself is never reached and must not be written half */
#include "check.h"

int hits;

void f(unsigned long p, int l)
{
    if (l && 0U > p)
        for (;;);
    ++hits;
}

int g(unsigned u, int l)
{
    if (l && u < 0U)
        for (;;) ++hits;
    return l + 1;
}

int main(void)
{
    f(5UL, 1);
    f(0UL, 0);
    CHECK(hits == 2);
    CHECK(g(3u, 4) == 5);
    CHECK(g(0u, 0) == 1);
    CHECK(hits == 2);
    return report("always_branch_dead_loop");
}
