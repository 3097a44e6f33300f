/* Helpers of the math programs: operands the compiler cannot fold, a
   comparison within units of the last place, the NaN test */
#include "check.h"
#include <float.h>
#include <math.h>

volatile double zero = 0.0, one = 1.0, two = 2.0, three = 3.0, ten = 10.0;

/* got within `units` units of the last place of want */
static int near(double got, double want, double units)
{
    double tolerance = fabs(want) * DBL_EPSILON * units;
    if (tolerance < DBL_MIN)
        tolerance = DBL_MIN;
    return fabs(got - want) <= tolerance;
}

static int is_nan(double x)
{
    return x != x;
}
