/* one- and two-dimensional arrays of every element width */
#include "check.h"

static char c[5];
static int m[3][4];
static long l[6];

int main(void)
{
    int i, j, k = 0;
    double d[3];
    unsigned char bytes[300];

    for (i = 0; i < 5; ++i) c[i] = 'a' + i;
    for (i = 0; i < 3; ++i)
        for (j = 0; j < 4; ++j)
            m[i][j] = i * 10 + j;
    /* The L suffix makes the product long; 100000 * 5 - 1 = 499999 would not fit a 16-bit int. */
    for (i = 0; i < 6; ++i) l[i] = 100000L * i - 1;
    /* The cast keeps the value modulo 256, so element 299 holds 299 - 256 = 43 and element 256
       holds 0. */
    for (i = 0; i < 300; ++i) bytes[i] = (unsigned char)i;
    d[0] = 0.5; d[1] = d[0] * 3; d[2] = d[1] - d[0];
    CHECK(c[0] == 'a' && c[4] == 'e');
    CHECK(m[2][3] == 23 && m[1][0] == 10);
    for (i = 0; i < 3; ++i)
        for (j = 0; j < 4; ++j)
            k += m[i][j];
    /* The rows add up to 6, 46 and 86. */
    CHECK(k == 138);
    CHECK(l[5] == 499999L && l[0] == -1L);
    CHECK(bytes[299] == 43 && bytes[256] == 0 && bytes[128] == 128);
    CHECK(d[2] == 1.0);
    /* These sizes hold only with a 2-byte int: 3 * 4 * 2 = 24. */
    CHECK(sizeof m == 24 && sizeof m[0] == 8 && sizeof l / sizeof l[0] == 6);
    i = 2;
    CHECK(m[i][i + 1] == 23 && l[i * 2 + 1] == 499999L);
    CHECK(*(m[1] + 2) == 12 && (*(m + 2))[1] == 21);
    CHECK(2[c] == 'c');
    return report("array_basic");
}
