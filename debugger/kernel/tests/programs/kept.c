/* Values the optimiser keeps in registers. In tally() the store of s
   sinks below the next line, so its frame slot lags behind C; scale() and
   twice() keep their argument in D, which they then use for other values.
   tally() prints its values, main() the result. */
#include <stdio.h>

int g;

int twice(int v)
{
    return v + v;
}

int scale(int k)
{
    g = k * 3 + 2;
    return twice(g + 7);
}

int tally(int k)
{
    int s;
    s = k - 1;
    s = s - k + 7;
    g = s + 8;
    s = g + 7;
    printf("- k=%d\n- s=%d\n", k, s);
    return scale(k) + s;
}

int main(void)
{
    int r = tally(4);
    printf("- r=%d\n", r);
    return r - 63;
}
