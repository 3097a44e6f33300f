/* a test of a register whose branch goes over more code than a short branch reaches */
#include "check.h"

volatile int v;

/* 70 stores of constants to a volatile: more than 256 bytes of code */
#define STORE4(n) v = (n); v = (n) + 1; v = (n) + 2; v = (n) + 3;
#define STORE16(n) STORE4(n) STORE4((n) + 4) STORE4((n) + 8) STORE4((n) + 12)
#define STORE70 STORE16(0) STORE16(16) STORE16(32) STORE16(48) STORE4(64) v = 68; v = 69;

static int far_test(int a)
{
    if (a == 0) {
        STORE70
    }
    return v;
}

static int far_loop(int n)
{
    int k = 0;
    while (n) {
        STORE70
        k++;
        n--;
    }
    return k;
}

int main(void)
{
    v = 100;
    CHECK(far_test(1) == 100);
    CHECK(far_test(0) == 69);
    CHECK(far_loop(3) == 3);
    return report("opt_long_branch");
}
