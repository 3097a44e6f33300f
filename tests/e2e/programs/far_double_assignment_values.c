/* targets: 3 */
/* the value of an assignment to a double behind the RPAGE window, at an
   index known at run time, used further (an argument, another store): the
   double is stored where it belongs and the value read back from there */
#include "check.h"

@far double fa[3];
@far double fd;
@far double *pf = &fd;
double nx = 2.5;
int i1 = 1;

static double plus1(double a) { return a + 1; }
@far double twice(double a) { return a * 2; }

int main(void)
{
    double r;
    r = plus1(fa[i1] = 8);
    CHECK(r == 9.0 && fa[1] == 8.0);
    r = twice(fa[i1 + 1] = 7);
    CHECK(r == 14.0 && fa[2] == 7.0);
    *pf = (fa[i1] = nx);
    CHECK(fd == 2.5 && fa[1] == 2.5);
    return report("far_double_assignment_values");
}
