/* two or more calls through far function pointers read from far data in
   one expression (a sum, a condition, the arguments of another call, one
   call's argument): each call copies its pointer into the frame itself,
   whichever order the expression's code takes */
#include "check.h"

@far int twice(int x) { return 2 * x; }
@far int thrice(int x) { return 3 * x; }
@far long widen(long a, int b) { return a + b; }

struct task { int arg; @far int (*fn)(int); @far int (*fns[2])(int); @far long (*lf)(long, int); };
@far const struct task task = { 5, twice, { thrice, twice }, widen };
@far int (* @far const table[2])(int) = { twice, thrice };

static int pair(int a, int b) { return a * 10 + b; }

@far int sum(@far const struct task *t) { return t->fn(1) + t->fn(2); }
@far int args(@far const struct task *t, int i) { return pair(t->fns[i](1), t->fns[1 - i](2)); }
@far int test(@far const struct task *t) { return t->fn(1) > t->fns[0](2) ? 1 : 2; }
@far long nested(@far const struct task *t) { return t->lf(70000L, t->fn(t->arg)) + t->lf(1L, 2); }
@far int tables(int i) { return table[i](1) + table[1 - i](table[i](2)); }

int main(void)
{
    CHECK(sum(&task) == 6);
    CHECK(args(&task, 0) == 34 && args(&task, 1) == 26);
    CHECK(test(&task) == 2);
    CHECK(nested(&task) == 70013L);
    CHECK(tables(0) == 14 && tables(1) == 15);
    return report("far_pointer_field_pairs");
}
