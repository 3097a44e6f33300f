/* Shifts of chars, shorts and ints widened to the shift's own type: the
   widening conversion is dropped and the shift works on the narrow object
   itself, which must still give the value of the widened one. */
#include "../../../../tests/e2e/programs/check.h"

char c = -3;
unsigned char uc = 0xC5;
short s = -1234;
unsigned short us = 0xBEEF;
int i = 0x1234;
int ni = -0x1234;
unsigned int ui = 0x8421;

int main(void)
{
    int r;
    unsigned int ur;
    char rc;
    long l;
    unsigned long ul;
    static char sc = -100;
    r = c << 3;           CHECK(r == -24);
    r = c >> 1;           CHECK(r == -2);
    r = uc << 7;          CHECK(r == 0x6280);
    ur = uc << 8;         CHECK(ur == 0xC500u);
    r = s >> 3;           CHECK(r == -155);
    rc = s >> 8;          CHECK(rc == -5);
    ur = us >> 4;         CHECK(ur == 0x0BEEu);
    l = (long)i << 12;    CHECK(l == 0x1234000L);
    l = (long)ni << 4;    CHECK(l == -0x12340L);
    l = (long)ni >> 4;    CHECK(l == -0x124L);
    ul = (unsigned long)us << 9;  CHECK(ul == 0x17DDE00UL);
    ul = (unsigned long)ui << 16; CHECK(ul == 0x84210000UL);
    ul = (unsigned long)uc << 24; CHECK(ul == 0xC5000000UL);
    l = (long)c << 20;    CHECK(l == -0x300000L);
    l = (long)sc >> 2;    CHECK(l == -25L);
    rc = (char)((long)s >> 8); CHECK(rc == -5);
    return report("shift_widening");
}
