/* targets: 3 */
/* far function pointers kept in @far RAM (behind RPAGE) and @gpage data,
   called through a far or global pointer to their structure, by name and
   from a table: the pointer is copied whole (address and page) into the
   frame and called from there */
#include "check.h"

@far int twice(int x) { return 2 * x; }
@far int thrice(int x) { return 3 * x; }

struct task { int arg; @far int (*fn)(int); };
@far struct task far_task = { 21, twice };
@gpage struct task global_task = { 4, thrice };
@far int (* @far far_fn)(int) = thrice;
@far int (* @gpage global_fn)(int);
@far int (* @far far_table[2])(int) = { twice, thrice };

static int run(@far struct task *t) { return t->fn(t->arg); }
static int run_global(@gpage struct task *t) { return t->fn(t->arg); }

int main(void)
{
    int i = 1;
    global_fn = twice;
    CHECK(run(&far_task) == 42);
    CHECK(run_global(&global_task) == 12);
    CHECK(global_task.fn(8) == 24);
    CHECK(far_fn(5) == 15);
    CHECK(global_fn(6) == 12);
    CHECK(far_table[i](7) == 21);
    far_task.fn = thrice;
    CHECK(run(&far_task) == 63);
    return report("far_pointer_fields_ram");
}
