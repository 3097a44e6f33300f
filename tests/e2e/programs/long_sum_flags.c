/* a long sum tested for truth or compared with 0: it is zero only when both
   of its words are */
#include "check.h"

volatile unsigned long low_only = 218;   /* + -217: 1, high word 0 */
volatile long high_only = 0x10000L;      /* + 0xFFFF: 0x1FFFF */
volatile long zero_sum = 217;
long plain = 0x0000FFFFL;

int main(void)
{
    int taken = 0;
    if (low_only + (-217))
        taken = 1;
    CHECK(taken == 1);
    CHECK((low_only + (-217L) ? 1 : 0) == 1 && (zero_sum + (-217L) ? 1 : 0) == 0);
    CHECK((high_only + 0xFFFFL) != 0 && !(high_only + 0xFFFFL == 0) && high_only + 0xFFFFL > 0);
    CHECK(plain + 1 != 0 && plain + high_only > 0 && !(zero_sum + (-217L)));
    CHECK((low_only + (-217) && 1) == 1 && (zero_sum + (-217L) || 0) == 0);
    return report("long_sum_flags");
}
