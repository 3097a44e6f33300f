/* a sum whose constant term is gathered at its top keeps the type of the
   whole: (unsigned)((i + 1) + l) is unsigned and compares so */
#include "check.h"

int i = -53;
long l = 1655072613L, m = 0x8034L;
volatile signed char c = 54;
long a = 1655072613L;
long *p = &a;

static int above(long x) { return (unsigned)((long)((((x != -891972156L) - c) + 1) + *p)) > (signed char)(-56); }

int main(void)
{
    CHECK(!((unsigned)((i + 1) + l) > -56));
    CHECK((unsigned)((i + 1) + m) > 3);
    CHECK((unsigned)((i + 1) + l) == 26417u);
    CHECK(above(-1238940227L) == 0);
    return report("sum_constant_signedness");
}
