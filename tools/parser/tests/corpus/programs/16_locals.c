/* Locals of every kind: nested blocks, statics, register, initialisers. */
int g(void);

int locals(int n)
{
    register int r = n;
    static int calls;
    static char seen[4] = "ab";
    int a[3] = { g(), 2, 3 };
    struct { int x; char c; } s = { 1, 'z' };
    calls++;
    {
        long wide = n;
        r += (int)wide;
    }
    {
        char narrow = 3;
        r += narrow + s.c;
    }
    return r + a[0] + seen[1] + s.x;
}
