/* options: -p-c99 */
/* automatic aggregates with parts computed at run time: const arrays, structure and union values as members (variables, calls, compound literals), designated members followed by the next member, strings for char arrays in members with braces elided */
#include "check.h"

/* Builds automatic aggregates from run-time values and checks that the parts reach the right
   members. sum_const folds its const arrays and structure into one sum, while members counts the
   objects that came out right. main runs both with positive and negative arguments. */
struct pt { int a, b; };
struct two { int x; struct pt p; };
struct rev { struct pt p; long x; };
union u { struct pt p; long l; };
struct holder { char c; union u v; struct pt q[2]; };
struct named { char s[4]; int n; };
struct outer { struct named in; int y; };

static struct outer static_named = { "abc", 1, 2 };

static struct pt make(int a, int b)
{
    struct pt r;
    r.a = a;
    r.b = b;
    return r;
}

static int sum_const(int x)
{
    const int a[2] = { x, x + 1 };
    const struct pt c = { x * 2, 5 };
    /* l[2] has no initialiser, so it must be zero or the sum changes. */
    const long l[3] = { 1, (long)x << 16 };
    return a[0] + a[1] + c.a + c.b + (int)(l[1] >> 16) + (int)l[0] + (int)l[2];
}

static int members(struct pt p, int k)
{
    struct two q = { 3, p };
    struct rev r = { .p = p, .x = 70000L + k };
    struct two s = { k, (struct pt){ 1, 2 } };
    /* The plain k follows the designated p, so it initialises the next member, x. */
    struct rev t = { .p = make(7, k), k };
    struct pt arr[3] = { p, make(k, -k), { 9 } };
    /* The braces around p initialise the first member of the union, which is the structure. */
    struct holder h = { 'h', { p }, { make(1, k), p } };
    union u w = { make(k, 4) };
    struct outer o = { "xy", k, 6 };
    /* With the inner braces left out, "ab" fills s and 3 goes to n, then "cd" starts pair[1]. */
    struct named pair[2] = { "ab", 3, "cd", k };
    int r_ok = 0;
    r_ok += q.x == 3 && q.p.a == p.a && q.p.b == p.b;
    r_ok += r.p.a == p.a && r.p.b == p.b && r.x == 70000L + k;
    r_ok += s.x == k && s.p.a == 1 && s.p.b == 2;
    r_ok += t.x == k && t.p.a == 7 && t.p.b == k;
    r_ok += arr[0].a == p.a && arr[1].a == k && arr[1].b == -k && arr[2].a == 9 && arr[2].b == 0;
    r_ok += h.c == 'h' && h.v.p.a == p.a && h.v.p.b == p.b && h.q[0].b == k && h.q[1].a == p.a;
    r_ok += w.p.a == k && w.p.b == 4;
    r_ok += o.in.s[1] == 'y' && o.in.s[2] == 0 && o.in.n == k && o.y == 6;
    r_ok += pair[0].s[1] == 'b' && pair[0].n == 3 && pair[1].s[0] == 'c' && pair[1].n == k;
    return r_ok;
}

int main(void)
{
    struct pt p = { 11, -12 };
    /* For x = 3: a gives 3 and 4, c gives 6 and 5, l gives 3 and 1. */
    CHECK(sum_const(3) == 3 + 4 + 6 + 5 + 3 + 1);
    CHECK(sum_const(-7) == -7 - 6 - 14 + 5 - 7 + 1);
    /* Nine objects score one point each, so a lower result means that at least one was built
       wrongly. */
    CHECK(members(p, 5) == 9);
    p.b = 300;
    CHECK(members(p, -1) == 9);
    CHECK(static_named.in.s[2] == 'c' && static_named.in.n == 1 && static_named.y == 2);
    return report("init_aggregates");
}
