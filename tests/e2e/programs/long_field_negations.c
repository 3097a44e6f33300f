/* -f and ~f of a long field are unsigned longs: no field of f's width,
   so a mask or a remainder taken of them keeps its own bits */
#include "check.h"

struct longs { unsigned long g : 3; unsigned long big : 28; unsigned long one : 1; } l = { 1, 5, 1 };

int main(void)
{
    unsigned long r[10];
    int i;
    static const unsigned long want[10] = {
        6, 7, 6, 3, 0xfffffffaUL, 0x7ffffffdUL, 10, 0xffffffffUL, 0xfffffffeUL, 0
    };
    r[0] = (~l.g) % 8;
    r[1] = (-l.g) % 8;
    r[2] = (~l.g) & 7;
    r[3] = (-l.g) & 3;
    r[4] = ~l.big;
    r[5] = (~l.big) >> 1;
    r[6] = (~l.big) % 16;
    r[7] = -l.one;
    r[8] = (~l.one) | 2;
    r[9] = (-l.one) & 0xf0000000UL ? 0 : 1;
    for (i = 0; i < 10; i++)
        CHECK(r[i] == want[i]);
    CHECK(~l.g > 8 && -l.g > 8 && (~l.g & 6) == 6);
    return report("long_field_negations");
}
