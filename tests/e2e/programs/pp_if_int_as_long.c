/* #if and #elif: int acts as long, so an int operand (a character
   constant, the 0 or 1 of a comparison or a logical operator) keeps the
   bits a long keeps */
#include "check.h"

#define BIT(n) (1 == 1) << (n)
#define TAG(a, b) ((a) << 8 | (b))

int main(void)
{
    int taken;
#if 'a' << 16 == 0x610000L
    taken = 1;
#else
    taken = 0;
#endif
    CHECK(taken);
#if TAG('P', 'K') << 8 == 0x504B00L
    taken = 1;
#else
    taken = 0;
#endif
    CHECK(taken);
#if '\377' << 16 < 0 && 'd' * 'd' * 'd' == 1000000L
    taken = 1;
#else
    taken = 0;
#endif
    CHECK(taken);
#if BIT(16) == 65536L && BIT(20) > 0xFFFFL
    taken = 1;
#else
    taken = 0;
#endif
    CHECK(taken);
#if (1 < 2) << 15 > 0 && !0 << 16 && (1 || 0) << 17 == 131072L
    taken = 1;
#else
    taken = 0;
#endif
    CHECK(taken);
#if 0
#elif (2 > 1) << 24 != 0x1000000L
    taken = 0;
#else
    taken = 1;
#endif
    CHECK(taken);
    return report("pp_if_int_as_long");
}
