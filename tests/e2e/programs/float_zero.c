/* Floats and doubles compared with zero, in every form a condition takes:
   -0.0 equals 0.0, a denormal is not zero (also when one word of it is 0),
   infinities order by their sign, and a NaN is unequal to zero and neither
   below nor at most zero. One set of condition codes answers a compare and
   the compiler branches on the opposite condition for a false test, so a
   NaN cannot make both x < 0 and x >= 0 false: the run-time library answers
   "greater" for it, and x > 0 and x >= 0 hold. Each value is given by its
   bits, so no constant folding takes part; near values, values computed
   into registers, and @far constant tables are tested. */
#include "check.h"

typedef union { unsigned long bits; float f; } FBits;
typedef union { unsigned long bits[2]; double d; } DBits;

/* One bit per test against zero. */
#define EQ 1
#define NE 2
#define LT 4
#define LE 8
#define GT 16
#define GE 32
#define TR 64
#define NOT 128
#define ZERO (EQ | LE | GE | NOT)
#define POS (NE | GT | GE | TR)
#define NEG (NE | LT | LE | TR)
#define NAN_ (NE | GT | GE | TR)

#define NF 11
FBits fval[NF] = {
    {0x00000000UL}, {0x80000000UL}, {0x00000001UL}, {0x80000001UL}, {0x00010000UL}, {0x3F800000UL},
    {0xBF800000UL}, {0x7F800000UL}, {0xFF800000UL}, {0x7FC00000UL}, {0xFF800001UL},
};
const int fwant[NF] = {ZERO, ZERO, POS, NEG, POS, POS, NEG, POS, NEG, NAN_, NAN_};

#define ND 12
DBits dval[ND] = {
    {{0x00000000UL, 0}}, {{0x80000000UL, 0}}, {{0x00000000UL, 1}}, {{0x80000000UL, 1}},
    {{0x00000001UL, 0}}, {{0x3FF00000UL, 0}}, {{0xBFF00000UL, 0}}, {{0x7FF00000UL, 0}},
    {{0xFFF00000UL, 0}}, {{0x7FF80000UL, 0}}, {{0x7FF00000UL, 1}}, {{0xFFF80000UL, 0}},
};
const int dwant[ND] = {ZERO, ZERO, POS, NEG, POS, POS, NEG, POS, NEG, NAN_, NAN_, NAN_};

@far const FBits far_fval[3] = {{0x80000000UL}, {0x80000001UL}, {0x7FC00000UL}};
@far const DBits far_dval[3] = {{{0x80000000UL, 0}}, {{0x00000000UL, 1}}, {{0xFFF80000UL, 0}}};
const int far_fwant[3] = {ZERO, NEG, NAN_};
const int far_dwant[3] = {ZERO, POS, NAN_};

float fone = 1.0f;
double done = 1.0;

/* The tests as values: each comparison gives 0 or 1, shifted into place. */
int fvalue(float x)
{
    return (x == 0.0f) | (x != 0.0f) << 1 | (x < 0.0f) << 2 | (x <= 0.0f) << 3 | (x > 0.0f) << 4 |
           (x >= 0.0f) << 5 | (x ? TR : 0) | !x << 7;
}

int dvalue(double x)
{
    return (x == 0.0) | (x != 0.0) << 1 | (x < 0.0) << 2 | (x <= 0.0) << 3 | (x > 0.0) << 4 |
           (x >= 0.0) << 5 | (x ? TR : 0) | !x << 7;
}

/* The tests as branches, the constant on either side, in && and ||. */
int fbranch(float x)
{
    int m = 0;
    if (x == 0) m |= EQ;
    if (0 != x) m |= NE;
    if (x < 0) m |= LT;
    if (0 >= x) m |= LE;
    if (x > 0.0f) m |= GT;
    if (0.0f <= x) m |= GE;
    if (x && fone) m |= TR;
    if (!x || !fone) m |= NOT;
    return m;
}

