/* targets: 3 */
/* Floats and doubles in @gpage objects compared with zero: the value is
   read by global addressing and compared by the run-time library, so -0.0
   equals 0.0, a denormal is not zero and a NaN is neither zero nor below it. */
#include "check.h"

typedef union { unsigned long bits; float f; } FBits;
typedef union { unsigned long bits[2]; double d; } DBits;

#define EQ 1
#define NE 2
#define LT 4
#define LE 8
#define GT 16
#define GE 32
#define TR 64
#define NOT 128

@gpage FBits gf[4] = {{0x80000000UL}, {0x00000001UL}, {0xBF800000UL}, {0x7FC00000UL}};
@gpage DBits gd[4] = {{{0x80000000UL, 0}}, {{0x80000000UL, 1}}, {{0x7FF00000UL, 0}}, {{0xFFF80000UL, 0}}};
const int fwant[4] = {EQ | LE | GE | NOT, NE | GT | GE | TR, NE | LT | LE | TR, NE | GT | GE | TR};
const int dwant[4] = {EQ | LE | GE | NOT, NE | LT | LE | TR, NE | GT | GE | TR, NE | GT | GE | TR};

int fvalue(int i)
{
    return (gf[i].f == 0) | (gf[i].f != 0) << 1 | (gf[i].f < 0) << 2 | (gf[i].f <= 0) << 3 | (gf[i].f > 0) << 4 |
           (gf[i].f >= 0) << 5 | (gf[i].f ? TR : 0) | !gf[i].f << 7;
}

int dvalue(int i)
{
    int m = 0;
    if (gd[i].d == 0) m |= EQ;
    if (gd[i].d != 0) m |= NE;
    if (gd[i].d < 0) m |= LT;
    if (gd[i].d <= 0) m |= LE;
    if (gd[i].d > 0) m |= GT;
    if (gd[i].d >= 0) m |= GE;
    if (gd[i].d) m |= TR;
    if (!gd[i].d) m |= NOT;
    return m;
}

int main(void)
{
    int i, bad = 0;
    for (i = 0; i < 4; ++i)
        if (fvalue(i) != fwant[i] || dvalue(i) != dwant[i]) {
            printf("%d: %d %d\n", i, fvalue(i), dvalue(i));
            ++bad;
        }
    CHECK(bad == 0);
    CHECK(!gf[0].f && gf[1].f && !gd[0].d && gd[1].d);
    return report("float_zero_gpage");
}
