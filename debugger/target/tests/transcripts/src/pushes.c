/* Calls of run-time routines that do not come back as a plain call does:
 * a double pushed for a call, a long bit-field stored with its mask behind
 * the call, a structure copied between far objects. */
struct flags {
    unsigned long low : 12;
    unsigned long high : 20;
};

struct flags fl;
double half = 0.5;
int depth;

double scaled(double x, int n)
{
    depth = n;
    return x * n;
}

int main(void)
{
    double d;
    unsigned long h;
    d = scaled(half, 3);
    fl.high = 12345;
    h = fl.high;
    d = scaled(d, (int)h);
    return (int)d;
}
