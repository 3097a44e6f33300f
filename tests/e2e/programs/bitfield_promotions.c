/* bit-fields are unsigned: an int one is promoted to unsigned int and a
   long one to unsigned long, so compares with signed operands of their
   width are unsigned, and so are divisions by them; a field that lies in
   one byte of its int is read as a byte and promoted the same way */
#include "check.h"

struct fields {
    unsigned small : 3;
    unsigned wide : 12;
    unsigned long big : 20;
} b = { 5, 4095, 0xFFFFFUL };

struct bytes {
    unsigned low : 3;
    unsigned next : 5;
    unsigned high : 7;
    unsigned cross : 9;
} f = { 5, 7, 14, 231 };

volatile int minus_one = -1;
volatile long long_minus_one = -1L;
struct { int i; signed char c; } s = { -5, -5 };

int main(void)
{
    int i;
    CHECK(!(b.wide > minus_one) && b.wide < minus_one && b.small != minus_one);
    CHECK(!(b.big > long_minus_one) && b.big < long_minus_one);
    CHECK(b.big < minus_one && (long)b.wide > -1L);
    CHECK((long)(b.wide - 4096) == 65535L && (long)(b.big - 0x100000L) == -1L);
    CHECK(!((b.small - 6) < 0) && (b.small - 6 > minus_one) == 0);

    CHECK(s.i >= f.low && f.next <= s.i && s.i > f.high && s.i > f.cross);
    CHECK(s.c > f.next && f.low < s.c);
    i = -1;
    i %= f.next;
    CHECK(i == 1);
    i = -1;
    i /= f.next;
    CHECK(i == 9362);
    i = -1;
    i %= f.cross;
    CHECK(i == 162);
    CHECK(minus_one % f.next == 1 && minus_one / f.high == 4681);
    return report("bitfield_promotions");
}
