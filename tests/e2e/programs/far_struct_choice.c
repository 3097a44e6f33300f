/* a structure chosen by a conditional from far storage, or from a
   function's result: the chosen structure is copied whole, from its page */
#include "check.h"

struct pair { unsigned char lo, hi; int n; };

@far struct pair table[3] = {{1, 2, 300}, {3, 4, -5}, {5, 6, 7000}};
static struct pair got[4];

static struct pair made(int n)
{
    struct pair p;
    p.lo = 9;
    p.hi = 8;
    p.n = n;
    return p;
}

static int vi(int v) { return v; }

/* far data is read by far functions (PPAGE on the HCS12) */
static @far void choose(void)
{
    got[0] = vi(1) ? table[1] : made(10);
    got[1] = vi(0) ? made(11) : table[2];
    got[2] = vi(1) ? made(12) : table[0];
    got[3] = vi(0) ? table[0] : table[vi(2)];
}

int main(void)
{
    choose();
    CHECK(got[0].lo == 3 && got[0].hi == 4 && got[0].n == -5);
    CHECK(got[1].lo == 5 && got[1].hi == 6 && got[1].n == 7000);
    CHECK(got[2].lo == 9 && got[2].hi == 8 && got[2].n == 12);
    CHECK(got[3].lo == 5 && got[3].n == 7000);
    return report("far_struct_choice");
}
