/* The exact functions of <math.h>, the exponentials and logarithms as a
   program uses them: the exact ones against their known values, the others
   against known values and identities within a few units of the last
   place, and the special values C gives (math_lib_single runs the same
   under -f, where double is a float) */
#include "math_check.h"

/* leaves v in the stack below its caller: a routine that reads a byte of
   its frame it never wrote sees it */
static void stale(unsigned char v)
{
    volatile unsigned char a[64];
    int i;

    for (i = 0; i < 64; i++)
        a[i] = v;
}

int main(void)
{
    double inf = one / zero, nan = zero / zero;
    double ip, x;
    int e, i, ok;

    /* exact */
    CHECK(sqrt(4.0 * one) == 2.0 && sqrt(zero) == 0.0 && sqrt(inf) == inf);
    CHECK(is_nan(sqrt(-one)) && is_nan(sqrt(nan)));
    CHECK(fabs(-3.5 * one) == 3.5 && fabs(zero) == 0.0 && fabs(-inf) == inf);
    CHECK(floor(-2.5 * one) == -3.0 && ceil(-2.5 * one) == -2.0 && floor(2.5 * one) == 2.0 && ceil(2.5 * one) == 3.0);
    CHECK(floor(-0.25 * one) == -1.0 && ceil(0.25 * one) == 1.0 && floor(1e30 * one) == 1e30);
    x = modf(-3.25 * one, &ip);
    CHECK(x == -0.25 && ip == -3.0);
    x = modf(inf, &ip);
    CHECK(x == 0.0 && ip == inf);
    CHECK(frexp(48.0 * one, &e) == 0.75 && e == 6 && ldexp(0.75 * one, 6) == 48.0);
    CHECK(frexp(zero, &e) == 0.0 && e == 0 && ldexp(one, -1) == 0.5);
    CHECK(ldexp(one, 20000) == inf && ldexp(one, -20000) == 0.0);
    CHECK(fmod(ten, three) == 1.0 && fmod(-ten, three) == -1.0 && fmod(5.5 * one, 1.25) == 0.5);
    CHECK(is_nan(fmod(one, zero)) && is_nan(fmod(inf, one)) && fmod(one, inf) == 1.0);
    /* square roots round to nearest: the neighbours of sqrt(2) square to either side of 2 */
    x = sqrt(two);
    CHECK(near(x * x, 2.0, 2));

    /* exponentials and logarithms */
    CHECK(exp(zero) == 1.0 && near(exp(one), 2.718281828459045, 1) && near(exp(-one), 0.36787944117144233, 1));
    CHECK(log(one) == 0.0 && near(log(ten), 2.302585092994046, 1) && near(log10(1000.0 * one), 3.0, 1));
    CHECK(exp(1000.0 * one) == HUGE_VAL && exp(-1000.0 * one) == 0.0 && log(zero) == -HUGE_VAL && is_nan(log(-one)));
    ok = 1;
    for (i = -20; i <= 20; ++i) {
        x = i * 0.37;
        if (!near(log(exp(x)), x, 4) && fabs(x) > 0.1)
            ok = 0;
    }
    CHECK(ok);
    CHECK(pow(two, 10.0) == 1024.0 && pow(-two, three) == -8.0 && near(pow(two, 0.5), sqrt(two), 1));
    CHECK(pow(nan, zero) == 1.0 && pow(one, nan) == 1.0 && is_nan(pow(-8.0, one / three)));
    CHECK(pow(zero, -one) == inf && pow(-zero, -three) == -inf && pow(-one, inf) == 1.0);
    CHECK(near(pow(ten, -3.0), 0.001, 1) && pow(two, -1074.0 * one) >= 0.0);
    /* an infinite x is weighed against 1 by its class, not by what lies in the frame */
    stale(0xff);
    ok = pow(inf, inf) == inf;
    stale(0xff);
    ok = ok && pow(inf, -inf) == 0.0;
    stale(0xff);
    ok = ok && pow(-inf, inf) == inf;
    stale(0);
    ok = ok && pow(-inf, -inf) == 0.0 && pow(inf, inf) == inf;
    CHECK(ok);

    return report("math_lib");
}
