/* a bit-field combined in place with a float (f += x, f = f * x): the
   operation is made in float and the result stored into the field (no
   code was found for it: PANIC! VOID); a place reached with effects is
   reached once */
#include "check.h"

struct fields {
    unsigned char low : 3;
    unsigned char f : 5;
    unsigned w : 12;
    unsigned long big : 20;
} s[3], *p;

volatile float half = 0.5f, two_and_half = 2.5f, third = 0.33333334f;
int steps;

static struct fields *next(void) { ++steps; return &s[1]; }

int main(void)
{
    unsigned long r;
    s[0].low = 5;
    s[0].f = 7;
    s[0].w = 1000;
    s[0].big = 100000UL;
    s[0].f *= two_and_half;
    s[0].w /= two_and_half;
    s[0].big -= half;
    CHECK(s[0].f == 17 && s[0].w == 400 && s[0].big == 99999UL && s[0].low == 5);
    s[0].f = s[0].f + third;
    s[0].w = s[0].w * half;
    s[0].big = s[0].big / third;
    CHECK(s[0].f == 17 && s[0].w == 200 && s[0].big == 299997UL);
    r = (s[0].f += 20.0f);      /* cut to the field's 5 bits */
    CHECK(r == 5 && s[0].f == 5 && s[0].low == 5);
    next()->f = 3;
    next()->w = 7;
    steps = 0;
    next()->f *= two_and_half;
    next()->w -= third;
    CHECK(s[1].f == 7 && s[1].w == 6 && steps == 2);
    p = s;
    (p++)->f += two_and_half;
    CHECK(p == &s[1] && s[0].f == 7);
    return report("field_float_compound");
}
