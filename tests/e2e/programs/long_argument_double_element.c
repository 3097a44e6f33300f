/* a long parameter that came in X:D combined with a double element: on the
   HCS12X the element's index is made in Y and its address in X, after
   which the long was read from X:D as if it were still there */
#include "check.h"

double a[4];
volatile int at = 1;

static void sub(long p) { a[at] = a[at] - p; }
static void add(long p) { a[at + 1] += p; }
static void mul(unsigned long p) { a[at] *= p; }
static double sum(long p) { return a[at] + p; }

int main(void)
{
    a[1] = 1.0;
    sub(65535L);
    CHECK(a[1] == -65534.0);
    a[2] = -7.5;
    add(100000L);
    CHECK(a[2] == 99992.5);
    a[1] = 0.5;
    mul(0x80000000UL);
    CHECK(a[1] == 1073741824.0);
    a[1] = 0.25;
    CHECK(sum(-70000L) == -69999.75);
    return report("long_argument_double_element");
}
