/* a short branch over an if whose end jumps on over the else parts: sent on
   to the final label, it goes further than a loop branch made of it reaches */
#include "check.h"

volatile int v;

/* twenty stores to a volatile: a little less than a short branch reaches */
#define STORE10(n) v = (n) + 1; v = (n) + 2; v = (n) + 3; v = (n) + 4; v = (n) + 5; \
    v = (n) + 6; v = (n) + 7; v = (n) + 8; v = (n) + 9; v = (n) + 10;
#define STORE20(n) STORE10(n) STORE10((n) + 10)

static int nested(int a, int b, int c)
{
    if (a) {
        if (b) {
            if (c != 1) {
                STORE20(0)
            }
            a = a;
        } else {
            STORE20(20)
        }
        a = a;
    } else {
        STORE20(40)
    }
    return v;
}

int main(void)
{
    v = 0;
    CHECK(nested(1, 1, 2) == 20);
    v = 7;
    CHECK(nested(1, 1, 1) == 7);
    CHECK(nested(1, 0, 1) == 40);
    CHECK(nested(0, 1, 2) == 60);
    return report("opt_branch_reach");
}
