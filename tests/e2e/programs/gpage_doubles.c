/* targets: 3 */
/* doubles and long bit-fields in @gpage objects: read, written, passed by value and stored through the run-time's global routines */
#include "check.h"

@gpage double gd = 1.5;
@gpage double gtable[3] = {0.25, -2.0, 1e10};
@gpage struct G { long big : 20; unsigned lo : 4; unsigned hi : 8; } gbits;

static double twice(double v) { return v * 2.0; }
static double apply(double (*f)(double), int i) { return f(gtable[i]); }
static void set_big(long v) { gbits.big = v; }

int main(void)
{
    double d = gd;
    CHECK(d == 1.5 && twice(gd) == 3.0);
    gd = d * 4.0;
    CHECK(gd == 6.0 && gtable[2] == 1e10);
    gtable[1] = gd + gtable[0];
    CHECK(gtable[1] == 6.25 && apply(twice, 1) == 12.5 && apply(twice, 2) == 2e10);
    gbits.lo = 9;
    gbits.hi = 0xa5;
    set_big(0x12345L);
    CHECK(gbits.big == 0x12345L && gbits.lo == 9 && gbits.hi == 0xa5);
    set_big(-1L);
    CHECK(gbits.big == 0xfffffL && gbits.lo == 9 && gbits.hi == 0xa5);
    set_big(0x100000L);
    CHECK(gbits.big == 0 && gbits.lo == 9);
    return report("gpage_doubles");
}
