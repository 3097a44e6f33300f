/* a compound assignment to a bit-field with a long operand is computed in
   long, then cut to the field's width */
#include "check.h"

struct {
    unsigned u16 : 16;
    unsigned u12 : 12;
    int s10 : 10;
} bits;

int main(void)
{
    bits.u16 = 57866;
    bits.u16 %= -132L;
    CHECK(bits.u16 == 50);
    bits.u12 = 3000;
    bits.u12 /= -34L;
    CHECK(bits.u12 == 4008);        /* -88 in 12 bits */
    bits.u16 = 40000u;
    bits.u16 /= 3L;
    CHECK(bits.u16 == 13333);
    bits.s10 = 300;
    bits.s10 %= -7L;
    CHECK(bits.s10 == 6);
    bits.u12 = 4000;
    bits.u12 *= 70000L;             /* 280000000 mod 4096 */
    CHECK(bits.u12 == 1536);
    return report("bitfield_long_compound");
}
