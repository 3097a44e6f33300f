/* far function pointers kept in @far data (constant, behind the program
   page window) and called through it: the pointer's address and page are
   read whole, whichever member holds it */
#include "check.h"

@far int twice(int x) { return 2 * x; }
@far int thrice(int x) { return 3 * x; }
@far long widen(long x) { return x + 70000L; }

struct task { int arg; @far int (*fn)(int); };
struct wide { @far long (*fn)(long); long arg; };
@far const struct task tasks[2] = { { 21, twice }, { 4, thrice } };
@far const struct wide wide_task = { widen, 5L };
@far int (* @far const table[2])(int) = { twice, thrice };

@far int run(@far const struct task *t) { return t->fn(t->arg); }
@far long run_wide(@far const struct wide *w) { return w->fn(w->arg); }
@far int pick(int i, int x) { return table[i](x); }

int main(void)
{
    CHECK(run(&tasks[0]) == 42);
    CHECK(run(&tasks[1]) == 12);
    CHECK(run_wide(&wide_task) == 70005L);
    CHECK(pick(1, 7) == 21 && pick(0, 7) == 14);
    return report("far_pointer_fields");
}
