/* bit-fields: reading, writing, compound operators. Every bit-field is
   unsigned with this compiler, whatever type it is declared with: a
   negative value stored keeps its low bits and reads back positive. */
#include "check.h"

struct flags {
    unsigned a : 1;
    unsigned b : 3;
    unsigned c : 4;
    signed int s : 5;
    unsigned d : 7;
};

int main(void)
{
    struct flags f;
    int i;

    f.a = 1; f.b = 5; f.c = 9; f.s = -3; f.d = 100;
    CHECK(f.a == 1 && f.b == 5 && f.c == 9 && f.s == 29 && f.d == 100);
    f.b = 9;                    /* keeps the low 3 bits */
    CHECK(f.b == 1 && f.a == 1 && f.c == 9);
    f.s = 15;
    CHECK(f.s == 15);
    f.s = 16;
    CHECK(f.s == 16 && f.s > 15);
    f.c += 10;
    CHECK(f.c == 3);
    f.d++;
    CHECK(f.d == 101);
    f.d |= 0x7f;
    CHECK(f.d == 127 && f.c == 3 && f.b == 1);
    f.a = 0;
    CHECK(!f.a && f.d == 127);
    for (i = 0; i < 20; ++i)
        f.b++;
    CHECK(f.b == 5);
    f.s = -1;
    CHECK(f.s > 0 && f.s == 31 && f.d == 127);
    return report("bitfield_basic");
}
