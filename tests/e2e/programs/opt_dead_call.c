/* an assignment to a double whose test nobody reads: the run-time routine
   that does the arithmetic leaves its result in memory and must stay */
#include "check.h"

double d = 1.0, e = 2.0;
volatile int r;

int main(void)
{
    r = ((d += e) != 0.0) || 1;
    CHECK(d == 3.0);
    CHECK(r == 1);
    r = ((d *= e) > 1.0) || 1;
    CHECK(d == 6.0);
    return report("opt_dead_call");
}
