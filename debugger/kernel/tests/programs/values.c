/* Values for the evaluator's oracle: the program prints each value with
   printf as "<letter> <expression>=<value>" (the letter the debugger shows
   it with, "-" for its default) and stops at checkpoint(), where the
   debugger evaluates the same expressions. */
#include <stdio.h>

struct point { int x; int y; };
struct record { char tag; long count; struct point at; unsigned ready : 1; unsigned mode : 3; unsigned level : 9; };
enum color { red, green = 5, blue };

int g_int = -1234;
unsigned char g_uchar = 200;
long g_long = 123456789;
unsigned long g_ulong = 4000000000;
float g_float = 1.5f;
double g_double = -0.015;
int table[5] = {10, -20, 30, -40, 50};
struct record rec = {'r', -77777, {3, -4}, 1, 5, 300};
struct point path[2] = {{1, 2}, {-3, 4}};
@far int far_table[3] = {111, -222, 333};
char text[] = "hello";
enum color paint = blue;
int *pointer = &table[1];
struct point *where = &path[1];

int calls;

void checkpoint(void)
{
    ++calls;
}

long probe(int first, long second, char third)
{
    int local = first * 2;
    long sum = second + local;
    printf("- first=%d\n", first);
    printf("- second=%ld\n", second);
    printf("- third=%d\n", third);
    printf("- local=%d\n", local);
    printf("- sum=%ld\n", sum);
    checkpoint();
    return sum + local + first + third;
}

int leaf(int unused, int kept)
{
    printf("- kept=%d\n", kept);
    checkpoint();
    return kept;
}

/* Results through memory: the caller passes the result's address above
   the return address, before the arguments (a near and a far function). */
struct point made(int x, int y, char z)
{
    struct point p;
    p.x = x + z;
    p.y = y;
    printf("- x=%d\n", x);
    printf("- y=%d\n", y);
    printf("- z=%d\n", z);
    printf("- p.x=%d\n", p.x);
    checkpoint();
    return p;
}

@far double halved(int n, long m)
{
    double h = n / 2.0;
    printf("- n=%d\n", n);
    printf("- m=%ld\n", m);
    printf("f h=%.17g\n", h);
    checkpoint();
    return h + m;
}

/* A function with a static frame: its arguments and locals lie at fixed
   addresses. */
@nostack int scaled(int v, int k)
{
    int product = v * k;
    printf("- v=%d\n", v);
    printf("- k=%d\n", k);
    printf("- product=%d\n", product);
    checkpoint();
    return product;
}

/* An inner block of a function in the pages: its local is in scope where
   the program stands, in the function's page. */
@far int blocked(int n)
{
    int s = n + 1;
    {
        int t = s * 2;
        printf("- t=%d\n", t);
        printf("- s+t=%d\n", s + t);
        checkpoint();
        s += t;
    }
    return s;
}

/* Far data is read from a function in the pages. */
@far void print_far(void)
{
    printf("- far_table[2]=%d\n", far_table[2]);
    printf("- far_table[1]+far_table[0]=%d\n", far_table[1] + far_table[0]);
}

int main(void)
{
    printf("- g_int=%d\n", g_int);
    printf("- g_uchar=%u\n", g_uchar);
    printf("- g_long=%ld\n", g_long);
    printf("u g_ulong=%lu\n", g_ulong);
    printf("f g_float=%.9g\n", g_float);
    printf("f g_double=%.17g\n", g_double);
    printf("- table[3]=%d\n", table[3]);
    printf("- rec.tag=%d\n", rec.tag);
    printf("- rec.count=%ld\n", rec.count);
    printf("- rec.at.y=%d\n", rec.at.y);
    printf("- rec.ready=%u\n", rec.ready);
    printf("- rec.mode=%u\n", rec.mode);
    printf("- rec.level=%u\n", rec.level);
    /* fields of an int unit of more than 8 bits compute as an unsigned int */
    printf("- rec.level-400=%u\n", rec.level - 400);
    printf("- rec.mode-6<0=%d\n", rec.mode - 6 < 0);
    printf("- path[1].x=%d\n", path[1].x);
    print_far();
    printf("s text=%s\n", text);
    printf("d paint=%d\n", paint);
    printf("- *pointer=%d\n", *pointer);
    printf("- where->y=%d\n", where->y);
    printf("- sizeof(rec)=%d\n", (int)sizeof(rec));
    probe(7, 100000L, 'q');
    leaf(1, 99);
    made(5, -6, 'z');
    halved(9, 70000L);
    scaled(6, -7);
    blocked(20);
    return 0;
}
