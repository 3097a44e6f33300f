/* options: -p-c99 */
/* Inline calls in a branch of ?: whose value is a structure: the choice
   becomes an if that copies either operand into a temporary of the
   structure's type, and only the chosen call runs. A global argument of a
   parameter used once is read where the body uses it, unless the body may
   change it first (a store, a call): then it is read when the call starts. */
#include "check.h"

struct pair { int a; long b; };

int g = 41, calls;
struct pair s, t = {7, 8L};

inline struct pair make_pair(int a, long b)
{
    struct pair p;
    ++calls;
    p.a = a;
    p.b = b;
    return p;
}
inline int plus(int a, int b) { return a + b; }
inline int reset_then(int a) { g = 0; return a; }
inline int count_then(int a) { ++calls; return a; }
static void note(void) { g = 5; }
inline int call_then(int a) { note(); return a; }

int main(void)
{
    int c = 0;

    s = c ? make_pair(1, 2L) : t;
    CHECK(s.a == 7 && s.b == 8L && calls == 0);
    c = 1;
    s = c ? make_pair(1, 2L) : t;
    CHECK(s.a == 1 && s.b == 2L && calls == 1);
    t = c ? s : make_pair(3, 4L);
    CHECK(t.a == 1 && t.b == 2L && calls == 1);
    c = 0;
    t = c ? s : make_pair(3, 4L);
    CHECK(t.a == 3 && t.b == 4L && calls == 2);

    CHECK(plus(g, 1) == 42);
    CHECK(reset_then(g) == 41 && g == 0);
    g = 9;
    CHECK(count_then(calls) == 2 && calls == 3);
    CHECK(call_then(g) == 9 && g == 5);
    return report("inline_struct_choice");
}
