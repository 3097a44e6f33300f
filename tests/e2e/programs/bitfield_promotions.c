/* bit-fields are unsigned: an int one is promoted to unsigned int and a
   long one to unsigned long, so compares with signed operands of their
   width are unsigned */
#include "check.h"

struct fields {
    unsigned small : 3;
    unsigned wide : 12;
    unsigned long big : 20;
} b = { 5, 4095, 0xFFFFFUL };

volatile int minus_one = -1;
volatile long long_minus_one = -1L;

int main(void)
{
    CHECK(!(b.wide > minus_one) && b.wide < minus_one && b.small != minus_one);
    CHECK(!(b.big > long_minus_one) && b.big < long_minus_one);
    CHECK(b.big < minus_one && (long)b.wide > -1L);
    CHECK((long)(b.wide - 4096) == 65535L && (long)(b.big - 0x100000L) == -1L);
    CHECK(!((b.small - 6) < 0) && (b.small - 6 > minus_one) == 0);
    return report("bitfield_promotions");
}
