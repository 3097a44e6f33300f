/* Work for the run-control sessions: a table filled in a loop, a
 * recursion that returns through its own calls, and one that adds on its
 * way back. */
int table[8];

void fill_table(int count)
{
    int i;
    for (i = 0; i < count; i++)
        table[i] = i * i;
}

int fact(int n)
{
    if (n <= 1)
        return 1;
    return n * fact(n - 1);
}

int depth(int n)
{
    int r = n;
    if (n > 1)
        r += depth(n - 1);
    return r;
}
