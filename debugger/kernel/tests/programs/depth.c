/* Recursion in optimised code, for the frame walk at every instruction:
   the prologue pushes the argument and the local, the optimiser joins the
   test of n with what follows them, and a call pushes its arguments. Each
   level prints its values before it returns. */
#include <stdio.h>

int depth(int n)
{
    int r;
    if (n <= 0)
        return 0;
    r = depth(n - 1) + n;
    printf("- n=%d\n- r=%d\n", n, r);
    return r;
}

int main(void)
{
    int v = depth(4);
    printf("- v=%d\n", v);
    return v - 10;
}
