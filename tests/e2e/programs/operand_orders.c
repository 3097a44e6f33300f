/* operands next to a call are tried in more than one order before the code
   is kept: what a dropped try wrote or changed must not reach the kept one
   (branches of && and ||, one-bit stores from a test or a bit) */
#include "check.h"

int g, p = 3;
unsigned u = 4;
long lg = 70000L;
struct B { unsigned a : 1; unsigned b : 1; unsigned c : 1; unsigned d : 10; } x, y;
unsigned char pt = 0x10;

unsigned f(void) { return 0x10; }
long fl(void) { return 5L; }
char fc(void) { return 2; }

int first(void) { return ((u |= (g || p)) ^ f()) != 0; }
int second(void) { return ((u &= (g && p) + 6) + fc()) != 7; }
long third(void) { return (lg < 70001L || g) + fl() * ((p > 2) && u); }
int copy_bit(void) { return (x.a = y.b) ^ f(); }
int copy_complement(void) { return (x.c = !y.b) ^ f(); }
int or_tested_mask(void) { return (x.a |= (pt & 0x10) != 0) ^ f(); }
int copy_choice(void) { return (x.c = (y.b ? 0 : 1)) + f(); }

int main(void)
{
    CHECK(first() == 1 && u == 5);
    CHECK(second() == 1 && u == 4);
    CHECK(third() == 6L);
    g = 0; p = 0; u = 0x10;
    CHECK(first() == 0 && u == 0x10);
    u = 0x11;
    CHECK(first() == 1 && u == 0x11);

    y.b = 1;
    CHECK(copy_bit() == 0x11 && x.a == 1);
    x.c = 1;
    CHECK(copy_complement() == 0x10 && x.c == 0);
    x.a = 0;
    CHECK(or_tested_mask() == 0x11 && x.a == 1);
    y.b = 0;
    CHECK(copy_choice() == 0x11 && x.c == 1);
    CHECK(x.d == 0 && y.d == 0);
    return report("operand_orders");
}
