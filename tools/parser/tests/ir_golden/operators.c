/* Operators, conversions and calls of one function, as the writer lowers them. */
struct pair { int a; unsigned b : 4; unsigned c : 1; };
int x, y;
unsigned u;
unsigned char c;
long l;
double d;
int *p;
struct pair s;
int f(int);

int ops(int n)
{
    x = y + 1;
    x = x + y;
    u = u / 8;
    u %= 16;
    l = (long)x * 3;
    d = d * 2 + 1.5;
    x = -x;
    s.c = !s.c;
    s.b = n & 15;
    p = p + 2;
    x = *p++ + p[1];
    c = (unsigned char)(x >> 8);
    x = f(n) ? f(1) : 0;
    if (x < y && (u & 4) || c == 300)
        x = 0;
    while (n--)
        x += f(n);
    return x != 0;
}
