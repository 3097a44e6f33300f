/* targets: 3 */
/* compound assignments to far data whose right side needs the page
   register the left side's place holds: a call (which wants every
   register), an element read through the same page window, a conditional
   that calls; the right side is made first and kept in the frame (far
   data that is written lies in the HCS12X's paged RAM) */
#include "check.h"

struct S { char pad; int a[3]; char c[3]; long l[3]; };

@far int fv = 100;
@far char fc = 50;
@far long fl = 100000L;
@far int fa[3] = { 10, 20, 30 };
@far struct S fs = { 1, { 7, 8, 9 }, { 3, 4, 5 }, { 70000L, -3L, 5L } };
@far unsigned fu = 5;
@far int *pf = &fa[1];
@far unsigned *pu = &fu;
@far char *pc = &fs.c[2];
@far long *pl = &fs.l[0];
@far struct S *psf = &fs;
@gpage int gv = 1000;
@gpage long gl = -100000L;
@gpage int *pg = &gv;
int i1 = 1, i0 = 0;

static int c1(int x) { return x + 1; }
static char c2(char x) { return (char)(x * 2); }
static long c3(long x) { return x * 3; }

int main(void)
{
    *pf -= c1(1);
    CHECK(fa[1] == 18);
    *pf -= psf->a[i1];
    CHECK(fa[1] == 10);
    *pf += psf->a[i1];
    CHECK(fa[1] == 18);
    *pf -= (i1 ? 7 : c1(i1));
    CHECK(fa[1] == 11);
    *pf -= (i0 ? 7 : c1(i1));
    CHECK(fa[1] == 9);
    *pf += (i1 ? c3(i1) : 7L);
    CHECK(fa[1] == 12);
    *pf %= psf->l[i1 + 1];
    CHECK(fa[1] == 2);
    *pu -= psf->a[i1];
    CHECK(fu == 65533u);
    fv -= c1(4);
    fv += psf->a[i1 + 1];
    CHECK(fv == 104);
    fa[i1 + 1] -= c1(fa[i0]);
    CHECK(fa[2] == 19);

    *pc -= c2(2);
    CHECK(fs.c[2] == 1);
    *pc += psf->c[i1];
    CHECK(fs.c[2] == 5);
    *pc -= (i0 ? 1 : c2(i1));
    CHECK(fs.c[2] == 3);
    *pc -= c1(i1);
    CHECK(fs.c[2] == 1);
    *pc <<= psf->c[i0];
    CHECK(fs.c[2] == 8);
    fc += c2(3);
    CHECK(fc == 56);

    *pl -= c3(10000L);
    CHECK(fs.l[0] == 40000L);
    *pl += psf->l[i1];
    CHECK(fs.l[0] == 39997L);
    *pl -= (i0 ? 1L : c3(i1));
    CHECK(fs.l[0] == 39994L);
    fl -= c3(50000L);
    CHECK(fl == -50000L);

    *pg -= c1(9);
    gv += psf->a[i0];
    *pg -= (i0 ? 2 : c1(i1));
    CHECK(gv == 995);
    gl -= c3(-1L);
    CHECK(gl == -99997L);
    return report("far_compound_right_first");
}
