/* -f of an int-unit field is an int, cut to 16 bits: of a 16-bit field
   holding 65535 it is 1; sums and products of two negations are not
   rewritten into a negated sum where that cut would be lost */
#include "check.h"

struct wide { unsigned f : 16; } g = { 0xffff };
struct two { unsigned a : 4; unsigned w : 12; } h = { 1, 0xfff };
struct longs { long l : 5; } k = { 3 };
long L = 3;
unsigned long UL = 3;

int main(void)
{
    CHECK((-g.f) - (-L) == 4L);
    CHECK((-g.f) * (-L) == -3L);
    CHECK((-g.f) + (-L) == -2L);
    CHECK((-g.f) - (-UL) == 4UL);
    CHECK((unsigned long)((-g.f) - (-k.l)) == 4UL);
    CHECK((g.f | ((-g.f) - (-k.l))) == 0xffffUL);
    CHECK((-h.w) + (-L) == -4098L && (-h.a) - (-L) == 2L);
    return report("field_negation_sums");
}