int dbranch(double x)
{
    int m = 0;
    if (x == 0) m |= EQ;
    if (0 != x) m |= NE;
    if (x < 0) m |= LT;
    if (0 >= x) m |= LE;
    if (x > 0.0) m |= GT;
    if (0.0 <= x) m |= GE;
    if (done && x) m |= TR;
    if (!done || !x) m |= NOT;
    return m;
}

/* A value computed into registers (a product, a call) compared directly. */
float ftimes(float x, float y) { return x * y; }
int fcomputed(int i)
{
    return (fval[i].f * fone == 0) | (ftimes(fval[i].f, fone) != 0) << 1 | (fval[i].f * fone < 0) << 2 |
           (ftimes(fval[i].f, fone) <= 0) << 3 | (fval[i].f * fone > 0) << 4 | (ftimes(fval[i].f, fone) >= 0) << 5 |
           (fval[i].f * fone ? TR : 0) | !ftimes(fval[i].f, fone) << 7;
}

int dcomputed(int i)
{
    return (dval[i].d * done == 0) | (dval[i].d * done != 0) << 1 | (dval[i].d * done < 0) << 2 |
           (dval[i].d * done <= 0) << 3 | (dval[i].d * done > 0) << 4 | (dval[i].d * done >= 0) << 5 |
           (dval[i].d * done ? TR : 0) | !(dval[i].d * done) << 7;
}

/* The @far tables compared in place. */
@far int far_fvalue(int i)
{
    return (far_fval[i].f == 0) | (far_fval[i].f != 0) << 1 | (far_fval[i].f < 0) << 2 | (far_fval[i].f <= 0) << 3 |
           (far_fval[i].f > 0) << 4 | (far_fval[i].f >= 0) << 5 | (far_fval[i].f ? TR : 0) | !far_fval[i].f << 7;
}

@far int far_dvalue(int i)
{
    return (far_dval[i].d == 0) | (far_dval[i].d != 0) << 1 | (far_dval[i].d < 0) << 2 | (far_dval[i].d <= 0) << 3 |
           (far_dval[i].d > 0) << 4 | (far_dval[i].d >= 0) << 5 | (far_dval[i].d ? TR : 0) | !far_dval[i].d << 7;
}

int main(void)
{
    int i, bad;
    for (i = 0, bad = 0; i < NF; ++i)
        if (fvalue(fval[i].f) != fwant[i]) {
            printf("float %d as value: %d\n", i, fvalue(fval[i].f));
            ++bad;
        }
    CHECK(bad == 0);
    for (i = 0, bad = 0; i < NF; ++i)
        if (fbranch(fval[i].f) != fwant[i]) {
            printf("float %d as branch: %d\n", i, fbranch(fval[i].f));
            ++bad;
        }
    CHECK(bad == 0);
    for (i = 0, bad = 0; i < NF; ++i)
        if (fcomputed(i) != fwant[i]) {
            printf("float %d computed: %d\n", i, fcomputed(i));
            ++bad;
        }
    CHECK(bad == 0);
    for (i = 0, bad = 0; i < ND; ++i)
        if (dvalue(dval[i].d) != dwant[i]) {
            printf("double %d as value: %d\n", i, dvalue(dval[i].d));
            ++bad;
        }
    CHECK(bad == 0);
    for (i = 0, bad = 0; i < ND; ++i)
        if (dbranch(dval[i].d) != dwant[i]) {
            printf("double %d as branch: %d\n", i, dbranch(dval[i].d));
            ++bad;
        }
    CHECK(bad == 0);
    for (i = 0, bad = 0; i < ND; ++i)
        if (dcomputed(i) != dwant[i]) {
            printf("double %d computed: %d\n", i, dcomputed(i));
            ++bad;
        }
    CHECK(bad == 0);
    for (i = 0, bad = 0; i < 3; ++i)
        if (far_fvalue(i) != far_fwant[i] || far_dvalue(i) != far_dwant[i]) {
            printf("far %d: %d %d\n", i, far_fvalue(i), far_dvalue(i));
            ++bad;
        }
    CHECK(bad == 0);
    return report("float_zero");
}
