/* Statements that make no code: break, continue, an empty statement,
 * declarations without a value, goto and its label, empty branches. */
int sink;

int loops(int n)
{
    int i;
    int s = 0;
    for (i = 0; i < n; i++) {
        if (i == 3)
            break;
        if (i == 1)
            continue;
        s += i;
    }
    return s;
}

int empties(int k)
{
    sink = k;
    ;
    sink += 1;
    {
        int z;
        int w;
        z = sink;
        w = z + k;
        sink = w;
    }
    if (k > 2) {
    } else {
    }
    return sink;
}

int jumps(int k)
{
    int r = 0;
    if (k)
        goto out;
    r = 7;
out:
    r++;
    return r;
}

int main(void)
{
    int r = loops(6);
    r += empties(3);
    r += jumps(0);
    return r + jumps(1);
}
