/* a signed test of a value against 0 right after the addition or
   subtraction that made it: the value's sign decides, not the overflow of
   the operation (0x8000 - 0x7fff is 1 as an int, though the subtraction
   overflows); also a bit-field widened to unsigned long against a negative
   long constant */
#include "check.h"

volatile unsigned a = 0x8000, b = 0x7fff;
volatile unsigned char ca = 0x80, cb = 0x7f;
volatile unsigned long la = 0x80000000UL, lb = 0x7fffffffUL;
int stored;
struct fields { unsigned u3 : 3; unsigned u12 : 12; } f = {5, 4000};

static int positive(unsigned x, unsigned y) { return (int)(x - y) > 0; }
static int negative_sum(unsigned x, unsigned y) { return (int)(x + y) < 0; }

int main(void)
{
    CHECK((int)(a - b) > 0);
    CHECK((int)(a - b) >= 0);
    CHECK(!((int)(a - b) <= 0));
    CHECK(!((int)(a - b) < 0));
    CHECK((int)(b - a) < 0);
    CHECK((int)(b - a) <= 0);
    CHECK((int)(a + 0x7fffu) < 0);
    CHECK((signed char)(ca - cb) > 0);
    CHECK((signed char)(cb - ca) < 0);
    CHECK((long)(la - lb) > 0);
    CHECK((long)(lb - la) < 0);
    CHECK(!((long)(la - lb) <= 0));
    CHECK(positive(0x8000u, 0x7fffu) && !positive(0x7fffu, 0x8000u));
    CHECK(negative_sum(0x4000u, 0x4000u) && !negative_sum(0x4000u, 0x3fffu));
    if ((stored = (int)(a - b)) > 0)
        CHECK(stored == 1);
    else
        CHECK(0);
    CHECK((f.u3 ? (unsigned long)f.u3 : la) <= -5L);
    CHECK((unsigned long)f.u12 > -5L == 0);
    return report("signed_tests_of_results");
}
