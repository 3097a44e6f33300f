/* calls through far function pointers that the expression makes (a
   function's result, a member of a structure result, a conditional, an
   assignment, a comma): the pointer, held in registers, is called through
   a copy of its address and page */
#include "check.h"

typedef @far int (*FN)(int);
typedef @far long (*LN)(long, int);

@far int twice(int x) { return 2 * x; }
@far int thrice(int x) { return 3 * x; }
@far long lsum(long a, int b) { return a + b; }

FN tab[2] = { twice, thrice };
static FN pick(int i) { return tab[i]; }
@far FN far_pick(int i) { return tab[1 - i]; }
static LN long_pick(void) { return lsum; }

struct H { FN f; int k; };
static struct H make(int i) { struct H h; h.f = tab[i]; h.k = i + 10; return h; }

int main(void)
{
    int i = 1;
    FN f, g;
    CHECK(pick(0)(4) == 8 && pick(i)(4) == 12);
    CHECK(far_pick(i)(5) == 10);
    CHECK((i ? twice : thrice)(6) == 12);
    CHECK((f = tab[i])(7) == 21 && f(1) == 3);
    CHECK((g = pick(1 - i), g)(8) == 16);
    CHECK(long_pick()(70000L, i) == 70001L);
    CHECK(pick(i)(pick(1 - i)(2)) == 12);
    CHECK(make(i).f(make(1 - i).k) == 30);
    return report("far_pointer_values");
}
