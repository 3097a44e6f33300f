/* a transfer at a join that one arm's copy must not take over */
#include "check.h"

unsigned r_u;
int v1 = 5;
int i = 7;
int *p_i = &i;

static void f(unsigned char l0)
{
    r_u = (((4294967167UL && v1) % (unsigned char)215)) * ((3u == (unsigned)*p_i) ? -(unsigned char)l0 : 1u);
}

int main(void)
{
    f(8);
    CHECK(r_u == 1);
    i = 3;
    f(8);
    CHECK(r_u == 65528u);
    v1 = 0;
    f(8);
    CHECK(r_u == 0);
    return report("opt_join_transfer");
}
