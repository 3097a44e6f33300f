/* a field of a char or short unit is promoted to int, as an unsigned char
   is: divided by, or dividing, a value that may be negative it divides as an
   int (a field of an int unit of more than 8 bits is an unsigned int, and
   divides as one) */
#include "check.h"

struct B { unsigned char m; unsigned short c : 9; unsigned char d : 5; };
struct I { unsigned int e : 4; unsigned int w : 12; };

struct B bs[2];
struct I bi;
int x = -100, k = -3;
long lx = -100000L;
unsigned char uc = 3;

int main(void)
{
    int r;
    long l;

    bs[0].c = 151; bs[0].d = 3; bs[1].c = 500; bi.e = 3; bi.w = 3;
    CHECK(x / bs[0].d == -33 && x % bs[0].d == -1);
    CHECK(x / bs[0].d == x / uc);
    CHECK(x / bs[0].c == 0 && bs[0].c / k == -50 && bs[0].c % k == 1);
    r = bs[0].c / -1;
    CHECK(r == -151 && bs[0].c % -1 == 0);
    l = lx / bs[0].d;
    CHECK(l == -33333L);
    CHECK(bs[0].c / 2 == 75 && bs[0].c % 16 == 7);
    CHECK(x / bi.w == 21812);
    bs[0].c /= k;
    CHECK(bs[0].c == 462 && bs[1].c == 500);
    bs[0].c = 151;
    bs[0].c %= -2;
    CHECK(bs[0].c == 1);
    bs[0].d = 7;
    bs[0].d /= -1;
    CHECK(bs[0].d == 25 && bs[0].c == 1);
    return report("bitfield_signed_division");
}
