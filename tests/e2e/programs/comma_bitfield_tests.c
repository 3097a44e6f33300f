/* a comparison whose value is never used leaves its operands to be
   evaluated; a bit-field left as the last of them is tested as a value */
#include "check.h"

struct { unsigned u3 : 3; unsigned long l20 : 20; } bits = { 5, 0x12345 };
volatile signed char c = 1;
volatile unsigned char u = 9;
int calls;

unsigned char next(void) { return (unsigned char)++calls; }

int main(void)
{
    CHECK(((-(c || (next() < bits.u3)) >= 0) < 0) == 0);
    CHECK(calls == 0);
    c = 0;
    CHECK(((-(c || (next() < bits.u3)) >= 0) < 0) == 0);
    CHECK(calls == 1);
    c && (next() < bits.u3);
    CHECK(calls == 1);
    c || (next() > bits.l20);
    CHECK(calls == 2);
    c = 1;
    c && (next() <= bits.l20);
    c || (next() >= bits.u3);
    CHECK(calls == 3);
    CHECK(((-(c || (u < bits.u3)) >= 0) < 0) == 0);
    c = 0;
    CHECK(((-(c || (u < bits.u3)) >= 0) < 0) == 0);
    c && (u < bits.u3);
    c || (u > bits.l20);
    CHECK(calls == 3);
    return report("comma_bitfield_tests");
}
