/* a char compared with a char constant of the other signedness that it
   cannot hold: both are promoted to int */
#include "check.h"

volatile unsigned char uc = 200, zero = 0;
volatile signed char sc = -56;

int main(void)
{
    CHECK(!((zero & 1) < (signed char)-78) && (zero | 1) > (signed char)-78);
    CHECK((uc & 0xFF) != (signed char)-56 && !((uc & 0xFF) == (signed char)-56));
    CHECK((sc & -1) != (unsigned char)200 && (signed char)(sc + 0) < (unsigned char)200);
    CHECK((uc | 0) > (signed char)-1 && (sc & -1) < (unsigned char)128 && !((signed char)(sc | 0) >= (unsigned char)200));
    return report("char_constant_compares");
}
