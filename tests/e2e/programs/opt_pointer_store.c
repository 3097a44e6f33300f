/* a store of an index register through a pointer, then the pointer loaded
   into that register: the load may not move before the store */
#include "check.h"

int *gp;
int x;

static int store_and_test(int a, int b)
{
    return (a == b) & (*gp = 22693);
}

int main(void)
{
    gp = &x;
    CHECK(store_and_test(3, 3) == 1);
    CHECK(x == 22693);
    x = 0;
    CHECK(store_and_test(3, 4) == 0);
    CHECK(x == 22693);
    return report("opt_pointer_store");
}
