/* Nested far calls over two flash pages of the HCS12X: arguments on the
 * stack, locals, branches before the calls, the long multiply called from
 * paged code. Every value depends on the arguments, so a frame read at a
 * wrong place shows. */
#pragma section @far (ftext2)
@far int leaf(int a, int b, int c)
{
    if (a > b)
        return a * b + c;
    return a - b + c;
}
#pragma section @far ()

@far long middle(int x, long y, int z)
{
    int t = 0;
    if (x > 0)
        t = leaf(x, z, 3);
    return y * t + leaf(z, 2, x);
}

@far int outer(int n, int m)
{
    long r = 0;
    int i;
    for (i = 0; i < n; ++i)
        r += middle(n + i, (long)m * 1000, n + m);
    return (int)(r >> 4);
}

int main(void)
{
    return outer(2, 5);
}
