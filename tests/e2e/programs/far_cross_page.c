/* paged code and paged data in different PPAGE windows: paged @far functions read @far data through a @far helper,
   which switches the window and so is placed in fixed flash; the values come back to near code */
#include "check.h"

@far const int weights[4] = {3, 5, 7, 11};

@far int weight(int i) { return weights[i]; }      /* switches the window: placed in fixed flash */
@far int weighted(const int *v, int n)
{
    int i, s = 0;
    for (i = 0; i < n; ++i) s += v[i] * weight(i);
    return s;
}
@far int outer(int n) { int v[4] = {1, 2, 3, 4}; return weighted(v, n) + weight(0); }

int main(void)
{
    CHECK(weight(3) == 11);
    CHECK(outer(4) == 3 + 10 + 21 + 44 + 3);
    CHECK(outer(1) == 6 && weight(1) == 5);
    return report("far_cross_page");
}
