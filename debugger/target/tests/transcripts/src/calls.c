/* Calls for the run-control sessions: a one-line function, a short and a
 * long callee, recursion, a block that hides an argument, and values of
 * every integer width. */
struct point {
    int x;
    int y;
};
enum colour { RED, GREEN, BLUE };

int counter;
unsigned long big = 4000000000UL;
unsigned char uc = 200;
unsigned int u = 0xFFFF;
int minus = -1;
int a[4] = {10, 20, 30, 40};
int m[2][3] = {{1, 2, 3}, {4, 5, 6}};
double huge = 1e20;

int twice(int v) { return v + v; }

int square(int x)
{
    return x * x;
}

int longer(int n)
{
    int i, s = 0;
    for (i = 0; i < n; i++)
        s += square(i) & 7;
    return s;
}

int fact(int n)
{
    if (n <= 1)
        return 1;
    return n * fact(n - 1);
}

int hidden(int a)
{
    int b = a + 1;
    {
        volatile int a = 50;
        b += a;
    }
    return b + a;
}

int main(void)
{
    struct point* where = 0;
    int r = square(3);
    int t = twice(r);
    int l = longer(300);
    int f = fact(4);
    counter = r + t + l + f + hidden(7) + (where != 0);
    return counter;
}

/* Tags that no object uses. */
union word { int w; };
