/* x = (T)~x and x = (T)-x with T narrower than x: the negation or
   complement cut to T, then widened back; the same without the cast, or
   with a cast no narrower, is a step in place */
#include "check.h"

int i = 1, j = 1, k = 1;
unsigned u = 1;
long l = 1;
unsigned char c = 1;
struct fields { unsigned w : 12; short f : 15; unsigned char b : 3; short one : 1; } g = { 1, 1, 1, 1 };

int main(void)
{
    i = (unsigned char)~i;
    u = (unsigned char)-u;
    l = (unsigned char)~l;
    j = (signed char)~j;
    CHECK(i == 254 && u == 255 && l == 254 && j == -2);
    l = 1;
    l = (int)-l;
    CHECK(l == -1L);
    l = 0x10000L;
    l = (unsigned)~l;
    CHECK(l == 0xffffL);
    g.w = (unsigned char)~g.w;
    g.f = (unsigned char)-g.f;
    g.b = (unsigned char)~g.b;
    CHECK(g.w == 254 && g.f == 255 && g.b == 6);
    /* in place */
    k = ~k;
    c = -c;
    g.w = ~g.w;
    g.b = (unsigned char)-g.b;
    CHECK(k == -2 && c == 255 && g.w == 0xf01 && g.b == 2);
    CHECK((unsigned)(g.one *= -1) == 1 && g.one == 1 && (unsigned char)(g.f *= -1) == 1);
    return report("narrowed_negations_stored_back");
}
