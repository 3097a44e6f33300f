/* a function with a large stack frame: locals beyond 8-bit offsets and a large local array */
#include "check.h"

static long work(int seed)
{
    signed char big[600];
    int i;
    long s = 0;
    int after = seed * 2;
    for (i = 0; i < 600; ++i) big[i] = (signed char)(i + seed);
    for (i = 0; i < 600; i += 50) s += big[i];
    return s + after + big[599];
}

int main(void)
{
    CHECK(work(1) == 74L);
    CHECK(work(7) == 164L);
    return report("big_frame");
}
