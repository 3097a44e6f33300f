/* options: -p-c99 */
/* Inline calls whose statement stores, after the call, into the variable
   passed or into a global the body reads: the call sees the values of its
   own place. A value the caller knows before the call reaches the body
   through the argument. */
#include "check.h"

int x, r, t, g, calls;

int get(int v) { ++calls; return v; }
inline int sq(int a) { return a * a; }
inline int plus_g(int a) { return a * a + g; }

int main(void)
{
    x = get(5);
    r = (t = sq(x), x = 7, t);
    CHECK(r == 25 && x == 7);
    g = 3;
    x = get(2);
    r = (t = plus_g(x), g = 10, t);
    CHECK(r == 7 && g == 10);
    r = sq(x) + (g = 1);
    CHECK(r == 5 && g == 1);
    x = 6;
    r = sq(x);
    CHECK(r == 36);
    x = get(-3);
    r = (t = sq(x) + plus_g(x), x = 0, t + x);
    CHECK(r == 19 && calls == 3);
    return report("inline_later_stores");
}
