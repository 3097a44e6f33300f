/* Unary minus on reals flips the sign bit whatever the value: +0 and -0
   swap, a subnormal (also one whose high word is 0) changes sign, and so
   do infinities and NaNs. Each value is given by its bits and each result
   is read back as bits, in every form a negation takes: memory to memory,
   in place, a local, through pointers, a value in registers (argument,
   call result), an argument written as -x; then the uses a sign is for
   (1/-x, copysign-like choices) and the forms the parser folds or
   leaves, and -(a - b), which is -0 where b - a is +0. Under -f
   (real_negation_single) double is a float. */
#include "check.h"

#if __VRNL__ & 2
#define DWORDS 1
#else
#define DWORDS 2
#endif

typedef union { unsigned long w[DWORDS]; double d; } DBits;
typedef union { unsigned long w; float f; } FBits;

#define SIGN 0x80000000UL
#define N 11

/* bits of a double (high word first), of the same value's float */
const struct { unsigned long d[2]; unsigned long f; } value[N] = {
    {{0x00000000UL, 0x00000000UL}, 0x00000000UL}, /* +0 */
    {{0x80000000UL, 0x00000000UL}, 0x80000000UL}, /* -0 */
    {{0x00000000UL, 0x00000001UL}, 0x00000001UL}, /* the smallest subnormal */
    {{0x00000000UL, 0x80000000UL}, 0x00008000UL}, /* a subnormal, high word 0 */
    {{0x800fffffUL, 0xffffffffUL}, 0x807fffffUL}, /* the largest subnormal, negative */
    {{0x3ff80000UL, 0x00000000UL}, 0x3fc00000UL}, /* 1.5 */
    {{0xc0000000UL, 0x00000000UL}, 0xc0000000UL}, /* -2 */
    {{0x7fefffffUL, 0xffffffffUL}, 0x7f7fffffUL}, /* the largest finite */
    {{0x7ff00000UL, 0x00000000UL}, 0x7f800000UL}, /* +infinity */
    {{0xfff00000UL, 0x00000000UL}, 0xff800000UL}, /* -infinity */
    {{0x7ff80000UL, 0x00000000UL}, 0x7fc00000UL}, /* a quiet NaN */
};
#define NAN_CASE 10

double dx, dy, one = 1.0, zero = 0.0;
double *dp = &dy, *dq = &dx;
float fx, fy, fone = 1.0f;
float *fp = &fy, *fq = &fx;

DBits dbits_of(double d) { DBits u; u.d = d; return u; }
unsigned long fbits_of(float f) { FBits u; u.f = f; return u.w; }
double dvalue(int i)
{
    DBits u;
#if DWORDS == 1
    u.w[0] = value[i].f;
#else
    u.w[0] = value[i].d[0];
    u.w[1] = value[i].d[1];
#endif
    return u.d;
}
float fvalue(int i) { FBits u; u.w = value[i].f; return u.f; }

/* The result of a form is stored here and read back as bits: no
   conversion comes between (a float argument travels as a double, and a
   NaN's sign is not kept through a conversion or arithmetic). */
DBits dr;
FBits fr;
int dflipped(int i)
{
#if DWORDS == 1
    return dr.w[0] == (value[i].f ^ SIGN);
#else
    return dr.w[0] == (value[i].d[0] ^ SIGN) && dr.w[1] == value[i].d[1];
#endif
}
int fflipped(int i) { return fr.w == (value[i].f ^ SIGN); }
int dnegative(double d) { return (dbits_of(d).w[0] & SIGN) != 0; }

double dneg(double a) { return -a; }
double dsame(double a) { return a; }
float fneg(float a) { return -a; }
float fsame(float a) { return a; }

/* mag with the sign of s, as copysign has it */
double dwith_sign(double mag, double s)
{
    double m = dnegative(mag) ? -mag : mag;
    return dnegative(s) ? -m : m;
}

