/* ?: with a constant condition that selects a bit-field: the value takes
   the common type of both arms, as it does when the condition is unknown */
#include "check.h"

struct F {
    unsigned u3 : 3;
    unsigned u12 : 12;
    unsigned u16 : 16;
    unsigned u7 : 7;
} fc = { 5, 0xABC, 0x8001, 100 };

volatile int one = 1;

int main(void)
{
    long r;

    CHECK((signed char)-91 <= ((-370085800L ? fc.u12 : -1255756377L) >> 3 | 1));
    CHECK(((1 ? fc.u12 : -1255756377L) >> 3 | 1) == 343L);
    CHECK(((one ? fc.u12 : -1255756377L) >> 3 | 1) == 343L);
    CHECK((1 ? fc.u16 : 0L) << 4 == 0x80010L);
    CHECK((0 ? 0L : fc.u16) + 1 == 0x8002L);
    CHECK((1 ? fc.u3 : -1L) - 6 == -1L);
    CHECK((1 ? fc.u7 : 1UL) - 101 == 0xFFFFFFFFUL);
    CHECK((1 ? fc.u3 : 1u) - 6 == 0xFFFFu);
    r = (1 ? fc.u16 : 1L) * 2;
    CHECK(r == 0x10002L);
    /* the selected value is an unsigned int, not a field that - and ~
       would make an int */
    CHECK(!(-(1 ? fc.u12 : 1u) < 0));
    CHECK(!(-(one ? fc.u12 : 1u) < 0));
    CHECK((~(1 ? fc.u12 : 1u) >> 15) == 1);
    CHECK((~(0 ? 1u : fc.u12) >> 15) == 1);
    return report("cond_field_choice");
}
