/* options: +debug */
/* With the debug tables on: a loop the parser proves never runs holds an
   inner loop and a nested block whose local shares its place with the inner
   loop's counter. The loop goes with everything in it, and the debug tables
   name nothing of it (no local of the block, no range of the block), so the
   program assembles, links and runs. */
#include "check.h"

int g;

static void never(void)
{
    for (g = 0; g == 14; g++) {
        int i;
        for (i = 0; i < 3; i++) g = i;
        {
            int k;
            k = g;
            g = k;
        }
    }
}

static int once(int v)
{
    int r = 0;
    for (g = v; g == 14; g++) {
        int i;
        for (i = 0; i < 3; i++) r += i;
        {
            int k;
            k = r;
            r = k + 1;
        }
    }
    return r;
}

int main(void)
{
    never();
    CHECK(g == 0);
    CHECK(once(14) == 4);
    CHECK(g == 15);
    CHECK(once(3) == 0);
    CHECK(g == 3);
    return report("debug_dead_block");
}
