/* x = (narrower type)(x op y): the operation is cut to the cast's type
   before the store, so it is not made x op= y in the target's width. */
#include "check.h"

int n = 300;
unsigned u = 300;
long l = 70000;
unsigned g = 24797;
long w = 129;
int i = 129;
unsigned char uc = 200;

int main(void)
{
    int a = 300;
    unsigned h = 24797;
    n = (unsigned char)(n + 1);
    CHECK(n == 45);
    u = (unsigned char)(u + 1);
    CHECK(u == 45);
    a = (unsigned char)(a + 1);
    CHECK(a == 45);
    l = (unsigned short)(l + 1);
    CHECK(l == 4465);
    g = (signed char)(g ^ w);
    CHECK(g == 0x5c);
    h = (signed char)(h ^ i);
    CHECK(h == 0x5c);
    n = 1000;
    n = (signed char)(n * 3);
    CHECK(n == -72);
    uc = (unsigned char)(uc + 100);   /* same width: stays a compound step */
    CHECK(uc == 44);
    l = 100000;
    l = (int)(l - 1);
    CHECK(l == -31073);
    return report("narrowed_self_assignment");
}
