/* Old-style function definitions and implicit int. */
int twice(x)
int x;
{
    return x * 2;
}

long mix(a, b, c)
char a;
long b;
{
    return a + b + c;
}
