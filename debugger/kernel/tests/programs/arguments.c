/* Arguments: the first one passed in a register (pushed by the prologue or
   kept in its register), the others on the stack, and the arguments of a
   function with a static frame. */
long add3(int a, long b, char c)
{
    return a + b + c;
}

int first_only(int x)
{
    return x * 2;
}

@nostack int scaled(int v, int k)
{
    return v * k;
}

int main(void)
{
    return (int)add3(1, 2L, 3) + first_only(4) + scaled(2, 3) - 20;
}
