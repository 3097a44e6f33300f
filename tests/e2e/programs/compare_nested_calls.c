/* long call results compared with a variable, as the arguments of calls
   nested sixteen deep: the compare's evaluation orders that found no way
   in one attempt are not tried again in each outer attempt */
#include "check.h"

static unsigned calls;

static unsigned long F(unsigned long a, unsigned long b)
{
    ++calls;
    return a + b;
}

static unsigned nested(unsigned long x, unsigned char y, long z)
{
    return F(F(F(F(F(F(F(F(F(F(F(F(F(F(F(F(F(x, 1) >= y, 0UL) < z, 1UL) >= y, 2UL) < z, 3UL) >= y, 4UL) < z, 5UL) >= y, 6UL) < z, 7UL) >= y, 8UL) < z, 9UL) >= y, 10UL) < z, 11UL) >= y, 12UL) < z, 13UL) >= y, 14UL) < z, 15UL);
}

int main(void)
{
    CHECK(nested(0UL, 1, 2L) == 15U);
    CHECK(nested(7UL, 200, 100L) == 16U);
    CHECK(calls == 34);
    return report("compare_nested_calls");
}
