/* a structure result stored into an object that overlaps, in part, what
   the function reads (another member of a union, reached by name or
   through a pointer): the result is whole before any byte is stored */
#include "check.h"

struct B { long a; long b; int c; };
union U { struct { struct B b; int pad; } d; struct { int pad; struct B b; } e; } v, arr[2];
struct W { int k; union U u; } w;

static struct B read_v(void) { return v.d.b; }
static struct B read_at(struct B *p) { return *p; }
@inline static struct B read_inline(void) { return v.d.b; }
static void set(struct B *p) { p->a = 70000L; p->b = -2L; p->c = 3; }
static int holds(struct B *p) { return p->a == 70000L && p->b == -2L && p->c == 3; }

int main(void)
{
    union U local;
    struct B *p;
    int i = 1;
    set(&v.d.b);
    v.e.b = read_v();
    CHECK(holds(&v.e.b));
    set(&v.d.b);
    p = &v.e.b;
    *p = read_v();
    CHECK(holds(&v.e.b));
    set(&local.d.b);
    local.e.b = read_at(&local.d.b);
    CHECK(holds(&local.e.b));
    set(&arr[i].d.b);
    arr[i].e.b = read_at(&arr[i].d.b);
    CHECK(holds(&arr[i].e.b));
    set(&w.u.d.b);
    w.u.e.b = read_at(&w.u.d.b);
    CHECK(holds(&w.u.e.b));
    set(&v.d.b);
    v.e.b = read_inline();
    CHECK(holds(&v.e.b));
    set(&v.e.b);
    v.d.b = read_at(&v.e.b);
    CHECK(holds(&v.d.b));
    return report("struct_result_overlap");
}
