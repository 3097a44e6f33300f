/* paged @far functions called from near code, from each other, through pointers and recursively */
#include "check.h"

@far int twice(int v) { return 2 * v; }
@far long lsum(long a, long b, int c) { return a + b + c; }
@far int depth(int n) { return n == 0 ? 0 : 1 + depth(n - 1); }
@far int chain(int v) { return twice(v) + twice(twice(v)); }
static int near_helper(int v) { return v + 1; }
@far int calls_near(int v) { return near_helper(v) * 3; }
@far double half(double d) { return d / 2.0; }

int main(void)
{
    CHECK(twice(21) == 42);
    CHECK(lsum(100000L, -1L, 7) == 100006L);
    CHECK(depth(20) == 20);
    CHECK(chain(5) == 30);
    CHECK(calls_near(4) == 15);
    CHECK(half(5.0) == 2.5);
    return report("far_functions");
}
