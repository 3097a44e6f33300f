/* an operand that the narrowing reads in a byte still meets the other
   operand of its comparison in the type C compares them in, and an | that a
   cast made a char is compared in that char */
#include "check.h"

signed char a = -1;
signed char *p = &a;
unsigned long n = 255;
volatile unsigned char uc = 200;
volatile unsigned zero = 0;

int main(void)
{
    int r;

    r = (84UL & *p) > (signed char)-85;     /* 84 > 4294967211 */
    CHECK(r == 0);
    CHECK(!((84UL & *p) > (signed char)-85));
    CHECK((84UL & *p) < (signed char)-85);
    CHECK(((n & 0x7F) < -1L) == 1);
    CHECK(((unsigned)uc & 0x0F) > (signed char)-1 == 0);
    CHECK(((n & 0x0F) == 15));
    /* a byte-wide operation against a constant beyond a byte */
    CHECK(!((((n ^ 1L) * (unsigned char)23) & 1) > 4294967064UL));
    CHECK((((n * 23) & 3) < 4294967064UL));
    CHECK(!(((zero || (n | 255)) & 227UL) >= 4294967016UL));
    /* a cast to a char drops the high byte of the | */
    CHECK((unsigned char)(zero | 0xFF00u) == 0);
    CHECK(!((unsigned char)(zero | 0xFF00u) != 0));
    CHECK((signed char)(zero | 0x1101u) != 0);
    return report("narrowed_compare_types");
}
