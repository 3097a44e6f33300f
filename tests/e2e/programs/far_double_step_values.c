/* a far double stepped, and its new value converted to a float and stored
   on into a local element whose address waits on the stack: the value is
   read from the stepped element, not from the constant it was stepped by */
/* targets: 3 */
#include "check.h"

@far double steps[4];
float last;

static double down(int k, int j)
{
    double kept[4];
    int q;
    for (q = 0; q < 4; q++) kept[q] = q + 0.5;
    kept[j] = (last = --steps[k]);
    return kept[j];
}

static double up(int k, int j)
{
    double kept[4];
    kept[j] = (last = ++steps[k]);
    return kept[j];
}

static double by(int k, int j, double d)
{
    double kept[4];
    kept[j] = (last = (steps[k] -= d));
    return kept[j];
}

int main(void)
{
    CHECK(down(1, 2) == -1.0 && last == -1.0f && steps[1] == -1.0);
    CHECK(down(1, 0) == -2.0 && last == -2.0f && steps[1] == -2.0);
    CHECK(up(3, 1) == 1.0 && last == 1.0f && steps[3] == 1.0);
    CHECK(up(3, 3) == 2.0 && steps[3] == 2.0);
    CHECK(by(0, 2, 0.25) == -0.25 && last == -0.25f && steps[0] == -0.25);
    CHECK(by(2, 1, -4.5) == 4.5 && steps[2] == 4.5);
    return report("far_double_step_values");
}
