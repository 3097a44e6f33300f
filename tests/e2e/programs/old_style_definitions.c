/* functions defined with identifier lists and parameter declarations: the
   callers pass the first argument in registers as for any other function,
   whether a prototype, an empty declaration or nothing came before */
#include "check.h"

struct pair { int a, b; };

int proto_first(int, int);
int proto_first(x, y) int x, y; { return x * 10 + y; }

int empty_first();
int empty_first(x, y) int x, y; { return x * 10 + y; }

/* With no declarations for the list, x and y are both int by default. */
static int plain(x, y) { return x * 10 + y; }

/* Callers pass c promoted to int and the function narrows it again; -3 gives -30 + 4 = -26, which
   needs plain char to be signed. */
static int by_char(c, y) char c; int y; { return c * 10 + y; }
static int by_uchar(c, y) unsigned char c; int y; { return c + y; }
static long by_long(v, y) long v; int y; { return v + y; }
/* An unprototyped call passes a float as double, so v is converted back on entry: 1.5 * 2 + 2 = 5. */
static double by_float(v, y) float v; int y; { return v * 2 + y; }
static double by_double(v, y) double v; int y; { return v + y; }
static int by_struct(s, y) struct pair s; int y; { return s.a * 100 + s.b * 10 + y; }
static int by_pointer(p, k) int *p; int k; { return p[k]; }
/* The identifier list, not the declarations after it, sets the argument order. */
static int reordered(a, b, c) char c; long b; int a; { return a * 100 + (int)b * 10 + c; }
static int in_register(a, b) register int a, b; { return a - b; }
static struct pair swapped(a, b) int a, b; { struct pair s; s.a = b; s.b = a; return s; }
/* For 84 and 36 the remainders are 12 and then 0, which leaves 12 in a; a zero b returns a
   unchanged. */
static int gcd(a, b) unsigned a, b; { while (b) { unsigned t = a % b; a = b; b = t; } return a; }
static int count_down(n) int n; { return n > 0 ? 1 + count_down(n - 1) : 0; }
static int apply(int (*fn)(), int a, int b) { return fn(a, b); }

int main(void)
{
    struct pair s = {1, 2}, t;
    int table[3] = {7, 8, 9};
    CHECK(proto_first(3, 4) == 34);
    CHECK(empty_first(5, 6) == 56);
    CHECK(plain(7, 8) == 78);
    /* No declaration of later comes before this call, so it is taken as returning int, and its
       definition must agree. */
    CHECK(later(1, 2) == 12);
    CHECK(by_char(-3, 4) == -26);
    CHECK(by_uchar(200, 1) == 201);
    CHECK(by_long(70000L, 5) == 70005L);
    CHECK(by_float(1.5f, 2) == 5.0);
    CHECK(by_double(2.5, 3) == 5.5);
    CHECK(by_struct(s, 3) == 123);
    CHECK(by_pointer(table, 2) == 9);
    /* The middle argument must be written as a long, since no prototype converts it. */
    CHECK(reordered(1, 2L, 3) == 123);
    CHECK(in_register(9, 4) == 5);
    t = swapped(3, 4);
    CHECK(t.a == 4 && t.b == 3);
    CHECK(gcd(84, 36) == 12);
    CHECK(count_down(5) == 5);
    CHECK(apply(by_char, 2, 5) == 25);
    CHECK(apply(plain, 4, 2) == 42);
    return report("old_style_definitions");
}

int later(a, b) char a; int b; { return a * 10 + b; }
