/* structures with bit-fields copied, passed and compared field by field;
   bit-fields are unsigned, so a long field of 20 bits holds 0 to 0xfffff */
#include "check.h"

struct reg { unsigned lo : 4; unsigned mid : 8; unsigned hi : 4; char name; long big : 20; };

static struct reg bump(struct reg r) { r.mid += 1; r.big -= 1; return r; }

int main(void)
{
    struct reg a, b;
    unsigned char *p;

    a.lo = 0xa; a.mid = 0x5c; a.hi = 0x3; a.name = 'R'; a.big = -2;
    b = a;
    CHECK(b.lo == 0xa && b.mid == 0x5c && b.hi == 3 && b.name == 'R' && b.big == 0xffffeL);
    b = bump(b);
    CHECK(b.mid == 0x5d && b.big == 0xffffdL && a.mid == 0x5c && a.big == 0xffffeL);
    a.big = 0x7ffff;
    CHECK(a.big == 0x7ffffL);
    a.big = a.big + 1;
    CHECK(a.big == 0x80000L && a.big > 0);
    a.big = a.big + 0x80000L;
    CHECK(a.big == 0 && a.lo == 0xa && a.name == 'R');
    p = (unsigned char *)&b;
    CHECK(p[2] == 'R');
    return report("bitfield_copy");
}
