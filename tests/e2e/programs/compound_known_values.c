/* compound assignments to variables of known value compute in C's type of
   the operation, as they do at run time */
#include "check.h"

int main(void)
{
    unsigned u;
    unsigned char b;
    int n;

    u = 7;
    u /= -1L;               /* -7 in long */
    CHECK(u == 65529u);
    u = 65535u;
    u /= -1;                /* 65535 / 65535 */
    CHECK(u == 1u);
    u = 7;
    u %= -2L;
    CHECK(u == 1u);
    b = 200;
    b /= -1;                /* -200 in int */
    CHECK(b == 56);
    n = -5;
    n /= 2u;                /* 65531 / 2 */
    CHECK(n == 32765);
    return report("compound_known_values");
}
