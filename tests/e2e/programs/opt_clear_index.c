/* a word cleared through an index register, then loaded into that same
   register: the clear may not go before the store through it */
#include "check.h"

struct In { long a; unsigned long b; };
struct Out { struct In in; int c; };
struct Out g = {{1, 2}, 3};
signed char tab[8] = {5, 6, 7, 8, 9, 10, 11, 12};

static int clear_then_index(void)
{
    g.in.b = 0;
    return tab[g.in.b + 3];
}

int main(void)
{
    CHECK(clear_then_index() == 8);
    CHECK(g.in.b == 0);
    CHECK(g.in.a == 1);
    CHECK(g.c == 3);
    return report("opt_clear_index");
}
