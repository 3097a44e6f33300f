/* far pointers kept in arrays (a table, a local array, a parameter) and
   read at an index known at run time: the element's page lies two bytes
   after its address, reached once the index is added into the register */
#include "check.h"

struct task { int arg; long l; @far int (*fn)(int); };

@far int twice(int x) { return 2 * x; }
@far int thrice(int x) { return 3 * x; }

@far const int ci[3] = { 10, 20, 30 };
@far const long cl[2] = { 70000L, -5L };
@far const char cc[2] = { 'a', 'b' };
@far const struct task ct[2] = { { 7, 100000L, twice }, { 8, -1L, thrice } };
@far const int *const cip[3] = { &ci[2], &ci[0], &ci[1] };
@far const long *const clp[2] = { &cl[1], &cl[0] };
@far const char *const ccp[2] = { &cc[1], &cc[0] };
@far const struct task *const ctp[2] = { &ct[1], &ct[0] };

static int plus1(int x) { return x + 1; }
static long minus1(long x) { return x - 1; }

@far int ints(int i) { return *cip[i]; }
@far long longs(int i) { return *clp[i]; }
@far int chars(int i) { return *ccp[i]; }
@far int args(int i, int j) { return plus1(*cip[i]) * 100 + *cip[j] + plus1(ctp[i]->arg); }
@far long members(int i) { return minus1(ctp[i]->l) + ctp[1 - i]->l; }
@far int calls(int i) { return ctp[i]->fn(ctp[i]->arg) + ctp[i]->fn(1); }
@far int local(int i)
{
    @far const int *t[3];
    t[0] = cip[1];
    t[1] = cip[2];
    t[2] = cip[0];
    return *t[i];
}
@far int param(@far const int *const *t, int i) { return *t[i]; }

int main(void)
{
    CHECK(ints(0) == 30 && ints(1) == 10 && ints(2) == 20);
    CHECK(longs(0) == -5L && longs(1) == 70000L);
    CHECK(chars(0) == 'b' && chars(1) == 'a');
    CHECK(args(0, 2) == 3129 && args(1, 0) == 1138);
    CHECK(members(0) == 99998L && members(1) == 99998L);
    CHECK(calls(0) == 27 && calls(1) == 16);
    CHECK(local(0) == 10 && local(1) == 20 && local(2) == 30);
    CHECK(param(cip, 2) == 20);
    return report("far_pointer_elements");
}
