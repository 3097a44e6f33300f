/* members of a local structure at odd offsets copied to one another */
#include "check.h"

int ints(void)
{
    struct { char a; int x; int y; } p;
    p.x = 1;
    p.y = p.x;
    return p.y + p.x;
}

/* The longs cancel in the sum, so the result is 10 only if y matches x and both chars got 5 from
   the chained assignment. */
long longs(void)
{
    struct { char a; long x; char b; long y; } q;
    q.x = 70000L;
    q.y = q.x;
    q.b = q.a = 5;
    return q.y - q.x + q.b + q.a;
}

/* k passes through x[0], x[2] and x[1], so -2 gives -20 + 7 = -13. */
int mixed(int k)
{
    struct { char a; int x[3]; char c; char d; } r;
    r.x[0] = k;
    r.x[2] = r.x[0];
    r.c = 7;
    r.d = r.c;
    r.x[1] = r.x[2];
    return r.x[1] * 10 + r.d;
}

int main(void)
{
    CHECK(ints() == 2);
    CHECK(longs() == 10L);
    CHECK(mixed(4) == 47 && mixed(-2) == -13);
    return report("odd_local_members");
}
