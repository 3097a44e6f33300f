/* a shift count computed in unsigned long and used where only a byte of the
   shifted value is kept: the count is the whole value of the computation
   (-(unsigned long)~0 is 1), not its low byte widened again */
#include "check.h"

volatile int zero = 0, two = 2;
volatile unsigned char b;
volatile unsigned w;
struct F { unsigned f5 : 5; unsigned f12 : 12; } bits;

int main(void)
{
    unsigned char uc = 3;

    b = 14;
    b <<= -((unsigned long)~zero);
    CHECK(b == 28);
    bits.f5 = 14;
    bits.f5 <<= -((unsigned long)~zero);
    CHECK(bits.f5 == 28);
    bits.f12 = 3;
    bits.f12 <<= -((unsigned long)(zero - 3));
    CHECK(bits.f12 == 24);
    b = 1;
    b <<= ~((unsigned long)(zero - 4));
    CHECK(b == 8);
    b = 5;
    b <<= (unsigned long)two + 0xFFFFFFFFUL;
    CHECK(b == 10);
    b = 64;
    b >>= -((unsigned long)~zero);
    CHECK(b == 32);
    b = uc << -((unsigned long)(zero - 2));
    CHECK(b == 12);
    b = (unsigned char)(uc << ~((unsigned long)(zero - 3)));
    CHECK(b == 12);
    w = 7;
    w <<= -((unsigned long)(zero - 5));
    CHECK(w == 224);
    return report("shift_count_narrowed");
}
