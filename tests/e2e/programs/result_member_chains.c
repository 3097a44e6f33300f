/* a member of a member of a structure that is no lvalue: a call's result,
   the value of a comma, of a conditional; the member itself is read, and
   so is an array member of it (get().in.b[1]) */
#include "check.h"

struct in { int a; int b[2]; long l; };
struct out { char c; struct in in; int k[3]; };
struct out g1 = {1, {2, {3, 4}, 70000L}, {5, 6, 7}}, g2 = {8, {9, {10, 11}, -5L}, {12, 13, 14}};
int z = 1;

static struct out get(int v)
{
    struct out o = g1;
    o.in.b[1] = v;
    o.in.l = v * 3L;
    return o;
}
static struct out (*getp)(int) = get;
static int twice(int v) { return 2 * v; }

int main(void)
{
    int i = 1;
    CHECK(get(4).in.b[1] == 4);
    CHECK(get(5).in.l == 15L);
    CHECK(get(6).in.a == 2);
    CHECK(getp(7).in.b[i] == 7);
    CHECK(twice(get(8).in.b[1]) == 16);
    CHECK(get(get(9).in.b[1]).in.l == 27L);
    CHECK((z ? g1 : g2).in.b[1] == 4);
    CHECK((0, g2).in.a == 9);
    CHECK((z, g2).in.l == -5L);
    CHECK((z ? get(20) : g2).in.b[1] == 20);
    return report("result_member_chains");
}
