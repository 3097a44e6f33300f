/* long call results compared with an unsigned char, as the arguments of
   calls nested fourteen deep: the compare's evaluation orders that found
   no way in one attempt are not tried again in each outer attempt */
#include "check.h"

static unsigned calls;

static unsigned long F(unsigned long a, unsigned long b)
{
    ++calls;
    return a + b;
}

static unsigned nested(unsigned long x, unsigned char y)
{
    return F(F(F(F(F(F(F(F(F(F(F(F(F(F(F(x, 1) >= y, 0UL) >= y, 1UL) >= y, 2UL) >= y, 3UL) >= y, 4UL) >= y, 5UL) >= y, 6UL) >= y, 7UL) >= y, 8UL) >= y, 9UL) >= y, 10UL) >= y, 11UL) >= y, 12UL) >= y, 13UL);
}

int main(void)
{
    CHECK(nested(0UL, 1) == 14U);
    CHECK(nested(7UL, 14) == 13U);
    CHECK(calls == 30);
    return report("compare_nested_calls");
}