int failed_cases;
#define DEXPECT(e, form) (dr.d = (e), expect(dflipped(i), form, i))
#define FEXPECT(e, form) (fr.f = (e), expect(fflipped(i), form, i))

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
    double dl;
    float fl;

    for (i = 0; i < N; ++i) {
        dx = dvalue(i);
        dy = -dx;
        DEXPECT(dy, "double memory");
        dx = -dx;
        DEXPECT(dx, "double in place");
        dx = dvalue(i);
        dl = dx;
        dl = -dl;
        DEXPECT(dl, "double local");
        *dp = -*dq;
        DEXPECT(dy, "double pointers");
        DEXPECT(dneg(dx), "double argument");
        DEXPECT(-dsame(dx), "double call result");
        DEXPECT(- -(-dx), "double triple minus");
        DEXPECT(dsame(-dx), "double -x argument");
        if (i != NAN_CASE)
            DEXPECT(-dx * one, "double -x * 1");

        fx = fvalue(i);
        fy = -fx;
        FEXPECT(fy, "float memory");
        fx = -fx;
        FEXPECT(fx, "float in place");
        fx = fvalue(i);
        fl = fx;
        fl = -fl;
        FEXPECT(fl, "float local");
        *fp = -*fq;
        FEXPECT(fy, "float pointers");
        FEXPECT(-fsame(fx), "float call result");
        if (i != NAN_CASE) {
            FEXPECT(fneg(fx), "float argument");
            FEXPECT(fsame(-fx), "float -x argument");
            FEXPECT(-fx * fone, "float -x * 1");
            FEXPECT((float)-(double)fx, "float through double");
        }
    }
    CHECK(failed_cases == 0);

    /* the sign a zero keeps shows in a division */
    dx = zero;
    CHECK(one / -dx < 0 && one / -(-dx) > 0 && one / dneg(dx) < 0);
    fx = 0.0f;
    CHECK(fone / -fx < 0 && fone / fneg(fx) < 0 && fone / -fneg(fx) > 0);

    /* copysign-like: a magnitude takes another value's sign */
    CHECK(dnegative(dwith_sign(zero, -one)) && !dnegative(dwith_sign(-zero, one)));
    CHECK(dnegative(dwith_sign(zero, -zero)) && !dnegative(dwith_sign(-zero, zero)));
    CHECK(dwith_sign(2.5, -zero) == -2.5 && dwith_sign(-2.5, zero) == 2.5);

    /* forms the parser folds */
    dl = 0.0;
    dl = -dl;
    CHECK(dnegative(dl) && dnegative(-0.0) && dnegative(-(0.0)) && !dnegative(-(-0.0)));
    fl = 0.0f;
    CHECK((fbits_of(-fl) & SIGN) && (fbits_of(-0.0f) & SIGN) && !(fbits_of(- -0.0f) & SIGN));
    /* 0 - x is not -x: it gives +0 for x = +0 */
    CHECK(!dnegative(0 - zero) && !dnegative(0.0 - zero) && !dnegative(0 - -zero));
    fx = 0.0f;
    CHECK(!(fbits_of(0 - fx) & SIGN) && !(fbits_of(0.0f - fx) & SIGN));
    /* -(a - b) is not b - a: for a == b it is -0 where b - a is +0 */
    dx = 1.5;
    dy = 1.5;
    dl = dx;
    CHECK(dnegative(-(dx - dy)) && !dnegative(dy - dx) && one / -(dx - dy) < 0);
    CHECK(dnegative(-(dl - dy)) && dnegative(dsame(-(dx - dl))) && dnegative(-(dsame(dx) - dy)));
    dl = -(dx - dy);
    CHECK(dnegative(dl) && dl == 0 && -(dx - 2.5) == 1);
    dx = -(dx - dy);
    CHECK(dnegative(dx));
    fx = 1.5f;
    fy = 1.5f;
    fl = fx;
    CHECK((fbits_of(-(fx - fy)) & SIGN) && !(fbits_of(fy - fx) & SIGN) && fone / -(fx - fy) < 0);
    CHECK((fbits_of(fsame(-(fx - fl))) & SIGN) && (fbits_of(-(fsame(fx) - fy)) & SIGN));
    fl = -(fl - fy);
    CHECK((fbits_of(fl) & SIGN) && fl == 0 && -(fx - 2.5f) == 1);
    /* nor is 0 / x always 0: -0 for a negative x, a NaN for 0 */
    dl = 0 / -one;
    CHECK(dnegative(dl) && dl == 0);
    dl = 0 / zero;
    CHECK(dl != dl);
    return report("real_negation");
}
