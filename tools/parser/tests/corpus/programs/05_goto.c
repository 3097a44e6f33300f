/* Goto and labels. */
int search(int *p, int n, int key)
{
    int i;
    for (i = 0; i < n; i++)
        if (p[i] == key) goto found;
    return -1;
found:
    /* The goto skips i++, so i is still the index of the match. */
    return i;
}

void spin(void)
{
again:
    goto again;
}
