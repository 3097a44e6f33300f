/* Statements that make no code among statements that do. Every line with
   code records its number in seen[] as it starts, but for the jumps marked
   as such; the others (break, continue, goto, labels, empty statements and
   branches, declarations without a value, closing braces) make none. */
int seen[160];
int count;
int sink;

#define MARK seen[count++] = __LINE__

int loops(int n)
{
    int i = (MARK, 0);
    int s = (MARK, 0);
    while (MARK, i < n) {
        if (MARK, i == 3)
            break;
        if (MARK, i++ == 1)
            continue;
        MARK, s += i;
    }
    return MARK, s;
}

int empties(int k)
{
    MARK, sink = k;
    ;
    MARK, sink += 1;
    {
        int z;
        int w;
        MARK, z = sink;
        MARK, w = z + k;
        MARK, sink = w;
    }
    if (MARK, k > 2) {
    } else {
    }
    return MARK, sink;
}

int jumps(int k)
{
    int r = (MARK, 0);
    if (MARK, k)
        goto out;
    MARK, r = 7;
out:
    MARK, r++;
    do {
        MARK, r += 2;
    } while (MARK, r < 12);
    return MARK, r;
}

int nested(int k)
{
    if (MARK, k > 0) {
        if (MARK, k > 5) {
            MARK, sink = 1;
        } else {
            MARK, sink = 2;
        }
    }
    return MARK, sink;
}

int cases(int k)
{
    int r = (MARK, 0);
    while (MARK, k > 0) {
        switch (MARK, k) {
        case 1:
            MARK, r += 1;
        case 2:
            MARK, r += 2;
            break; /* jump */
        case 5:
            MARK, k -= 2;
            continue; /* jump */
        default:
            MARK, r += 10;
        }
        MARK, k--;
    }
    return MARK, r;
}

void tail(int k)
{
    if (MARK, k)
        MARK, sink = 3;
} /* jump */

int main(void)
{
    int r = (MARK, loops(6));
    MARK, r += empties(3);
    MARK, r += jumps(0);
    MARK, r += jumps(1);
    MARK, r += nested(7);
    MARK, r += nested(1);
    MARK, r += cases(6);
    MARK, tail(1);
    return MARK, r;
}
