/* options: -p-c99 */
/* designated initialisers: at the top, first inside an inner brace, chained, into arrays of structures and structures of arrays, static and automatic */
#include "check.h"

/* Checks where designated initialisers put their values, first in static objects and then in
   automatic ones. locals builds similar shapes from its argument and returns how many groups of
   members match, while main compares the static ones directly. total reduces an int array to one
   number for comparing whole matrices. */
struct pt { int a, b; };
struct pair { struct pt p; int x; };
struct row { char tag; int v[3]; };
struct grid { int n; struct pt cell[2][2]; };

static struct pair sq = { { .b = 2, .a = 1 }, 3 };
static int sm[2][3] = { { 1, 2 }, { [2] = 7 } };
/* After [0].a = 4, the 5 continues with [0].b and the next braces with [1]. Element 2 keeps only
   its b, and its a is zero. */
static struct pt spts[3] = { [2] = { .b = 9 }, [0].a = 4, 5, { .a = 5, 6 } };
static struct row srows[2] = { { 'a', { [1] = 11 } }, [1] = { .v = { [2] = 12, [0] = 13 }, .tag = 'b' } };
/* Designators may come in any order and reach into nested arrays; cells not named are zero. */
static struct grid sg = { .cell[1][0] = { 7, 8 }, .n = 2, .cell[0][1].b = 6 };

/* Multiplying by 3 at each step makes the position count: 1, 2 gives 5 but 2, 1 gives 7. */
static int total(const int *v, int n)
{
    int s = 0;
    while (n-- > 0) s = s * 3 + *v++;
    return s;
}

static int locals(int k)
{
    struct pair q = { { .b = k + 1, .a = k }, k * 3 };
    int m[2][3] = { { k, 2 }, { [2] = k + 7 } };
    struct pt pts[3] = { [2] = { .b = k }, [0].a = 4, k, { .a = k + 5, 6 } };
    struct row rows[2] = { { 'a', { [1] = k } }, [1] = { .v = { [2] = 12, [0] = k + 13 }, .tag = 'b' } };
    struct grid g = { .cell[1][0] = { k, 8 }, .n = 2, .cell[0][1].b = k + 6 };
    int r = 0;
    r += q.p.a == k && q.p.b == k + 1 && q.x == 3 * k;
    /* The compound literal spells out the expected matrix row by row, zeros included. */
    r += total(&m[0][0], 6) == total((int[]){ k, 2, 0, 0, 0, k + 7 }, 6);
    r += pts[0].a == 4 && pts[0].b == k && pts[1].a == k + 5 && pts[1].b == 6 && pts[2].a == 0 && pts[2].b == k;
    r += rows[0].tag == 'a' && rows[0].v[0] == 0 && rows[0].v[1] == k && rows[0].v[2] == 0;
    r += rows[1].tag == 'b' && rows[1].v[0] == k + 13 && rows[1].v[1] == 0 && rows[1].v[2] == 12;
    r += g.n == 2 && g.cell[0][0].a == 0 && g.cell[0][1].a == 0 && g.cell[0][1].b == k + 6;
    r += g.cell[1][0].a == k && g.cell[1][0].b == 8 && g.cell[1][1].a == 0 && g.cell[1][1].b == 0;
    return r;
}

int main(void)
{
    static const int expect_m[6] = { 1, 2, 0, 0, 0, 7 };
    CHECK(sq.p.a == 1 && sq.p.b == 2 && sq.x == 3);
    CHECK(total(&sm[0][0], 6) == total(expect_m, 6));
    CHECK(spts[0].a == 4 && spts[0].b == 5 && spts[1].a == 5 && spts[1].b == 6 && spts[2].a == 0 && spts[2].b == 9);
    CHECK(srows[0].tag == 'a' && srows[0].v[0] == 0 && srows[0].v[1] == 11 && srows[0].v[2] == 0);
    CHECK(srows[1].tag == 'b' && srows[1].v[0] == 13 && srows[1].v[1] == 0 && srows[1].v[2] == 12);
    CHECK(sg.n == 2 && sg.cell[0][1].b == 6 && sg.cell[1][0].a == 7 && sg.cell[1][0].b == 8 && sg.cell[1][1].b == 0);
    /* Seven groups of comparisons add one each. */
    CHECK(locals(1) == 7);
    CHECK(locals(-20) == 7);
    return report("init_designators");
}
