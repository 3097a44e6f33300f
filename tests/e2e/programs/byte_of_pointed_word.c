/* the low byte of an int reached through a global pointer, met by a byte
   in an and or a multiplication: the byte at the pointer's target plus one,
   not the target of the pointer's own second byte */
#include "check.h"

volatile int idx = 1;
unsigned char a[3] = { 27, 212, 2 };
int v = 28;
unsigned w = 0x1234;
int *p = &v;
unsigned *q = &w;
int r;

static signed char id(signed char c) { return c; }

int main(void)
{
    r = (unsigned char)(*p & a[idx]);
    CHECK(r == 20);
    r = (unsigned char)(a[idx] & *p);
    CHECK(r == 20);
    r = (unsigned char)(a[idx] * *p);
    CHECK(r == 0x30);
    r = (unsigned char)(*q & a[idx]);
    CHECK(r == 0x14);
    r = (unsigned char)(*q * a[idx]);
    CHECK(r == 0x10);
    r = id(~(unsigned char)(*p & a[idx]));
    CHECK(r == -21);
    return report("byte_of_pointed_word");
}
