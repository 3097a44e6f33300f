/* a constant divisor's type takes part in the type of the division as any
   operand's does: x /= 7u divides unsigned, i %= 7UL divides in 32 bits */
#include "check.h"

volatile signed char c;
volatile int i;
volatile unsigned u = 65000u;
volatile unsigned char uc = 200;
int a[2] = { 1, 0x1230 };
volatile int one = 1;

int main(void)
{
    c = -101;
    c %= 18258UL;
    CHECK(c == 65);
    c = -101;
    c /= 18258UL;
    CHECK(c == -27);
    c = -101;
    c /= 7u;
    CHECK(c == -125);
    i = -101;
    i %= 7u;
    CHECK(i == 6);
    i = -101;
    i /= 7UL;
    CHECK(i == 18710);
    i = -101;
    i %= 7UL;
    CHECK(i == 1);
    i = -101;
    i /= 2UL;
    CHECK(i == -51);
    i = -101;
    CHECK(u / -7L == -9285L && uc / -7L == -28L && i / 7u == 9347u);
    CHECK(i / 2UL == 2147483597UL && i % 7UL == 1UL && i / 7 == -14 && i % 7 == -3);
    CHECK((((255 | a[one]) & 48u) / 3843 | (signed char)1) == 1u && (a[one] & 0x30u) / 3u == 16u);
    return report("typed_divisors");
}
