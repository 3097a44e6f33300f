/* targets: 3 */
/* near values stored into @gpage objects: a load and a global store stay
   a load and a global store (a memory move has no global form) */
#include "check.h"

struct S3 { char a, b, c; };
struct S4 { int a, b; };
@gpage int gi;
@gpage char gc;
@gpage long gl;
@gpage struct S3 gs3;
@gpage struct S4 gs4;
int ni = 1234;
char nc = 56;
long nl = -70000L;
struct S3 ns3 = {1, 2, 3};

static struct S3 make3(int n) { struct S3 s; s.a = n; s.b = n + 1; s.c = n + 2; return s; }
static struct S4 make4(int n) { struct S4 s; s.a = n; s.b = -n; return s; }

int main(void)
{
    int local = 4321;
    gi = ni;
    gc = nc;
    gl = nl;
    CHECK(gi == 1234 && gc == 56 && gl == -70000L);
    gi = local;
    CHECK(gi == 4321);
    gs3 = ns3;
    CHECK(gs3.a == 1 && gs3.c == 3);
    gs3 = make3(7);
    CHECK(gs3.a == 7 && gs3.b == 8 && gs3.c == 9);
    gs4 = make4(300);
    CHECK(gs4.a == 300 && gs4.b == -300);
    return report("gpage_stores");
}
