/* a cast of a compound assignment's value: the value is the one stored in
   the target, then converted as the cast says */
#include "check.h"

volatile signed char v3 = -56;
volatile int one = 1, n300 = 300;
unsigned char s0;

int main(void)
{
    int r, i;

    s0 = 254; r = (signed char)(s0 += one); CHECK(r == -1 && s0 == 255);
    s0 = 255; r = (signed char)(s0 %= 30375); CHECK(r == -1);
    s0 = 255; r = (signed char)(s0 /= one); CHECK(r == -1);
    s0 = 255; r = (signed char)(s0 >>= one); CHECK(r == 127);
    s0 = 254; CHECK((unsigned)v3 < (signed char)(s0 += one));
    s0 = 255;
    CHECK(!((unsigned)(long)v3 >= (signed char)(s0 %= 30375)));
    i = 0; r = (signed char)(i += n300); CHECK(i == 300 && r == 44);
    i = 0; r = (unsigned)(i -= one); CHECK(r == -1 && i == -1);
    return report("cast_compound_values");
}
