/* options: -p-c99 */
/* under C99, reaching the closing brace of main returns 0 */
#include "check.h"

int vi(int v) { return v; }

int main(void)
{
    CHECK(vi(3) == 3);
    report("main_falls_off");
    (void)vi(7);
}
