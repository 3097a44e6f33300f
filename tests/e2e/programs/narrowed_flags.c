/* int arithmetic narrowed to char, and long arithmetic narrowed to int,
   compared with constants and tested for truth: the test is of the narrow
   value, not of the flags the wider operation left */
#include "check.h"

volatile int one = 1, minus_one = -1, i256 = 256, big = 0x7F00;
volatile unsigned char uc = 255;
volatile signed char sc = 127;
volatile long lbig = 0xFFFFL, lone = 1;

int main(void)
{
    int taken;
    CHECK((unsigned char)(uc + one) == 0 && (unsigned char)(uc - minus_one) == 0);
    CHECK(!(unsigned char)(uc + one) && ((unsigned char)(uc + one) ? 0 : 1));
    CHECK((unsigned char)(uc + one) != 1 && (unsigned char)(uc + one) < 1);
    CHECK((unsigned char)(uc - one) == 254 && (unsigned char)(one - uc) == 2);
    CHECK((signed char)(sc + one) < 0 && (signed char)(sc + one) == -128);
    CHECK(!((signed char)(sc + one) >= 0) && (signed char)(sc - minus_one) <= -1);
    CHECK((unsigned char)(i256 * one) == 0 && (unsigned char)(uc * i256) == 0);
    CHECK((unsigned char)(i256 & big) == 0 && (unsigned char)(i256 | big) == 0);
    CHECK((unsigned char)(i256 ^ big) == 0 && (unsigned char)(one << 8) == 0);
    CHECK((unsigned char)~big == 255 && (unsigned char)-i256 == 0 && (signed char)(big + one) > 0);
    CHECK((int)(lbig + lone) == 0 && !(int)(lbig + lone) && (unsigned)(lbig + lone) == 0);
    CHECK((int)(lone << 16) == 0 && (int)(lbig ^ 0xFFFF) == 0 && (int)(lbig + lbig) < 0);
    taken = 0;
    if ((unsigned char)(uc + one))
        taken = 1;
    CHECK(taken == 0);
    if (!(unsigned char)(uc + one))
        taken = 2;
    CHECK(taken == 2);
    while ((signed char)(sc + one) > 0)
        taken = 3;
    CHECK(taken == 2);
    return report("narrowed_flags");
}
