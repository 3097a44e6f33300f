/* t ? k1 : k2 met by an operator and a constant: each arm is taken in the
   conditional's type before the operation folds into it */
#include "check.h"

volatile int yes = 1, no = 0;

int main(void)
{
    long r;

    r = ((yes ? -31205 : 255u) / -79L) | 1;
    CHECK(r == -433L);
    r = (no ? 255u : -31205) / -79L;
    CHECK(r == -434L);
    r = (yes ? -1 : 1u) + 1L;
    CHECK(r == 65536L);
    r = (yes ? -1 : 1) + 1L;
    CHECK(r == 0L);
    CHECK(((yes ? -2 : 2u) >> 1) == 0x7FFFu);
    CHECK(((yes ? (signed char)-2 : (unsigned char)2) >> 1) == -1);
    return report("cond_constant_arms");
}
