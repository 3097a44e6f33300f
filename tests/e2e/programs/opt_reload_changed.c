/* a word loaded again through a pointer changed on the way, while the
   first value is still to be compared: the compare keeps its own register */
#include "check.h"

int g1, g2;
int *a = &g1, *b = &g2;

static int same_after_copy(int **pa, int **pb, int *n)
{
    return (*pa = n) == (*pb = *pb);
}

int main(void)
{
    int local;
    CHECK(same_after_copy(&a, &b, &local) == 0);
    CHECK(a == &local);
    CHECK(b == &g2);
    CHECK(same_after_copy(&a, &b, &g2) == 1);
    return report("opt_reload_changed");
}
