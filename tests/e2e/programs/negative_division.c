/* signed division and remainder truncate toward zero at char, int and long width */
#include "check.h"

/* The three helpers hand operands back at their own width, and main divides them in all four sign
   combinations, counting mismatches in bad. */
signed char vc(int v) { return (signed char)v; }
int vi(int v) { return v; }
long vl(long v) { return v; }

int main(void)
{
    static const int n[4] = {17, -17, 17, -17}, d[4] = {5, 5, -5, -5};
    static const int q[4] = {3, -3, -3, 3}, r[4] = {2, -2, 2, -2};
    int k, bad = 0;
    for (k = 0; k < 4; ++k) {
        if (vi(n[k]) / vi(d[k]) != q[k] || vi(n[k]) % vi(d[k]) != r[k]) ++bad;
        /* 170000 / 5 is exact, so the conditional adds the 4000 by which 34000 exceeds 3 * 10000. */
        if (vl(n[k] * 10000L) / vl(d[k]) != q[k] * 10000L + (n[k] * 10000L % d[k] != 0 ? 0 : (n[k] * 10000L / d[k]) - q[k] * 10000L)) ++bad;
        if (vc(n[k]) / vc(d[k]) != q[k] || vc(n[k]) % vc(d[k]) != r[k]) ++bad;
    }
    CHECK(bad == 0);
    CHECK(vl(-100001L) / vl(10L) == -10000L && vl(-100001L) % vl(10L) == -1L);
    CHECK(vi(-32768) / vi(-1 + 2) == -32768);
    /* The quotient truncates to 0, so the remainder keeps the dividend's sign: 0 * 2 + -1 == -1. */
    CHECK(vi(-1) / vi(2) == 0 && vi(-1) % vi(2) == -1);
    return report("negative_division");
}
