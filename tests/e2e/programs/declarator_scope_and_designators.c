/* options: -pc99 */
/* valid C that was refused: a name is in scope from the end of its
   declarator (its own initialiser sees it), a designator may be followed
   by plain values that fill the designated aggregate with its braces left
   out, and a hexadecimal real's exponent is binary */
#include "check.h"

struct s { int a, b; };
struct S { int m; struct { int x, y; } p; int q; };
struct T { char c; int a[3]; long l; };
union V { int i; char b[2]; };
struct W { union V v; int z; };

static struct s pool[2];
static void *get(unsigned n) { return n == sizeof(struct s) ? (void *)&pool[1] : 0; }
struct S gr = { .m = 5, .p = 6, 7 };
static struct S gs[2] = { [1].p = 11, 12, 13 };
double dmin = 0x1.0p-1022;

int main(void)
{
    struct s *p = get(sizeof(*p));
    int n = sizeof n;
    long l = sizeof l;
    char *self = (char *)&self;
    struct S r = { .m = 5, .p = 6, 7 };
    struct S t = { .p.y = 3, 9 };
    struct T u = { .a = 1, 2, 3, 40000L };
    int g[2][3] = { [1] = 4, 5, 6 };
    struct W w = { .v = 300, 8 };
    double smallest = 0x1p-1074, largest = 0x1.fffffffffffffp1023;
    CHECK(p == &pool[1]);
    CHECK(n == 2 && l == 4);
    CHECK(self == (char *)&self);
    CHECK(r.m == 5 && r.p.x == 6 && r.p.y == 7 && r.q == 0);
    CHECK(t.m == 0 && t.p.x == 0 && t.p.y == 3 && t.q == 9);
    CHECK(u.c == 0 && u.a[0] == 1 && u.a[1] == 2 && u.a[2] == 3 && u.l == 40000L);
    CHECK(g[0][0] == 0 && g[1][0] == 4 && g[1][1] == 5 && g[1][2] == 6);
    CHECK(w.v.i == 300 && w.z == 8);
    CHECK(gr.m == 5 && gr.p.x == 6 && gr.p.y == 7 && gr.q == 0);
    CHECK(gs[0].m == 0 && gs[1].p.x == 11 && gs[1].p.y == 12 && gs[1].q == 13);
    CHECK(dmin == 2.2250738585072014e-308 && dmin / 2 > 0 && smallest > 0 && smallest / 2 == 0);
    CHECK(largest == 1.7976931348623157e308);
    return report("declarator_scope_and_designators");
}
