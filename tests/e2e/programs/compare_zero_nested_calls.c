/* comparisons with zero of call results, as the arguments of calls nested
   eighteen deep: each level's compare tries its operand alone for the
   flags before the compare, and must not do so again at every outer
   attempt */
#include "check.h"

static unsigned calls;

static unsigned F(unsigned a, unsigned b)
{
    ++calls;
    return a * 3U + b;
}

static unsigned nested(unsigned x)
{
    return F((F((F((F((F((F((F((F((F((F((F((F((F((F((F((F((F((F((F(x, 1) & 6U) == 0, 2U) ^ 2U) != 0, 3U) & 6U) == 0, 4U) ^ 2U) != 0, 5U) & 6U) == 0, 6U) ^ 2U) != 0, 7U) & 6U) == 0, 8U) ^ 2U) != 0, 9U) & 6U) == 0, 10U) ^ 2U) != 0, 11U) & 6U) == 0, 12U) ^ 2U) != 0, 13U) & 6U) == 0, 14U) ^ 2U) != 0, 15U) & 6U) == 0, 16U) ^ 2U) != 0, 17U) & 6U) == 0, 18U) ^ 2U) != 0, 19U);
}

int main(void)
{
    CHECK(nested(0) == 22U);
    CHECK(nested(5) == 22U);
    CHECK(calls == 38);
    return report("compare_zero_nested_calls");
}
