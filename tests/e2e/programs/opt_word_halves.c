/* a word reloaded after a join, one of whose paths changed a byte of it in between */
#include "check.h"

union U {
    int w;
    struct {
        char hi, lo;
    } b;
};

unsigned char flags;

static int low_cleared(int v)
{
    union U loc;
    loc.w = v;
    loc.b.lo = 0;
    if (flags & 4) flags++;
    return loc.w;
}

static int high_set(int v)
{
    union U loc;
    loc.w = v;
    loc.b.hi = 0x7F;
    if (flags & 8) flags++;
    return loc.w;
}

int main(void)
{
    flags = 4;
    CHECK(low_cleared(0x1234) == 0x1200);
    CHECK(flags == 5);
    flags = 0;
    CHECK(low_cleared(0x5678) == 0x5600);
    flags = 8;
    CHECK(high_set(0x1234) == 0x7F34);
    flags = 0;
    CHECK(high_set(0x0101) == 0x7F01);
    return report("opt_word_halves");
}
