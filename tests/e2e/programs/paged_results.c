/* targets: 3 */
/* results returned through memory (doubles, structures) stored straight
   into @gpage and @far objects: the callee writes a temporary through its
   near result pointer, copied into the paged object afterwards */
#include "check.h"

struct P { int x, y, z; };
struct Q { int k; double d; struct P p; };
@gpage double g_mean;
@gpage double g_arr[3];
@gpage struct Q g_q;
@gpage struct P g_ps[2];
@far double f_mean;
@far double f_arr[3];
@far struct Q f_q;

static double half(int n) { return n / 2.0; }
static struct P make(int a) { struct P p; p.x = a; p.y = a + 1; p.z = a + 2; return p; }

int main(void)
{
    int i = 1;
    @gpage double *pg = &g_arr[2];
    @far double *pf = &f_arr[2];
    @gpage struct P *pgs = &g_ps[0];
    g_mean = half(90);
    CHECK(g_mean == 45.0);
    g_arr[i] = half(10);
    CHECK(g_arr[1] == 5.0);
    *pg = half(12);
    CHECK(g_arr[2] == 6.0);
    g_q.d = half(14);
    CHECK(g_q.d == 7.0);
    f_mean = half(30);
    CHECK(f_mean == 15.0);
    f_arr[i] = half(18);
    CHECK(f_arr[1] == 9.0);
    *pf = half(20);
    CHECK(f_arr[2] == 10.0);
    f_q.d = half(16);
    CHECK(f_q.d == 8.0);
    g_q.p = make(3);
    CHECK(g_q.p.x == 3 && g_q.p.z == 5);
    f_q.p = make(4);
    CHECK(f_q.p.x == 4 && f_q.p.z == 6);
    g_ps[i] = make(5);
    CHECK(g_ps[1].x == 5 && g_ps[1].z == 7);
    *pgs = make(6);
    CHECK(g_ps[0].x == 6 && g_ps[0].z == 8);
    return report("paged_results");
}
