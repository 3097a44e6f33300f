/* targets: 3 */
/* Unary minus on reals kept in @far RAM (behind RPAGE) and in @gpage data
   flips the sign bit whatever the value: zeros of either sign, subnormals
   (also with a high word of 0), infinities, copied and in place. */
#include "check.h"

typedef union { unsigned long w[2]; double d; } DBits;
typedef union { unsigned long w; float f; } FBits;

#define SIGN 0x80000000UL
#define N 5

const unsigned long dvalue[N][2] = {
    {0x00000000UL, 0x00000000UL}, {0x80000000UL, 0x00000000UL}, {0x00000000UL, 0x00000001UL},
    {0x00000000UL, 0x80000000UL}, {0xfff00000UL, 0x00000000UL}};
const unsigned long fvalue[N] = {0x00000000UL, 0x80000000UL, 0x00000001UL, 0x00008000UL, 0xff800000UL};

@far DBits fd, fd2;
@far FBits ff, ff2;
@gpage DBits gd, gd2;
@gpage FBits gf, gf2;

int dflipped(double d, int i)
{
    DBits u;
    u.d = d;
    return u.w[0] == (dvalue[i][0] ^ SIGN) && u.w[1] == dvalue[i][1];
}
int fflipped(float f, int i)
{
    FBits u;
    u.f = f;
    return u.w == (fvalue[i] ^ SIGN);
}

int failed_cases;

void expect(int ok, const char *form, int i)
{
    if (!ok) {
        printf("%s: case %d\n", form, i);
        ++failed_cases;
    }
}

int main(void)
{
    int i;
    for (i = 0; i < N; ++i) {
        fd.w[0] = dvalue[i][0];
        fd.w[1] = dvalue[i][1];
        fd2.d = -fd.d;
        expect(dflipped(fd2.d, i), "far double", i);
        fd.d = -fd.d;
        expect(dflipped(fd.d, i), "far double in place", i);
        gd.w[0] = dvalue[i][0];
        gd.w[1] = dvalue[i][1];
        gd2.d = -gd.d;
        expect(dflipped(gd2.d, i), "global double", i);
        gd.d = -gd.d;
        expect(dflipped(gd.d, i), "global double in place", i);
        ff.w = fvalue[i];
        ff2.f = -ff.f;
        expect(fflipped(ff2.f, i), "far float", i);
        ff.f = -ff.f;
        expect(fflipped(ff.f, i), "far float in place", i);
        gf.w = fvalue[i];
        gf2.f = -gf.f;
        expect(fflipped(gf2.f, i), "global float", i);
        gf.f = -gf.f;
        expect(fflipped(gf.f, i), "global float in place", i);
    }
    CHECK(failed_cases == 0);
    return report("real_negation_far");
}
