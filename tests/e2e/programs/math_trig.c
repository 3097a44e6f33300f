/* The trigonometric and hyperbolic functions of <math.h> and their
   inverses as a program uses them: known values and identities within a
   few units of the last place, and the special values C gives
   (math_trig_single runs the same under -f, where double is a float) */
#include "math_check.h"

/* got within one unit in the last place of the exact value hi + lo (hi
   the value rounded to a double, lo the rest) */
static int within_ulp(double got, double hi, double lo)
{
    int e;
    frexp(hi, &e);
    return fabs((got - hi) - lo) <= ldexp(1.0, e - DBL_MANT_DIG);
}

/* arguments of atan and asin near 1/32, whose results have a small last
   place against the fixed point they are formed in: x, then the exact
   result as hi + lo */
static const double atan_cases[][3] = {
    {0.023918999799274736, 0.023914439863294785, 2.1321231305354083e-19},
    {0.02407076656564277, 0.024066119299266827, 2.925297885484135e-19},
    {0.023124535290982767, 0.023120414709788668, 1.9428493216604266e-19},
};
static const double asin_cases[][3] = {
    {0.017684631243335497, 0.017685553173240783, 5.395453672819778e-19},
    {0.02969766557174165, 0.02970203262114305, 9.856048060230115e-20},
    {0.022567689919649248, 0.022569605981924274, 1.9260159261519259e-19},
};

int main(void)
{
    double pi = 4.0 * atan(one), inf = one / zero, nan = zero / zero;
    double worst;
    int i;

    /* trigonometric */
    CHECK(sin(zero) == 0.0 && cos(zero) == 1.0 && tan(zero) == 0.0);
    CHECK(near(pi, 3.141592653589793, 1) && near(sin(pi / 6.0), 0.5, 4) && near(cos(pi / 3.0), 0.5, 4));
    CHECK(near(tan(pi / 4.0), 1.0, 2) && near(sin(100.0 * one), -0.5063656411097588, 2));
    worst = 0.0;
    for (i = -50; i <= 50; ++i) {
        double s = sin(i * 0.7), c = cos(i * 0.7), d = fabs(s * s + c * c - 1.0);
        if (d > worst)
            worst = d;
    }
    CHECK(worst <= 4.0 * DBL_EPSILON);
    CHECK(is_nan(sin(inf)) && is_nan(cos(nan)) && is_nan(tan(-inf)));
    CHECK(near(atan2(one, -one), 3.0 * pi / 4.0, 2) && near(atan2(zero, -one), pi, 1) && atan2(-zero, one) == 0.0 && one / atan2(-zero, one) < 0);
    CHECK(near(atan2(-one, zero), -pi / 2.0, 1) && near(atan(inf), pi / 2.0, 1) && near(atan(-one), -pi / 4.0, 1));
    CHECK(near(asin(one), pi / 2.0, 1) && near(acos(-one), pi, 1) && acos(one) == 0.0 && near(asin(0.5 * one), pi / 6.0, 2));
    CHECK(is_nan(asin(two)) && is_nan(acos(-two)));
    for (i = 0; i < 3; ++i) {
        CHECK(within_ulp(atan(atan_cases[i][0]), atan_cases[i][1], atan_cases[i][2]));
        CHECK(within_ulp(-atan(-atan_cases[i][0]), atan_cases[i][1], atan_cases[i][2]));
        CHECK(within_ulp(asin(asin_cases[i][0]), asin_cases[i][1], asin_cases[i][2]));
    }

    /* hyperbolic */
    CHECK(sinh(zero) == 0.0 && cosh(zero) == 1.0 && tanh(zero) == 0.0 && tanh(100.0 * one) == 1.0);
    CHECK(near(sinh(one), 1.1752011936438014, 1) && near(cosh(one), 1.5430806348152437, 1) &&
          near(tanh(0.5 * one), 0.46211715726000974, 1));
    CHECK(cosh(1000.0 * one) == inf && sinh(-1000.0 * one) == -inf && tanh(-inf) == -1.0);
    return report("math_trig");
}
