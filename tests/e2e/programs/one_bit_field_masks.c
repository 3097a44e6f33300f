/* a one-bit field given x & 2^n: stored or combined as a value, that is 0
   or 2^n, whose bit 0 is the field's; tested against 0 it is a truth
   value */
#include "check.h"

struct flags { unsigned a : 1; unsigned b : 2; unsigned char c : 1; unsigned d : 1; } f;
unsigned y = 9;
volatile unsigned vy = 9;
unsigned char z = 9;
struct word { unsigned low : 4; unsigned high : 12; } w = { 9, 0x801 };

int main(void)
{
    f.a = y & 8;
    CHECK(f.a == 0);
    f.a = vy & 8;
    CHECK(f.a == 0);
    f.c = z & 8;
    CHECK(f.c == 0);
    f.d = w.low & 8;
    CHECK(f.d == 0);
    f.d = w.high & 0x800;
    CHECK(f.d == 0);
    f.a = 1;
    f.a &= y & 8;
    CHECK(f.a == 0);
    f.c = 0;
    f.c |= z & 8;
    CHECK(f.c == 0);
    /* bit 0, and bits tested, are copied */
    f.a = y & 1;
    f.c = (z & 8) != 0;
    f.d = !(y & 4);
    CHECK(f.a == 1 && f.c == 1 && f.d == 1);
    f.a = (y & 8) ? 1 : 0;
    f.c = w.high & 1;
    CHECK(f.a == 1 && f.c == 1 && f.b == 0);
    return report("one_bit_field_masks");
}
