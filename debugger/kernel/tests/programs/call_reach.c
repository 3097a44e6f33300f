/* Calls for the call graph: direct calls, a call through a table of
 * function addresses, a run-time routine, a function no one calls, an
 * interrupt function, a function the run-time library calls back (printf's
 * putchar), float arithmetic (run-time routines that call through
 * addresses of their own) and switches the run-time dispatches (c_jtab,
 * c_jltab), a case the only caller of a function. */
int count;
@interrupt void tick(void) { ++count; }
int leaf(int v) { return v + 1; }
int twice(int v) { return leaf(v) + leaf(v); }
int spare(int v) { return v - 1; }
int (*const table[2])(int) = { leaf, spare };
int through(int k, int v) { return table[k](v); }
long widen(long a) { return a * 3; }
int alone(void) { return 7; }
int printf(const char *format, ...);
int putchar(int c) { return c; }
float half(float x) { return x * 0.5f; }
int picked(int v) { return v * 5; }
int sparse(int k)
{
    switch (k) {
    case 1: return picked(k);
    case 100: return 3;
    case 1000: return 4;
    case 10000: return 5;
    case 20000: return 6;
    }
    return 0;
}
int lsparse(long k)
{
    switch (k) {
    case 1: return 2;
    case 100000: return picked(3);
    case 2000000: return 4;
    case 30000000: return 5;
    }
    return 0;
}
int main(void)
{
    return twice(1) + through(1, 2) + (int)widen(4) + printf("%d", 1) + (int)half(2.0f) + sparse(1) + lsparse(9);
}
