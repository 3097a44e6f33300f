/* addresses as constants inside char arithmetic (a byte of an address is
   taken when the program is linked), compared with longs, and widened to
   long from a signed int */
#include "check.h"

int g3[3], *q = g3, k = 1;
static int sg[4];
char buf[300];
const int table[2] = { 1, 2 };
volatile unsigned char uc = 0x12;
volatile unsigned long ones = 0xFFFFFFFFUL;

static long widened(long a) { return a; }

int main(void)
{
    static int lg[2];
    unsigned char b;
    unsigned long ul = (unsigned)&g3[1];
    int at = (int)&table[1];

    (k == 0) & (q == g3);
    CHECK(((k == 1) & (q == g3)) == 1);
    b = (unsigned char)(int)&g3[1];
    CHECK(b == (unsigned char)((int)g3 + 2));
    CHECK((unsigned char)(uc + (int)&sg[1]) == (unsigned char)(0x12 + (int)sg + 2));
    CHECK((unsigned char)(uc | (int)&lg[1]) == (unsigned char)(0x12 | ((int)lg + 2)));
    CHECK((unsigned char)(uc ^ (int)&buf[259]) == (unsigned char)(0x12 ^ ((int)buf + 259)));
    CHECK((unsigned char)(uc - (int)&buf[259]) == (unsigned char)(0x12 - ((int)buf + 259)));
    uc = (int)&buf[200];
    CHECK(uc == (unsigned char)((int)buf + 200));
    uc |= (int)&buf[7];
    CHECK(uc == (unsigned char)(((int)buf + 200) | ((int)buf + 7)));

    CHECK((ones & (unsigned)&g3[1]) == (unsigned)&g3[1]);
    CHECK(ul == (unsigned)&g3[1] && !(ul != (unsigned)&g3[1]) && ul < (unsigned)&g3[2]);
    CHECK((long)(int)&table[1] == at && widened((int)&table[1]) == at);
    CHECK((long)(int)&table[1] < 0 && (long)(unsigned)&table[1] > 0);
    return report("address_bytes");
}
