/* an integer object combined with a real constant in place (i *= 0.5,
   l -= 0.5, u += 2.5): the operation is made in the real type and only its
   result goes back to the object's type; the constant was cut to the
   object's type first (i *= 0.5 made i 0, l /= 0.5 divided by zero) */
#include "check.h"

int i;
unsigned u;
long l;
unsigned long ul;
unsigned char uc;
signed char sc;
struct { char tag; int m; } s;
short a[3];
volatile int at = 1;

int main(void)
{
    static const struct { long start; int op; long expected; } cases[] = {
        { 16, '*', 8 }, { 16, '/', 32 }, { 16, '+', 18 }, { 16, '-', 12 },
        { -7, '*', -3 }, { -7, '/', -14 }, { -7, '+', -4 }, { -7, '-', -10 },
    };
    int k;
    for (k = 0; k < (int)(sizeof cases / sizeof cases[0]); k++) {
        i = (int)cases[k].start;
        l = cases[k].start;
        s.m = (int)cases[k].start;
        a[at] = (short)cases[k].start;
        switch (cases[k].op) {
        case '*': i *= 0.5; l *= 0.5; s.m *= 0.5f; a[at] *= 0.5; break;
        case '/': i /= 0.5; l /= 0.5; s.m /= 0.5f; a[at] /= 0.5; break;
        case '+': i += 2.5; l += 2.5; s.m += 2.5f; a[at] += 2.5; break;
        case '-': i -= 3.5; l -= 3.5; s.m -= 3.5f; a[at] -= 3.5; break;
        }
        CHECK(i == cases[k].expected && l == cases[k].expected);
        CHECK(s.m == cases[k].expected && a[at] == cases[k].expected);
    }
    u = 40000u;
    u *= 1.5;
    CHECK(u == 60000u);
    u = 1;
    u -= 0.5;
    CHECK(u == 0);
    ul = 0xfffffffeUL;
    ul *= 0.99;
    CHECK(ul == 4252017621UL);
    uc = 200;
    uc *= 1.25f;
    CHECK(uc == 250);
    sc = -100;
    sc /= 0.8;
    CHECK(sc == -125);
    /* a constant a local holds is the same constant */
    {
        float f = -768.380493f;
        unsigned x = 32766;
        x += f;
        CHECK(x == 31997u);
    }
    /* a plain store still takes the constant in the object's type */
    i = 2.9;
    l = -2.9;
    CHECK(i == 2 && l == -2L);
    return report("compound_real_constants");
}
