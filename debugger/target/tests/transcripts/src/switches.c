/* A dense switch, one of its cases the only caller of a function: the
 * compiler lays the case addresses out in the code, behind the jump
 * through them (or behind the call of the run-time routine that takes
 * them); and a sparse one, which c_jtab dispatches. */
int hits; int sparse(int k);

int mark(int v)
{
    hits = hits + v;
    return v;
}

int rare(int v)
{
    hits = hits - 1;
    return v + 1;
}

int spare(int v)
{
    return v - 1;
}

int pick(char k)
{
    int r;
    switch (k) {
    case 0: r = 5; break;
    case 1: r = 9; break;
    case 2: r = 14; break;
    case 3: r = rare(20); break;
    case 4: r = 27; break;
    case 5: r = 35; break;
    default: r = 1; break;
    }
    return mark(r);
}

int main(void)
{
    int a, b;
    a = pick(3);
    b = pick(9);
    return a + b + spare(a) + sparse(100);
}

int sparse(int k)
{
    int r;
    switch (k) {
    case 1: r = 2; break;
    case 100: r = rare(4); break;
    case 1000: r = 5; break;
    case 20000: r = 6; break;
    default: r = 0; break;
    }
    return r;
}
