/* a char compared with a char of the other signedness, or with a char
   constant it cannot hold: both are promoted to int */
#include "check.h"

volatile unsigned char uc = 200, zero = 0;
volatile signed char sc = -56;
signed char sa[2] = { 1, -50 };
unsigned char ua[2] = { 1, 200 };
unsigned char *up = &ua[1];
volatile int one = 1;

int main(void)
{
    CHECK(!((zero & 1) < (signed char)-78) && (zero | 1) > (signed char)-78);
    CHECK((uc & 0xFF) != (signed char)-56 && !((uc & 0xFF) == (signed char)-56));
    CHECK((sc & -1) != (unsigned char)200 && (signed char)(sc + 0) < (unsigned char)200);
    CHECK((uc | 0) > (signed char)-1 && (sc & -1) < (unsigned char)128 && !((signed char)(sc | 0) >= (unsigned char)200));
    CHECK(!((((unsigned char)140 & *up) <= sa[one])) && ((unsigned char)140 & *up) > sa[one]);
    CHECK((ua[one] & 0xFF) != (signed char)(sa[one] - 6) && (signed char)(sa[one] | 0) < (unsigned char)(ua[one] | 0));
    return report("mixed_char_compares");
}
