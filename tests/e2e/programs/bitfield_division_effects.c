/* a field of a char or short unit divided in place by a value that may be
   negative, where reaching the field has effects (a step, a call, a volatile
   object): the effects happen once and the field divides as the int it is
   promoted to */
#include "check.h"

struct S { unsigned char f : 7; unsigned short g : 10; };

struct S s[3] = {{100, 500}, {90, 400}, {80, 300}};
volatile struct S v = {60, 301};
int k = -3, i, calls;

int next(void) { ++calls; return i++; }

int main(void)
{
    struct S *p = s;
    int r;

    i = 0; s[next()].f /= k;
    CHECK(s[0].f == 95 && i == 1 && calls == 1);
    i = 1; s[i++].g %= k;
    CHECK(s[1].g == 1 && i == 2 && s[2].g == 300);
    i = 2; r = (s[i--].f /= k);
    CHECK(s[2].f == 102 && r == 102 && i == 1 && s[1].f == 90);
    p++->g /= k;
    CHECK(s[0].g == 858 && p == &s[1] && s[1].g == 1);
    v.f /= k;
    v.g %= -7;
    CHECK(v.f == 108 && v.g == 0);
    i = 0; calls = 0;
    s[next()].f %= k ? k : 1;
    CHECK(s[0].f == 2 && calls == 1 && i == 1);
    return report("bitfield_division_effects");
}
