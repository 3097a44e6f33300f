/* Locals: automatic objects of several sizes in nested blocks, and the
   locals of a function with a static frame. */
@nostack int twice(int v)
{
    int t = v + v;
    return t;
}

int main(void)
{
    int a = 1;
    long b = 2L;
    char c[5];
    {
        int inner = a + 1;
        c[0] = (char)inner;
    }
    c[4] = (char)b;
    return a + c[0] + c[4] - 7 + twice(0);
}
