/* the old value of a long field stepped after its use, the field reached
   at an offset, through a pointer, or through a call that must be made
   once; and long values less a 16-bit constant */
#include "check.h"

struct rec { char c; unsigned long f : 20; unsigned long g : 12; } r = { 1, 1, 0 };
volatile struct rec vr = { 2, 0, 5 };
struct rec *p = &r;
struct rec t[2] = { { 3, 7, 1 }, { 4, 9, 2 } };
unsigned long l = 0x10000UL;
long s = -3;
int calls;

static unsigned long pass(unsigned long x) { return x; }
static struct rec *at(int i) { ++calls; return &t[i]; }

int main(void)
{
    unsigned long old;
    struct rec local = { 5, 0x80000UL, 3 };
    old = r.f--;
    CHECK(old == 1 && r.f == 0 && r.c == 1 && r.g == 0);
    old = r.f--;
    CHECK(old == 0 && r.f == 0xfffff && r.g == 0);
    CHECK(pass(vr.f--) == 0 && vr.f == 0xfffff && vr.g == 5 && vr.c == 2);
    CHECK(pass(vr.g--) == 5 && vr.g == 4 && vr.f == 0xfffff);
    old = p->g--;
    CHECK(old == 0 && r.g == 0xfff && r.f == 0xfffff);
    old = at(1)->f--;
    CHECK(old == 9 && t[1].f == 8 && t[1].g == 2 && t[1].c == 4 && calls == 1);
    old = at(0)->f++;
    CHECK(old == 7 && t[0].f == 8 && t[0].g == 1 && calls == 2);
    old = local.f--;
    CHECK(old == 0x80000UL && local.f == 0x7ffffUL && local.g == 3 && local.c == 5);
    CHECK(pass(local.f++) == 0x7ffffUL && local.f == 0x80000UL);
    CHECK(l - 1 == 0xffffUL && l - 0xffffU == 1 && l - 0x10000UL == 0);
    CHECK(s - 1 == -4L && s - 0xfffdL == -0x10000L);
    return report("long_field_post_decrements");
}
