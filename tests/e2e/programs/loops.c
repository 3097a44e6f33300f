/* loops of every form: for, while, do, nested, break, continue, goto, empty bodies, counting down */
#include "check.h"

/* Runs each loop form in turn and checks the counter or sum it leaves, which shows both how often
   the body ran and where the loop stopped. */
int main(void)
{
    int i, j, n;
    long sum;
    unsigned char c;

    for (i = 0, sum = 0; i < 100; ++i) sum += i;
    CHECK(sum == 4950L);
    i = 0; n = 0;
    while (i < 10) { n += i; i += 3; }
    CHECK(n == 18 && i == 12);
    i = 100;
    do { --i; } while (i > 50);
    CHECK(i == 50);
    i = 5; n = 0;
    do n++; while (0);
    CHECK(n == 1);
    for (i = 10, n = 0; i; --i) n += i;
    CHECK(n == 55);
    n = 0;
    for (i = 0; i < 10; ++i) {
        if (i == 2) continue;
        if (i == 7) break;
        n += i;
    }
    CHECK(n == 0 + 1 + 3 + 4 + 5 + 6);
    n = 0;
    for (i = 0; i < 5; ++i)
        for (j = 0; j < 5; ++j) {
            if (j > i) break;
            n++;
        }
    CHECK(n == 15);
    n = 0;
    for (;;) { if (++n == 7) break; }
    CHECK(n == 7);
    i = 0;
again:
    if (++i < 5) goto again;
    CHECK(i == 5);
    /* Stops at 23, as 22 * 22 is 484 and 23 * 23 is 529. */
    for (i = 0; i < 1000 && i * i < 500; ++i) ;
    CHECK(i == 23);
    n = 0;
    /* c wraps from 255 to 0: six passes up to 255, then four for 0 to 3. */
    for (c = 250; c != 4; ++c) n++;
    CHECK(n == 10);
    n = 0;
    /* The failing test still decrements, leaving i at -1. */
    i = 3;
    while (i--) n += 2;
    CHECK(n == 6 && i == -1);
    for (sum = 1; sum < 1000000L; sum *= 3) ;
    CHECK(sum == 1594323L);
    n = 0;
    for (i = 0; i < 4; ++i) {
        /* The increment precedes the test, so i = 0 still gives j = 1. */
        j = 0;
        while (1) {
            if (++j >= i) break;
        }
        do { n += j; } while (--j > 0);
    }
    CHECK(n == 1 + 1 + 3 + 6);
    return report("loops");
}
