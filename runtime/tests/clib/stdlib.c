/* abs, labs, div and ldiv over chosen and random operands of every sign,
   max and min. */
#include <stdlib.h>
#include "clib_out.h"

#ifndef __VRNL__
/* The host's library has none: the test gives them. */
int max(int a, int b);
int min(int a, int b);
#endif

static const int ints[] = {0, 1, -1, 2, -2, 3, -3, 7, -7, 10, -10, 100, -100, 255, -256, 32767, -32767, 12345, -9876};
#define INTS (sizeof ints / sizeof ints[0])
static const long longs[] = {0L, 1L, -1L, 3L, -3L, 65536L, -65536L, 100000L, -100000L, 2147483647L,
                             -2147483647L, 123456789L, -987654321L, 7L, -7L};
#define LONGS (sizeof longs / sizeof longs[0])

void clib_stdlib(void)
{
    unsigned i, j;
    clib_seed = 1; /* the same data on each run (the host test runs it more than once) */
    out_text("abs\n");
    for (i = 0; i < INTS; ++i)
        out_num(abs(ints[i]));
    for (i = 0; i < LONGS; ++i)
        out_num(labs(longs[i]));
    out_text("\ndiv\n");
    for (i = 0; i < INTS; ++i) {
        for (j = 0; j < INTS; ++j) {
            if (ints[j] != 0) {
                div_t d = div(ints[i], ints[j]);
                out_num(d.quot);
                out_num(d.rem);
            }
            out_num(max(ints[i], ints[j]));
            out_num(min(ints[i], ints[j]));
        }
        out_text("\n");
    }
    out_text("ldiv\n");
    for (i = 0; i < LONGS; ++i) {
        for (j = 0; j < LONGS; ++j)
            if (longs[j] != 0) {
                ldiv_t d = ldiv(longs[i], longs[j]);
                out_num(d.quot);
                out_num(d.rem);
            }
        out_text("\n");
    }
    for (i = 0; i < 200; ++i) {
        /* One number a statement: the order of the calls is C's. */
        unsigned r1 = rnd(), r2 = rnd(), r3 = rnd(), r4 = rnd(), r5 = rnd(), r6 = rnd();
        int a = (int)((long)((r1 << 1) | (r2 & 1)) - 32767L), b = (int)(r3 >> (r4 % 15));
        long la = (long)((((unsigned long)r5 << 16) | r6) >> (r1 % 31));
        long lb = (long)((((unsigned long)r6 << 16) | r3) >> (r2 % 31));
        if (r4 & 1)
            b = -b;
        if (r5 & 1)
            la = -la;
        if (r6 & 2)
            lb = -lb;
        if (b != 0) {
            div_t d = div(a, b);
            out_num(d.quot);
            out_num(d.rem);
        }
        if (lb != 0) {
            ldiv_t d = ldiv(la, lb);
            out_num(d.quot);
            out_num(d.rem);
        }
        if (i % 8 == 7)
            out_text("\n");
    }
}

#ifdef __VRNL__
int main(void)
{
    clib_stdlib();
    return 0;
}
#endif
