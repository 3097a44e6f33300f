/* unsigned arithmetic wraps modulo 2^n at every width, in loops and compound assignments */
#include "check.h"

int main(void)
{
    unsigned char c = 0;
    unsigned u = 0;
    unsigned long ul = 0xfffffff0UL;
    int i, steps = 0;
    for (i = 0; i < 300; ++i) c += 3;
    CHECK(c == 132);
    for (i = 0; i < 10; ++i) u -= 7000u;
    CHECK(u == 61072u);
    while (ul != 5UL) { ul++; steps++; }
    CHECK(steps == 21);
    u = 0x8000u;
    u *= 2u;
    CHECK(u == 0u);
    ul = 0x80000000UL;
    ul += ul;
    CHECK(ul == 0UL);
    return report("unsigned_wrap");
}
