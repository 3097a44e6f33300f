/* Register variables. */
int sum(const int *p, int n)
{
    register int total = 0;
    register int i;
    for (i = 0; i < n; ++i)
        total += p[i];
    return total;
}

int main(void)
{
    static const int v[3] = {1, 2, 3};
    /* The elements add up to 1 + 2 + 3 = 6, giving 0. */
    return sum(v, 3) - 6;
}
