/* conversions in steps: a signed value made unsigned and then widened is
   extended with zeros from the unsigned width, not with its sign */
#include "check.h"

volatile signed char sc = -38;
volatile int i = -2;
volatile unsigned long mask = 0x7FFFFFFFUL;

int main(void)
{
    unsigned long ul;
    long l;
    CHECK((((unsigned)(int)sc) | mask) == 0x7FFFFFFFUL);
    CHECK((((unsigned)i) | 0x10000000UL) == 0x1000FFFEUL);
    CHECK(((unsigned)i & 0xFFFFFFFFUL) == 0xFFFEUL && (unsigned)i + 2UL == 0x10000UL);
    CHECK(((unsigned char)sc ^ 0L) == 218L && ((unsigned char)sc | 0x100L) == 0x1DAL);
    ul = (unsigned)(int)sc;
    CHECK(ul == 65498UL);
    l = (unsigned)sc + 0L;
    CHECK(l == 65498L);
    CHECK((long)(int)(unsigned char)sc == 218L && (long)(signed char)(unsigned)i == -2L);
    return report("widened_conversions");
}
