/* ?: whose two arms are the same constant, used as a test or compared:
   the outcome does not depend on the condition, whose side effects stay */
#include "check.h"

int vi(int v) { return v; }

int calls;
int counted(int v) { ++calls; return v; }

int main(void)
{
    int zero = vi(0), one = vi(1), flag, n;

    if (zero ? 0 : 0) flag = 1; else flag = 0;
    CHECK(flag == 0);
    if (one ? 0 : 0) flag = 1; else flag = 0;
    CHECK(flag == 0);
    if (zero ? 4 : 4) flag = 1; else flag = 0;
    CHECK(flag == 1);
    if (!(zero ? 0 : 0)) flag = 1; else flag = 0;
    CHECK(flag == 1);
    CHECK(((zero ? 3 : 3) == 3) == 1);
    CHECK(((one ? 3 : 3) != 3) == 0);
    CHECK(((zero ? 0 : 0L) == 0) == 1);
    CHECK(((zero ? 1 : 3) & 4 ? 1 : 0) == 0);   /* both arms fold to 0 */

    n = 0;
    while (one ? 0 : 0) ++n;
    CHECK(n == 0);
    for (n = 0; zero ? 1 : 1; ++n)
        if (n == 3) break;
    CHECK(n == 3);

    calls = 0;
    if (counted(0) ? 0 : 0) flag = 1; else flag = 0;
    CHECK(flag == 0 && calls == 1);
    CHECK(((counted(1) ? 7 : 7) == 7) && calls == 2);
    return report("cond_equal_arms");
}
