/* ~a & ~b and ~a | ~b taken together as ~(a | b) and ~(a & b) only where
   both complements are made in the result's type: a complemented unsigned
   int widened to long keeps its high word clear */
#include "check.h"

volatile unsigned u = 52789u;
volatile int i = -9;
volatile long l = 3;
volatile unsigned char c = 0x0f;

int main(void)
{
    long r;
    r = ~(0L * l) & ~u;
    CHECK(r == 12746L);
    r = ~l & ~u;
    CHECK(r == 12744L);
    r = ~l | ~u;
    CHECK(r == -2L);
    r = ~(long)i & ~l;
    CHECK(r == 8L);
    CHECK((~c & ~i) == 0);
    CHECK((~u | ~(unsigned)i) == 0x31cau);
    return report("complement_widths");
}
