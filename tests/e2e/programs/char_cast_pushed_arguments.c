/* a char cast of a wider operation passed as an argument that is pushed
   (not the first): the value is cut to the char and promoted (it was
   pushed with the operation's high byte: (unsigned char)(x + a) gave 2686) */
#include "check.h"

volatile unsigned x = 0x97E, a = 0x100;
volatile long lx = 0x12345L;

static int as_int(int id, int v) { return id ? v : -1; }
static unsigned as_unsigned(int id, unsigned short v) { return id ? v : 1u; }
static long as_long(int id, long v) { return id ? v : -1L; }
static long two(int id, int v, int w) { return id ? v * 1000L + w : 0L; }

int main(void)
{
    int k = 0;
    CHECK(as_int(1, (unsigned char)(x + a)) == 126);
    CHECK(as_int(1, (signed char)(x + a)) == 126 && as_int(1, (signed char)(x + 0x82u)) == 0);
    CHECK(as_int(1, (unsigned char)(x & a)) == 0 && as_int(1, (char)(x - 2)) == 124);
    CHECK(as_int(1, (signed char)(x << 4)) == -32 && as_int(1, (unsigned char)(x * a)) == 0);
    CHECK(as_unsigned(1, (unsigned char)(0x97Eu << (x - 0x970))) == 0u);
    CHECK(as_unsigned(1, (signed char)(x << 4)) == 65504u);
    CHECK(as_int(1, (unsigned char)(lx + 1)) == 0x46 && as_int(1, (signed char)(lx | 0x80)) == -59);
    CHECK(as_long(1, (unsigned char)(x + a)) == 126L && as_long(1, (signed char)(x << 4)) == -32L);
    CHECK(two(1, (unsigned char)(x + 1), (unsigned char)(x + a)) == 127126L);
    k = (unsigned char)(x + a);
    CHECK(as_int(1, k) == 126);
    return report("char_cast_pushed_arguments");
}
