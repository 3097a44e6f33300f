/* Calls of run-time routines that do not come back as a plain call does:
 * a double pushed for a call, a long bit-field stored with its mask behind
 * the call; a float argument, which its caller pushes as a double. */
struct flags {
    unsigned long low : 12;
    unsigned long high : 20;
};

struct flags fl;
double half = 0.5;
int depth;
float third;
signed char level;
unsigned char flag;

void keep_third(float v)
{
    third = v / 3;
}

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
    keep_third(1.5f);
    return (int)d;
}
