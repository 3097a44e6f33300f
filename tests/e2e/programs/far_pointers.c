/* pointers to @far objects: arithmetic, dereference and comparison */
/* targets: 3 */
#include "check.h"

@far long values[6] = {1L, 2L, 3L, 4L, 5L, 6L};
@far char letters[4] = "wxy";

/* n must not be negative, since the loop ends only when the count reaches zero; n of 0 gives 0. */
static long sum(@far long *p, int n)
{
    long s = 0;
    while (n--) s += *p++;
    return s;
}

int main(void)
{
    @far long *p = values;
    @far char *c = letters;
    CHECK(sum(values, 6) == 21L);
    p += 3;
    CHECK(*p == 4L && p[2] == 6L && p - values == 3);
    *p = 40L;
    /* Elements 2 to 4 now include the value stored through p: 3 + 40 + 5 = 48. */
    CHECK(values[3] == 40L && sum(values + 2, 3) == 48L);
    CHECK(c[1] == 'x' && *(c + 2) == 'y');
    CHECK(p > values && p != values);
    return report("far_pointers");
}
