/* an assignment to a bit-field under an operation that leaves its value
   alone (0 ^ x, 0 | x) and widens it to unsigned long, tested as a
   condition: long fields and a long field narrow enough for an int, in a
   global structure and in a structure parameter */
#include "check.h"

struct S0 {
    unsigned f0 : 8;
    unsigned long f1 : 31;
    unsigned long f4 : 12;
    unsigned f5 : 4;
} s = {1, 5, 7, 3};

static unsigned char next(unsigned char a) { return (unsigned char)(a + 1); }

static int stored(struct S0 p, unsigned char x)
{
    if (0 ^ (p.f1 = next(x))) return p.f1 == x + 1u ? 1 : 2;
    return p.f0 + 10;
}

static int plain(long v)
{
    if (0 ^ (s.f1 = v)) return 1;
    return 0;
}

static int narrow(long v)
{
    if (0 | (s.f4 = v)) return 1;
    return 0;
}

int main(void)
{
    long v = 0x80000000L;
    CHECK(plain(v) == 0);
    CHECK(s.f1 == 0);
    CHECK(plain(v + 1) == 1);
    CHECK(s.f1 == 1);
    CHECK(narrow(0x1000L) == 0);
    CHECK(narrow(0x1FFFL) == 1);
    CHECK(s.f4 == 0xFFF);
    s.f1 = 0x40;
    CHECK((0 ^ (s.f1 |= v + 3)) ? s.f1 == 0x43 : 0);
    CHECK(!(0 ^ (s.f1 -= 0x43L)));
    CHECK(!(0 ^ (s.f4 += 1L)));
    CHECK(stored(s, 41) == 1);
    CHECK(stored(s, 255) == 11);
    CHECK(s.f1 == 0 && s.f0 == 1 && s.f5 == 3);
    return report("bitfield_assign_condition");
}
