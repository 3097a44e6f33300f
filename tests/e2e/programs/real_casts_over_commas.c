/* a cast to or from a real type over a comma: the comma's value is made in
   the cast's type once (it failed to compile, "PANIC! VOID", and a long
   made from a double beside a compare compared the wrong way round) */
#include "check.h"

char c = -7;
unsigned char uc = 200;
unsigned m;
int calls;
double d = 1000.75;
unsigned long g = 0x12345678;

static int f(void) { calls++; return 1; }

int main(void)
{
    double x = (double)(m++, c);
    double y = (double)(m++, uc);
    long l = (long)(m++, d);
    unsigned long ul = (unsigned long)(m++, d);
    float fl = (float)(m++, d);
    int r;

    CHECK(x == -7.0 && y == 200.0 && m == 5);
    CHECK(l == 1000L && ul == 1000ul && fl == 1000.75f);
    r = g >> 24 > (long)(m ^= 8, d) || f();
    CHECK(r == 1 && calls == 1 && m == 13);
    r = g >> 24 > (long)(f(), d) || f();
    CHECK(r == 1 && calls == 3);
    return report("real_casts_over_commas");
}
