/* functions with many arguments of mixed widths, in registers and on the stack */
#include "check.h"

/* Each helper folds its arguments into one value, which main compares with a result worked out by
   hand. */
static long mix(char a, int b, long c, unsigned char d, double e, int f, long g)
{
    return a + b + c + d + (long)e + f + g;
}
static int last(int a, int b, int c, int d, int e, int f, int g, int h) { return h - a + g * f; }
static long first_long(long a, int b) { return a - b; }
static double dd(double a, double b, double c) { return a * b - c; }
static char chars(char a, char b, char c) { return a + b - c; }

int main(void)
{
    /* 3.75 is cut to 3 before it is added: 1 + 2 + 100000 + 200 + 3 - 5 - 100000 = 201. */
    CHECK(mix(1, 2, 100000L, 200, 3.75, -5, -100000L) == 201L);
    CHECK(last(1, 2, 3, 4, 5, 6, 7, 8) == 49);
    CHECK(first_long(70000L, 4464) == 65536L);
    CHECK(dd(1.5, 4.0, 0.5) == 5.5);
    CHECK(chars('a', 2, 1) == 'b');
    return report("many_args");
}
