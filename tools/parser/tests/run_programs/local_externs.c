/* Names declared extern inside functions and defined later in the same
   unit: each is the unit's own definition, so the program links and the
   functions read and call what the unit defines. */
#include "../../../../tests/e2e/programs/check.h"

struct pair { int a, b; };

int read_later(void) { extern int q; return q; }
int call_later(void) { extern int twice(int); return twice(4); }
int read_struct_later(void) { extern struct pair pr; return pr.a * 10 + pr.b; }
int make_later(void) { extern struct pair make(int); struct pair p = make(7); return p.a + p.b; }
long read_long_later(void) { extern long big; return big; }
int read_again(void) { extern int q; return q + 1; }

int q = 3;
int twice(int v) { return v * 2; }
struct pair pr = {5, 6};
struct pair make(int v) { struct pair p; p.a = v; p.b = v + 1; return p; }
long big = 0x12345678L;

int main(void)
{
    CHECK(read_later() == 3);
    CHECK(call_later() == 8);
    CHECK(read_struct_later() == 56);
    CHECK(make_later() == 15);
    CHECK(read_long_later() == 0x12345678L);
    q = 9;
    CHECK(read_again() == 10);
    return report("local_externs");
}
