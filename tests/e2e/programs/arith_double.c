/* double operators (IEEE double) */
#include "check.h"

double vd(double v) { return v; }

int main(void)
{
    double a = vd(1.5), b = vd(-0.25), c, zero = vd(0.0);

    CHECK(a + b == 1.25);
    CHECK(a - b == 1.75);
    CHECK(a * b == -0.375);
    CHECK(a / b == -6.0);
    CHECK(-a == -1.5);
    CHECK(a > b && b < a && a >= 1.5 && b <= -0.25 && a != b);
    CHECK(!(a == b) && !zero && !!a);
    CHECK(vd(9007199254740992.0) + 1.0 == 9007199254740992.0);
    CHECK(vd(16777216.0) + 1.0 == 16777217.0);
    CHECK(vd(1.0) / vd(3.0) != vd(0.333333333));
    CHECK(vd(0.1) + vd(0.2) != 0.3);
    CHECK(vd(0.5) + vd(0.25) == 0.75);
    c = 2.0;
    c += 0.5; CHECK(c == 2.5);
    c -= 5.0; CHECK(c == -2.5);
    c *= -4.0; CHECK(c == 10.0);
    c /= 8.0; CHECK(c == 1.25);
    c++; CHECK(c == 2.25);
    --c; CHECK(c == 1.25);
    CHECK(sizeof(double) == 8);
    CHECK(vd(1e300) * vd(1e300) > 1e308);
    CHECK(vd(123456789.0) * vd(1000.0) == 123456789000.0);
    /* a real sum is added in the order written: the terms are not regrouped */
    CHECK(vd(1e16) * 1.0 + (vd(-1e16) + vd(1.0)) == 0 && (vd(1e16) + 1.0) + vd(1.0) != vd(1e16) + (1.0 + vd(1.0)));
    /* x -= x and x /= x of an infinity or a zero are NaNs, not 0 and 1 */
    c = vd(1e300) * vd(1e300); c -= c; CHECK(c != c);
    c = vd(0.0); c /= c; CHECK(c != c);
    {
        /* a step of an element or a member whose old value is used: the
           old value is the result and the element itself is stepped */
        static double steps[3] = {1.5, 2.5, 3.5};
        static struct { int n; double d; } holder = {1, 2.5}, *ph = &holder;
        int k = (int)vd(1.0);
        double was = steps[k]--;
        CHECK(was == 2.5 && steps[1] == 1.5 && steps[0] == 1.5 && steps[2] == 3.5);
        CHECK(vd(steps[k]++) == 1.5 && steps[1] == 2.5);
        CHECK(ph->d++ == 2.5 && holder.d == 3.5 && holder.n == 1);
    }
    {
        /* the same on a local array, and a value stored into two local
           elements by a chained assignment */
        double acc[3], other[3];
        int k = (int)vd(1.0), j = (int)vd(2.0);
        acc[0] = 1.5; acc[1] = 2.5; acc[2] = 3.5;
        CHECK(vd(acc[k]--) == 2.5 && acc[1] == 1.5 && acc[0] == 1.5 && acc[2] == 3.5);
        acc[k] = other[j] = vd(4.5);
        CHECK(acc[1] == 4.5 && other[2] == 4.5);
        acc[k] = acc[j] = 0.5;
        CHECK(acc[1] == 0.5 && acc[2] == 0.5 && acc[0] == 1.5);
        /* an element's address made from the stack pointer while an
           address lies pushed, which is pulled before the store */
        {
            static double g[3] = {1.0, 2.0, 3.0};
            acc[k] = ++g[k];
            CHECK(acc[1] == 3.0 && acc[0] == 1.5 && acc[2] == 0.5 && g[1] == 3.0);
            /* the same where the address was made before the push */
            acc[k] *= --g[k];
            CHECK(acc[1] == 6.0 && acc[0] == 1.5 && acc[2] == 0.5 && g[1] == 2.0);
        }
    }
    {
        /* a call's result stored by a chain of assignments reaches every
           object of the chain */
        static double sa[3], sb[3];
        double x, y;
        int k = (int)vd(1.0);
        x = y = vd(4.5);
        CHECK(x == 4.5 && y == 4.5);
        sa[k] = sb[k + 1] = vd(5.5);
        CHECK(sa[1] == 5.5 && sb[2] == 5.5);
        sa[0] = x = vd(6.5);
        CHECK(sa[0] == 6.5 && x == 6.5);
        /* the object a call's result went to is not worked on in place */
        x = -(y = vd(1.5));
        CHECK(x == -1.5 && y == 1.5);
        x = 0.5 * (y = vd(0.5));
        CHECK(x == 0.25 && y == 0.5);
    }
    {
        /* a compound assignment through an indexed pointer whose value is
           the right side of another: the element's address is formed once */
        static struct { int n; double d; } sd[3];
        static double g[4] = {1.5, 2.5, 3.5, 4.5}, *pg = &g[1];
        int k = (int)vd(2.0);
        sd[k].d += (pg[k - 1] += vd(3.0));
        CHECK(sd[2].d == 6.5 && g[2] == 6.5 && g[1] == 2.5 && g[3] == 4.5);
        /* element addresses in X and Y exchanged by a store whose value is
           used: each register is given back once its operand is done */
        {
            double x, r;
            int j = k - 1;
            x = (g[j] = (g[k] = 7.75));
            CHECK(x == 7.75 && g[1] == 7.75 && g[2] == 7.75);
            r = (g[j] -= g[k + 1]);
            CHECK(r == 3.25 && g[1] == 3.25);
            r += (g[j] += sd[k].d);
            CHECK(r == 13.0 && g[1] == 9.75);
        }
    }
    return report("arith_double");
}
