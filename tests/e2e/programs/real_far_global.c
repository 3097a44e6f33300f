/* floats and doubles in far or global storage whose stores are used as
   values: a ++ or -- gives the old value and steps the element itself (an
   index with a side effect evaluated once), an assignment gives the value
   stored */
/* targets: 3 */
#include "check.h"

@far double fa[3] = {1.5, 2.5, 3.5};
@far float ff[3] = {1.5f, 2.5f, 3.5f};
@gpage double ga[3] = {1.5, 2.5, 3.5};
@gpage float gf[3] = {1.5f, 2.5f, 3.5f};
struct rec { int n; double d; float f; };
@gpage struct rec gr[2] = {{1, 2.5, 3.5f}, {2, 4.5, 5.5f}};
@far struct rec fr[2] = {{1, 2.5, 3.5f}, {2, 4.5, 5.5f}};

static double vd(double v) { return v; }
static int vi(int v) { return v; }
static float vf(float v) { return v; }

int main(void)
{
    int k = vi(1), j = 0;
    @far double *fp = &fa[2];
    @far float *fq = &ff[2];
    @gpage double *gp = &ga[2];
    @gpage struct rec *gq = &gr[1];

    CHECK(vd(fa[k]--) == 2.5 && fa[1] == 1.5 && fa[0] == 1.5 && fa[2] == 3.5);
    CHECK(vd(ga[k]--) == 2.5 && ga[1] == 1.5 && ga[0] == 1.5 && ga[2] == 3.5);
    CHECK(vd(gf[k]++) == 2.5 && gf[1] == 3.5 && gf[0] == 1.5 && gf[2] == 3.5);
    /* through a far pointer with a computed index, and through pointers */
    CHECK(vd(fp[k - 2]++) == 1.5 && fa[1] == 2.5);
    CHECK(vd(fq[k - 2]--) == 2.5 && ff[1] == 1.5);
    CHECK(vd((*gp)--) == 3.5 && ga[2] == 2.5 && vd(gp[-k]++) == 1.5 && ga[1] == 2.5);
    /* members */
    CHECK(vd(gr[k].d--) == 4.5 && gr[1].d == 3.5 && vd(gr[k].f++) == 5.5 && gr[1].f == 6.5f && gr[1].n == 2);
    CHECK(vd(fr[k].d++) == 4.5 && fr[1].d == 5.5 && vd(fr[k].f--) == 5.5 && fr[1].f == 4.5f && fr[1].n == 2);
    CHECK(vd(gq->d++) == 3.5 && gr[1].d == 4.5 && gr[0].d == 2.5);
    /* an index with a side effect */
    CHECK(vd(ga[j++]++) == 1.5 && ga[0] == 2.5 && j == 1);
    CHECK(vd(fp[j++ - 3]--) == 1.5 && fa[0] == 0.5 && j == 2);
    CHECK(vd(gf[j++ - 2]--) == 1.5 && gf[0] == 0.5 && j == 3);
    /* two in one expression */
    CHECK(vd(gf[k]-- + ga[k]++) == 6.0 && gf[1] == 2.5 && ga[1] == 3.5);
    /* an assignment converting to a float in global storage, its value used */
    {
        double d = vd(1.0);
        d += (gf[k] = vd(3.0));
        CHECK(d == 4.0 && gf[1] == 3.0f);
        d = (gf[j - 3] = 5.0);
        CHECK(d == 5.0 && gf[0] == 5.0f);
        d = (ff[k] = vd(6.5));
        CHECK(d == 6.5 && ff[1] == 6.5f);
    }
    /* a compound assignment to a far element whose right side is a
       converted call, its value added to another element */
    {
        static double sums[3] = {1.5, 2.5, 3.5};
        fa[k] = 4.0;
        sums[k] += (fa[k] += vf(1.0f));
        CHECK(fa[1] == 5.0 && sums[1] == 7.5 && sums[0] == 1.5 && sums[2] == 3.5);
        sums[k] += (fa[k] += vd(1.0));
        CHECK(fa[1] == 6.0 && sums[1] == 13.5);
    }
    /* a far double assigned a float, its value used by a compound
       assignment through a near pointer */
    {
        static struct rec near_recs[2] = {{1, 2.0, 0.0f}, {2, 2.0, 0.0f}};
        struct rec *np = &near_recs[k];
        float f = vf(-7.75f);
        int at = vi(2);
        np->d *= (fa[at] = f);
        CHECK(near_recs[1].d == -15.5 && fa[2] == -7.75 && near_recs[0].d == 2.0);
    }
    return report("real_far_global");
}
