/* a member of the value of a structure's assignment, (a = b).m: read from
   the target after the store; a target with effects of its own (*p++ = b)
   is evaluated once, and so is a call's result stored where the callee
   could read it */
#include "check.h"

struct in { int a; int b; };
struct s { int x; struct in in; char pad[3]; };
union u { struct s d; struct { char c; struct s e; } w; };

struct s a, b, c, arr[4];
union u v;
int k, calls;
struct s *p;

static struct s *next(void)
{
    ++calls;
    return p++;
}
static struct s get(int n)
{
    struct s r = b;
    r.in.b = n;
    return r;
}
static struct s inner(void) { return v.d; }

int main(void)
{
    struct s l;
    b.x = 3;
    b.in.a = 5;
    b.in.b = 7;
    c.in.b = 9;
    CHECK((a = b).in.b == 7);
    CHECK((a = b).x == 3 && a.in.a == 5);
    CHECK((l = c).in.b == 9 && l.in.b == 9);
    CHECK((a = l = b).in.a == 5 && l.x == 3);
    p = arr;
    CHECK((*p++ = b).in.b == 7);
    CHECK(p == arr + 1 && arr[0].in.b == 7 && arr[1].in.b == 0);
    CHECK((*next() = c).in.b == 9);
    CHECK(calls == 1 && p == arr + 2 && arr[1].in.b == 9);
    CHECK((arr[k + 3] = b).in.a == 5 && arr[3].x == 3);
    CHECK((a = get(11)).in.b == 11);
    v.d = b;
    v.d.in.b = 40;
    CHECK((v.w.e = inner()).in.b == 40 && v.w.e.x == 3);
    return report("assignment_result_members");
}
