/* Loops whose test is a comma chain ending in a comparison of the loop
   variable with a constant: the effects before the comparison run at every
   test, the first one included, even when the first comparison is known
   from the initialisation. */
#include "../../../../tests/e2e/programs/check.h"

int calls;

int h(void) { return ++calls; }

int main(void)
{
    int i, n = 0, m;
    calls = 0;
    for (i = 0; (h(), i < 3); i++) n++;
    CHECK(calls == 4);
    CHECK(n == 3);
    calls = 0;
    for (i = 5; (h(), i < 3); i++) n++;
    CHECK(calls == 1);
    CHECK(n == 3);
    calls = 0;
    for (i = 0; (m = h(), i < 2); i++) n += m;
    CHECK(calls == 3);
    CHECK(n == 6);
    calls = 0;
    for (i = 0; (calls += 2, i != 4); i++) ;
    CHECK(calls == 10);
    return report("loop_entry_effects");
}
