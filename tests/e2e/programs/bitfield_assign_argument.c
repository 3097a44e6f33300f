/* a compound assignment to a bit-field as a call argument, converted to
   the parameter's type: long fields (whose type code sorts below long's)
   and int fields under a long cast, signed and unsigned, passed in a
   register and on the stack (a bit-field's value is unsigned here: -200
   in nine bits reads 312) */
#include "check.h"

struct bits {
    signed s3 : 3;
    unsigned long u20 : 20;
    signed long s9 : 9;
    unsigned u13 : 13;
    signed long s24 : 24;
} h = {-2, 0xFFFF0L, -200, 8000, -1000000L};

static long lsub(long a, long b) { return a - b; }
static int isub(int a, int b) { return a - b; }

static long wide(struct bits *p, long c, long k)
{
    return lsub(p->u20 += c, k);
}

int main(void)
{
    long c = 0x20L, m = -100L;
    struct bits l = h;
    CHECK(lsub(1L, h.u20 += c) == -15L);
    CHECK(h.u20 == 0x10L);
    CHECK(lsub(h.u20 += 5L, 1L) == 20L);
    CHECK(lsub(2L, h.u20 *= c / 10) == -61L);
    CHECK(lsub(h.s9 += c + 18, 1L) == 361L);
    CHECK(lsub(1L, h.s9 += m) == -261L);
    CHECK(h.s9 == 262);
    CHECK(isub(h.u13 += c + 159, 1) == 8190);
    CHECK(lsub(h.u13 |= c, 0L) == 8191L);
    CHECK(lsub(h.u13 += c, 0L) == 31L);
    CHECK(lsub(h.s24 += m / 20, 0L) == 15777211L);
    CHECK(lsub(0L, h.s3 -= m / 100) == -7L);
    CHECK(lsub(l.u20 -= c, l.s9 -= m) == 0xFFFD0L - 412L);
    CHECK(lsub(1L, l.s24 ^= m) == -1000027L);
    CHECK(wide(&l, 0x40L, 0x10L) == 0L);
    return report("bitfield_assign_argument");
}
