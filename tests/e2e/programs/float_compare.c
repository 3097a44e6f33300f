/* float and double comparisons, including zeros of both signs, infinities and NaN */
#include "check.h"

float vf(float v) { return v; }
double vd(double v) { return v; }

int main(void)
{
    float pz = vf(0.0f), nz = -pz, inf = vf(1e38f) * vf(10.0f), nan = inf - inf;
    double dinf = vd(1e308) * 10.0, dnan = dinf - dinf;

    CHECK(pz == nz && !(pz < nz) && !(pz > nz));
    CHECK(inf > vf(3.4e38f) && -inf < vf(-3.4e38f));
    CHECK(nan != nan && !(nan == nan) && !(nan < 1.0f) && !(nan > 1.0f) && !(nan <= nan));
    CHECK(dnan != dnan && !(dnan < 0.0) && !(dnan >= 0.0));
    CHECK(dinf > 1e308 && -dinf < -1e308);
    CHECK(vf(1.0f) < vf(1.0000001f) && vf(-2.0f) < vf(-1.9999999f));
    CHECK(vd(1.0) < vd(1.0000000000000002) && vd(-1e-300) < vd(0.0));
    CHECK(vf(1.5f) >= 1.5f && vd(-1.5) <= -1.5);
    return report("float_compare");
}
