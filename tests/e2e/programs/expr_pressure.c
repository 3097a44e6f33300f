/* deep expressions that need more values than registers, with calls inside */
#include "check.h"

/* Small int and long calls are mixed into larger expressions, so partial results must survive each
   call. */
static int f(int v) { return v + 1; }
static long g(long v) { return v * 2; }

int main(void)
{
    int a = 3, b = 5, c = 7, d = 11, e = 13;
    long x = 100000L, y = -3L;
    CHECK((a * b + c * d) * (e - a) + (b - c) * (d + e) == 872);
    /* This is 4 * 6 + 9 * (12 - 14) = 6. */
    CHECK(f(a) * f(b) + f(f(c)) * (f(d) - f(e)) == 6);
    /* Division truncates toward zero: 200000 / -6 is -33333, added to -399988. */
    CHECK((x + y) * (y - 1) + g(x) / g(y) - x % (a + b) == -433321L);
    CHECK(((a + (b + (c + (d + (e + f(a))))))) == 43);
    CHECK(g(x * a + y * b) - g(g(y)) == 599982L);
    CHECK((a < b) + (c > d) * 2 + (d == 11) * 4 + (e != 13) * 8 == 5);
    return report("expr_pressure");
}
