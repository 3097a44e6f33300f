/* -(-x) and ~(~x) through casts: the inner cast's type stays, and a negation
   in a promoted char type is not undone */
#include "check.h"

unsigned vu(unsigned v) { return v; }
long vl(long v) { return v; }

int main(void)
{
    unsigned u = vu(60865u);
    long l = vl(384L), m = vl(70000L), n = vl(383L);
    unsigned long r;

    CHECK((long)(~(int)(~u)) == -4671L);
    r = (unsigned long)(~(int)(~u));
    CHECK(r == 0xFFFFEDC1UL);
    CHECK(-(signed char)(-l) == 128);
    CHECK(~(signed char)(~l) == -128);
    CHECK(-(unsigned)(-m) == 4464u);
    CHECK(-(int)(-m) == 4464);
    CHECK(~(unsigned char)(~n) == -129 && ~(signed char)(~n) == 127);
    return report("unary_of_casts");
}
