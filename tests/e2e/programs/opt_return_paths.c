/* functions whose register argument is kept on the stack and that return on several paths */
#include "check.h"

static int pick(int a)
{
    if (a == 1) return 1;
    if (a == 2) return 5;
    return 7;
}

static long widen(int a)
{
    if (a < 0) return -1L;
    if (a == 0) return 0L;
    return 100000L + a;
}

static char *name_of(int k)
{
    switch (k) {
    case 0: return "zero";
    case 1: return "one";
    }
    return "many";
}

int main(void)
{
    CHECK(pick(1) == 1);
    CHECK(pick(2) == 5);
    CHECK(pick(3) == 7);
    CHECK(widen(-4) == -1L);
    CHECK(widen(0) == 0L);
    CHECK(widen(5) == 100005L);
    CHECK(name_of(0)[0] == 'z');
    CHECK(name_of(1)[0] == 'o');
    CHECK(name_of(9)[0] == 'm');
    return report("opt_return_paths");
}
