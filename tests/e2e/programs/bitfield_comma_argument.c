/* a bit-field read after a comma, passed as a call argument: the parser
   reads a field of the low byte as a byte, while the comma keeps the
   field's word type */
#include "check.h"

struct pair {
    unsigned lo : 5;
    unsigned hi : 5;
} p = {21, 9};

volatile struct {
    long word;
    const volatile unsigned lo : 5;
    signed hi : 5;
} v = {7L, 19, -3};

static int calls;

static void step(void) { ++calls; }
static long lstep(long a, long b) { ++calls; return b == 0 ? a : a / b; }
static unsigned twice(unsigned a) { return 2 * a; }
static unsigned long wide(unsigned long a) { return a + 100000L; }
static unsigned mul(unsigned a, unsigned b) { return a * b; }
static signed char mod(signed char a, signed char b) { return b == 0 ? a : a % b; }

int main(void)
{
    long n = 40;
    CHECK(twice((step(), p.lo)) == 42);
    CHECK(twice((step(), p.hi)) == 18);
    CHECK(wide((step(), p.lo)) == 100021L);
    CHECK(mul(3, (step(), p.lo)) == 63);
    CHECK(mul((lstep(n, 0), v.lo), 0x7E9F) == (unsigned)(19u * 0x7E9Fu));
    CHECK(mod((signed char)n, mul((lstep(n, 2), v.lo), 3)) == 40 % 57);
    CHECK(twice((unsigned char)(step(), p.lo)) == 42);
    CHECK(calls == 7);
    return report("bitfield_comma_argument");
}
