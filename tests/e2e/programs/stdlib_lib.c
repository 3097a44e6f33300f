/* rand and srand, div and ldiv with C's signs, abs, labs, max and min,
   and exit with EXIT_SUCCESS */
#include "check.h"
#include <stdlib.h>

/* Checks the integer helpers of the standard library: the rand sequence and its restart by srand,
   division that truncates toward zero, absolute values, max and min. The first loop has to run
   before any srand call, because it relies on the default seed of 1. */
int main(void)
{
    /* The sequence of the C standard's example generator from seed 1. */
    static const int first[] = {16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419, 16212, 4086};
    int i, ok = 1, low = 0, high = 0;
    div_t d;
    ldiv_t l;

    for (i = 0; i < 10; ++i)
        if (rand() != first[i])
            ok = 0;
    CHECK(ok);
    srand(1);
    CHECK(rand() == 16838 && rand() == 5758);
    srand(12345);
    i = rand();
    srand(12345);
    CHECK(rand() == i && RAND_MAX == 32767);
    for (i = 0; i < 2000; ++i) {
        int r = rand();
        if (r < 0 || r > RAND_MAX)
            ok = 0;
        if (r < 1000)
            ++low;
        if (r > 31767)
            ++high;
    }
    /* Each tail holds 1000 of the 32768 values, so about 61 of the 2000 draws should land there;
       20 leaves ample room. */
    CHECK(ok && low > 20 && high > 20);

    d = div(7, 2);
    CHECK(d.quot == 3 && d.rem == 1);
    d = div(-7, 2);
    /* The remainder takes the dividend's sign: -3 * 2 + -1 is -7. */
    CHECK(d.quot == -3 && d.rem == -1);
    d = div(7, -2);
    CHECK(d.quot == -3 && d.rem == 1);
    d = div(-32767, -1);
    CHECK(d.quot == 32767 && d.rem == 0);
    CHECK(div(100, 7).rem == 2 && div(-100, 7).quot == -14);
    l = ldiv(-1000000L, 7L);
    CHECK(l.quot == -142857L && l.rem == -1L);
    l = ldiv(1000000L, -300000L);
    CHECK(l.quot == -3L && l.rem == 100000L);
    CHECK(ldiv(2147483647L, 65536L).rem == 65535L);

    CHECK(abs(-32767) == 32767 && abs(0) == 0 && labs(-2147483647L) == 2147483647L);
    CHECK(max(-3, 2) == 2 && max(5, -9) == 5 && min(-3, 2) == -3 && min(32767, -32767) == -32767);
    if (report("stdlib_lib"))
        exit(EXIT_FAILURE);
    exit(EXIT_SUCCESS);
    /* Reached only if exit came back. */
    return 99;
}
