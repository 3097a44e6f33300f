/* double arithmetic in iterative algorithms: Newton square roots, series for e, polynomial evaluation */
#include "check.h"

/* Three iterative double computations are checked, against exact values where the result is
   representable and between close bounds for the root of 2 and e. The Newton loop runs a fixed 60
   rounds with no convergence test. */
static double sqrt_newton(double v)
{
    double x = v > 1.0 ? v : 1.0;
    int i;
    for (i = 0; i < 60; ++i)
        x = 0.5 * (x + v / x);
    return x;
}

static double series_e(void)
{
    double e = 1.0, term = 1.0;
    int n;
    for (n = 1; n < 20; ++n) {
        /* Dividing the previous term by n gives 1/n! without computing a factorial. */
        term /= n;
        e += term;
    }
    return e;
}

static double horner(const double *c, int n, double x)
{
    double r = 0.0;
    while (n--) r = r * x + *c++;
    return r;
}

int main(void)
{
    static const double poly[4] = {2.0, -3.0, 0.5, 7.0};   /* 2x^3 - 3x^2 + 0.5x + 7 */
    double r = sqrt_newton(2.0);
    CHECK(r * r > 1.9999999999999 && r * r < 2.0000000000001);
    CHECK(sqrt_newton(144.0) == 12.0 && sqrt_newton(0.25) == 0.5);
    r = series_e();
    CHECK(r > 2.718281828459 && r < 2.718281828460);
    /* Coefficients run from the highest power down: at 2.0 r goes 2, 1, 2.5, 12. */
    CHECK(horner(poly, 4, 2.0) == 12.0 && horner(poly, 4, -1.0) == 1.5);
    return report("double_math");
}
