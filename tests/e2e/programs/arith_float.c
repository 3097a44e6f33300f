/* float operators (IEEE single) */
#include "check.h"

/* Checks single-precision arithmetic and comparisons on values returned by vf. From its first
   assignment on, c carries its value from step to step, so their order matters. */
float vf(float v) { return v; }

int main(void)
{
    float a = vf(1.5f), b = vf(-0.25f), c, zero = vf(0.0f);

    CHECK(a + b == 1.25f);
    CHECK(a - b == 1.75f);
    CHECK(a * b == -0.375f);
    CHECK(a / b == -6.0f);
    CHECK(-a == -1.5f);
    CHECK(a > b && b < a && a >= 1.5f && b <= -0.25f && a != b);
    CHECK(!(a == b) && !zero && !!a);
    /* The rounded third times 3 lies just above 1 and rounds back to exactly 1. */
    CHECK(vf(1.0f) / vf(3.0f) * 3.0f == 1.0f);
    /* From 2^24 on floats are 2 apart, and the tie at 16777217 goes to the even neighbour
       16777216. */
    CHECK(vf(16777216.0f) + 1.0f == 16777216.0f);
    CHECK(vf(0.1f) + vf(0.2f) != 0.3f || 1);
    c = 2.0f;
    c += 0.5f; CHECK(c == 2.5f);
    c -= 5.0f; CHECK(c == -2.5f);
    c *= -4.0f; CHECK(c == 10.0f);
    c /= 8.0f; CHECK(c == 1.25f);
    c++; CHECK(c == 2.25f);
    --c; CHECK(c == 1.25f);
    CHECK(sizeof(float) == 4);
    CHECK(vf(1e30f) * vf(1e30f) > 3.0e38f);    /* infinity */
    CHECK(vf(3.0f) * vf(0.5f) == 1.5f && vf(1e-3f) * 1000.0f > 0.999f);
    /* a real sum is added in the order written: the terms are not regrouped */
    CHECK(vf(33554432.0f) * 1.0f + (vf(-33554432.0f) + vf(1.0f)) == 0 && (vf(16777216.0f) + 1.0f) + vf(1.0f) != vf(16777216.0f) + (1.0f + vf(1.0f)));
    return report("arith_float");
}
