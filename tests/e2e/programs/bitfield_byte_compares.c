/* a bit-field widened to a long and compared with a long constant is
   compared in its own width, unsigned: a byte field against 183L */
#include "check.h"
struct { unsigned u3 : 3; unsigned u12 : 12; unsigned long l20 : 20; } f = { 6, 3000, 5 };
unsigned r_u;
int main(void)
{
    r_u = (unsigned)(-(((-31592)) + (((183L) <= ((unsigned long)(f.u3))) ? (4294934528UL) : (0))));
    CHECK(r_u == 31592u);
    CHECK(((183L) <= ((unsigned long)(f.u3))) == 0);
    CHECK(((unsigned long)f.u3 < 183L) == 1);
    CHECK(((unsigned long)f.u3 > 200UL) == 0);
    CHECK(((unsigned long)f.u12 >= 40000L) == 0);
    CHECK(((unsigned long)f.u12 < 40000L) == 1);
    CHECK(((unsigned long)f.u12 <= 2999L) == 0);
    CHECK(((unsigned long)f.l20 >= 183L) == 0);
    CHECK(((long)f.u3 < 183L) == 1);
    return report("bitfield_byte_compares");
}
