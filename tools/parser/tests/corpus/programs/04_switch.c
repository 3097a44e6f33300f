/* Switch statements: small and large case lists, default, fall-through. */
int classify(int k)
{
    switch (k) {
    case 0: return 10;
    case 1:
    case 2: return 20;
    case 7: k = k * 2; /* falls through */
    case 8: return k;
    default: break;
    }
    switch (k) {
    case 100: case 101: case 102: case 103: case 104: case 105: case 106: case 107:
        return 1;
    case -5: return 2;
    }
    return 0;
}

int by_char(char c)
{
    switch (c) { case 'a': return 1; case 'b': return 2; }
    return 0;
}

long by_long(long v)
{
    switch (v) { case 70000L: return 1; case 2: return 2; }
    return 0;
}
