/* A negated real zero written in the source keeps its sign: -0.0 has the
   sign bit set in file-level and local initialisers, in assignments and as
   an argument, while it still compares equal to 0.0. */
#include "check.h"

typedef union { unsigned long bits; float f; } FBits;
typedef union { unsigned long bits[2]; double d; } DBits;

FBits gf = {0};
DBits gd = {{0, 0}};
float nzf = -0.0f;
double nzd = -0.0;
float pzf = 0.0f;

unsigned long fbits(float f) { FBits u; u.f = f; return u.bits; }
unsigned long dhigh(double d) { DBits u; u.d = d; return u.bits[0]; }

int main(void)
{
    float f = -0.0f;
    double d = -0.0;
    CHECK(fbits(nzf) == 0x80000000UL);
    CHECK(dhigh(nzd) == 0x80000000UL);
    CHECK(fbits(pzf) == 0UL);
    CHECK(fbits(f) == 0x80000000UL);
    CHECK(dhigh(d) == 0x80000000UL);
    gf.f = -0.0f;
    CHECK(gf.bits == 0x80000000UL);
    gd.d = -0.0;
    CHECK(gd.bits[0] == 0x80000000UL && gd.bits[1] == 0UL);
    CHECK(fbits(-0.0f) == 0x80000000UL);
    CHECK(dhigh(-(0.0)) == 0x80000000UL);
    CHECK(nzf == 0.0f);
    CHECK(nzd == 0.0);
    CHECK(fbits(- -0.0f) == 0UL);
    return report("signed_zero");
}
