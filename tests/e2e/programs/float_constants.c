/* Constant expressions of type float are computed as the run-time float
   routines compute them: each operation, cast, assignment, argument and
   initialisation of a float rounds to a single, a float constant is the
   single nearest its text, and a mixed comparison or operation converts
   the integer or double side as the run-time does. Each check sets a
   folded expression against the same expression computed at run time. */
#include <float.h>
#include "check.h"

float vf(float v) { return v; }
double vd(double v) { return v; }
long vl(long v) { return v; }
unsigned long vul(unsigned long v) { return v; }
float pass(float v) { return v; }

const float tenth_k = 0.1;
float tenth_s = 0.1;
double tenth_from_float = 0.1f;
float from_ulong = 4294967295UL;
double d_from_ulong = 4294967295UL;
float from_long = 16777217L;

int main(void)
{
    float f;
    double d;

    /* a cast and an assignment drop the extra precision */
    CHECK((float)(1.0f + FLT_EPSILON / 2) - 1.0f == 0.0f);
    CHECK((float)(vf(1.0f) + vf(FLT_EPSILON) / 2) - vf(1.0f) == 0.0f);
    CHECK((float)(1.0 + FLT_EPSILON / 2) - 1.0f == 0.0f);
    CHECK((float)(vd(1.0) + FLT_EPSILON / 2) - vf(1.0f) == 0.0f);
    CHECK(1.0 + FLT_EPSILON / 2 != 1.0 && vd(1.0) + FLT_EPSILON / 2 != 1.0);
    f = 1.0 + FLT_EPSILON / 2;
    CHECK(f == 1.0f);
    f = vd(1.0) + FLT_EPSILON / 2;
    CHECK(f == 1.0f);

    /* float arithmetic rounds each result */
    CHECK(1.0f + FLT_EPSILON / 2 == 1.0f && vf(1.0f) + vf(FLT_EPSILON) / 2 == vf(1.0f));
    CHECK(1.0f / 3.0f == vf(1.0f) / vf(3.0f) && 1.0f / 3.0f != 1.0 / 3.0);
    CHECK(0.1f * 3.0f == vf(0.1f) * vf(3.0f) && 0.1f + 0.2f == vf(0.1f) + vf(0.2f));
    CHECK(16777216.0f + 1.0f == 16777216.0f && vf(16777216.0f) + vf(1.0f) == 16777216.0f);
    CHECK(FLT_MAX * 2.0f == vf(FLT_MAX) * vf(2.0f) && FLT_MAX * 2.0f > FLT_MAX);
    CHECK(FLT_MIN / 4.0f == vf(FLT_MIN) / vf(4.0f) && FLT_MIN / 4.0f != 0.0f);
    CHECK(1e-45f != 0.0f && 1e-45f == vf(1e-45f) && (float)1e-46 == 0.0f);
    CHECK((float)1e39 == vf(FLT_MAX) * vf(2.0f) && (float)-1e39 == -(vf(FLT_MAX) * vf(2.0f)));

    /* a float constant is the single nearest its text */
    CHECK(0.1f != 0.1 && (double)0.1f == (double)vf(0.1f) && (double)vf(0.1f) != vd(0.1));
    CHECK(0.1f == (float)0.1 && 0.1f == vf((float)vd(0.1)));
    CHECK(0.1f + 0.2 == (double)vf(0.1f) + vd(0.2));
    CHECK(16777217.0f == 16777216.0f && 3.4028235e38f == FLT_MAX);

    /* integers meet a float in float */
    CHECK(16777217L - 16777216.0f == 0.0f && vl(16777217L) - vf(16777216.0f) == 0.0f);
    CHECK(16777217L == 16777216.0f && vl(16777217L) == vf(16777216.0f));
    CHECK(16777217L != 16777216.0 && vl(16777217L) != vd(16777216.0));
    CHECK((float)16777217L == 16777216.0f && (long)(float)16777217L == 16777216L);
    CHECK((float)0x7FFFFFFFL == 2147483648.0f && (float)vl(0x7FFFFFFFL) == 2147483648.0f);
    CHECK(4294967295UL == 4294967296.0f && vul(4294967295UL) == vf(4294967296.0f));
    CHECK(4294967295UL + 0.0 == 4294967295.0 && vul(4294967295UL) + vd(0.0) == 4294967295.0);
    CHECK(65535u + 0.5f == 65535.5f && 0xFFFFu * 1.0 == 65535.0);

    /* initialisers, arguments and known values */
    CHECK(tenth_k == 0.1f && tenth_k != 0.1 && tenth_s == 0.1f && tenth_s != 0.1);
    CHECK(tenth_from_float == (double)vf(0.1f) && tenth_from_float != 0.1);
    CHECK(from_ulong == 4294967296.0f && d_from_ulong == 4294967295.0);
    CHECK(from_long == 16777216.0f);
    {
        const float k = 0.1;
        float g = 0.1;
        double h = 0.1f;
        CHECK(k == 0.1f && k != 0.1 && g == 0.1f && g != 0.1);
        CHECK(h == (double)vf(0.1f) && h != 0.1);
        f = 16777217L;
        CHECK(f == 16777216.0f && f != 16777217.0);
        d = 16777217L;
        CHECK(d == 16777217.0);
    }
    CHECK(pass(0.1) == 0.1f && pass(0.1) != 0.1 && pass(16777217L) == 16777216.0f);
    return report("float_constants");
}
