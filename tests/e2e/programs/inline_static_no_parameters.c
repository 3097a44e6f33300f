/* a static inline function without parameters is also written as a
   function of its unit (its calls are expanded all the same) */
#include "check.h"

struct B { long a; int c; };
int v = 7;
struct B s = {70000L, 3};

@inline static int read_v(void) { return v; }
@inline static struct B read_s(void) { return s; }

int main(void)
{
    int (*fn)(void) = read_v;
    struct B t;
    CHECK(read_v() == 7);
    CHECK(fn() == 7);
    t = read_s();
    CHECK(t.a == 70000L && t.c == 3);
    return report("inline_static_no_parameters");
}
