/* float and double comparisons, including zeros of both signs, infinities and NaN.
   A comparison routine answers with one set of condition codes, and the
   compiler branches on the opposite condition for < and >= alike, so a NaN
   operand can make only one side of an order false: the run-time library
   makes a NaN unequal to everything and neither less nor less-or-equal.
   Zeros of both signs are equal; a NaN is unequal to every value, itself
   included, and the difference of an infinity with itself is a NaN. */
#include "check.h"

float vf(float v) { return v; }
double vd(double v) { return v; }
double dz0(void) { return vd(0.0); }

int main(void)
{
    float pz = vf(0.0f), nz = -pz, inf = vf(1e38f) * vf(10.0f), inf2 = vf(3e38f) * 2.0f, nan = inf - inf2, nan2 = inf2 - inf;
    float one = vf(1.0f);
    double dinf = vd(1e308) * 10.0, dinf2 = vd(1.5e308) * 2.0, dnan = dinf - dinf2, dnan2 = dinf2 - dinf;
    double done = vd(1.0);

    CHECK(pz == nz && !(pz < nz) && !(pz > nz));
    CHECK(inf > vf(3.4e38f) && -inf < vf(-3.4e38f));
    CHECK(!(nan < one) && !(one < nan) && !(nan <= nan2) && !(nan <= one) && !(nan < inf) && !(-inf < nan));
    CHECK(nan != one && !(nan == one) && !(nan == inf) && nan != -inf);
    CHECK(dnan != dnan2 && !(dnan == dnan2) && !(dnan < done) && !(done < dnan) && !(dnan <= done) && !(done <= dnan));
    CHECK(dnan != done && !(dnan == done) && !(dnan == dinf) && dnan != -dinf);
    CHECK(dinf > 1e308 && -dinf < -1e308 && dinf == dinf2);
    CHECK(vf(1.0f) < vf(1.0000001f) && vf(-2.0f) < vf(-1.9999999f));
    CHECK(vd(1.0) < vd(1.0000000000000002) && vd(-1e-300) < vd(0.0));
    CHECK(vf(1.5f) >= 1.5f && vd(-1.5) <= -1.5);
    CHECK(pz == nz && nz == pz && !(pz != nz) && nz == 0.0f && pz == -0.0f && dz0() == -dz0());
    CHECK(nan != nan && !(nan == nan) && nan != 0.0f && !(nan == 0.0f) && dnan != dnan && !(dnan == dnan));
    {
        float fd = inf - inf;
        double dd = dinf - dinf;
        CHECK(fd != fd && !(fd == 0.0f) && dd != dd && !(dd == 0.0));
    }
    return report("float_compare");
}
