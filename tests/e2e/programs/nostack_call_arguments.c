/* calls of @nostack functions whose arguments make calls: to the same
   function (in the register argument, in a stored one, in both), to another
   function that calls it, from a @nostack caller, in an inline function,
   with structure, long and double arguments and results; each argument keeps
   its own value although the inner calls store into the same static frame */
#include "check.h"

struct pair { int a; long b; };

@nostack static int three(int a, int b, int c) { return a * 100 + b * 10 + c; }
@nostack static long two(long a, long b) { return a * 1000 + b; }
@nostack static struct pair shift(int k, struct pair p) { p.a += k; p.b -= k; return p; }
@nostack static double scale(double x, int k) { return x * k; }
@nostack static int one(int a) { return a + 1; }
static int via(int k) { return three(k, k, k); }
@nostack static int outer(int k) { return three(k, three(1, 2, 3), via(k)); }
@inline static int wrap(int k) { return three(k, k, three(1, 2, 3)); }
@nostack static int (*nostack_one)(int) = one;

int main(void)
{
    struct pair q = {1, 2L}, r;
    CHECK(three(1, three(2, 3, 4), 5) == 2445);
    CHECK(three(three(1, 2, 3), 4, three(5, 6, 7)) == 12907);
    CHECK(three(1, 2, via(3)) == 453);
    CHECK(three(via(1), 2, 3) == 11123);
    CHECK(two(two(1L, 2L), two(3L, 4L)) == 1005004L);
    r = shift(5, shift(7, q));
    CHECK(r.a == 13 && r.b == -10L);
    CHECK(scale(scale(1.5, 2), one(2)) == 9.0);
    CHECK(outer(2) == 200 + 1230 + 222);
    CHECK(wrap(5) == 500 + 50 + 123);
    CHECK(nostack_one(one(4)) == 6);
    return report("nostack_call_arguments");
}
