/* a bit-field met with a constant that covers all of its bits: x | c is c
   in the type of the operation, x & c is x */
#include "check.h"

struct B { unsigned u3 : 3; unsigned u5 : 5; unsigned u7 : 7; unsigned u9 : 9; } fb = { 0, 3, 19, 480 };

int main(void)
{
    unsigned r;
    long l;

    r = (signed char)-1 | fb.u5;
    CHECK(r == 0xFFFFu);
    CHECK(((signed char)-1 | fb.u5) / (unsigned char)168 == 390u);
    CHECK((signed char)(((signed char)-1 | fb.u5) / (unsigned char)168) / (signed char)39 == -3);
    CHECK((fb.u9 | 0x3FF) == 0x3FFu);
    CHECK((fb.u7 | -1) == 0xFFFFu);
    l = fb.u3 | -1L;
    CHECK(l == -1L);
    CHECK((fb.u7 & -1) == 19u);
    CHECK((fb.u9 & 0x1FF) == 480u);
    return report("bitfield_masks");
}
