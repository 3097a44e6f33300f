/* targets: 3 */
/* a double behind the RPAGE window whose address is held in a register (a
   member, an element, an object reached through a far pointer) stored from
   a value that needs a call: the store goes to the object, not to a copy
   of it taken before the call */
#include "check.h"

struct P { int x; double d; };
@far struct P f_p, f_pa[3];
@gpage struct P g_p, g_pa[3];
@far double f_da[3];
@gpage double g_da[3];

static double half(int n) { return n / 2.0; }
static double twice(double v) { return v * 2; }

int main(void)
{
    int i = 1, j = 2;
    @far struct P *pfp = &f_pa[1];
    @gpage struct P *pgp = &g_pa[2];
    @far double *pfd = &f_da[2];
    @gpage double *pgd = &g_da[0];
    f_p.d = g_p.d = half(1);
    CHECK(f_p.d == 0.5 && g_p.d == 0.5);
    pfp->d = pgp->d = half(3);
    CHECK(f_pa[1].d == 1.5 && g_pa[2].d == 1.5);
    f_p.d = *pgd = half(5);
    CHECK(f_p.d == 2.5 && g_da[0] == 2.5);
    *pfd = pgp->d = half(7);
    CHECK(f_da[2] == 3.5);
    f_pa[i].d = g_pa[j].d = twice(f_pa[i].d);
    CHECK(f_pa[1].d == 3.0 && g_pa[2].d == 3.0);
    pfp->d = twice(pfp->d) + half(2);
    CHECK(f_pa[1].d == 7.0);
    g_p.d = f_p.d = g_pa[1].d = half(9);
    CHECK(g_p.d == 4.5 && f_p.d == 4.5 && g_pa[1].d == 4.5);
    f_pa[j].d = f_pa[i].d = half(11);
    CHECK(f_pa[2].d == 5.5 && f_pa[1].d == 5.5);
    return report("far_double_destinations");
}
