/* conversions in steps: a signed value made unsigned and then widened is
   extended with zeros from the unsigned width, not with its sign; a
   narrowing cast under a widening one gives the narrowed value, wherever
   the wider value goes (a pushed argument, a return, a compare) */
#include "check.h"

volatile signed char sc = -38;
volatile int i = -2;
volatile unsigned long mask = 0x7FFFFFFFUL;
volatile signed char c = -41;
volatile unsigned long ul = 3;
volatile int j = -8144;
volatile long l = 0x12345678L;
unsigned long got, got2;

static void take(unsigned long x) { got = x; }
static void take2(int a, unsigned long y) { got = (unsigned long)a; got2 = y; }
static unsigned long pushed(int pi, long pl) { take2(1, (unsigned)(pi & pl)); return got2; }
static unsigned long returned(int pi, long pl) { return (unsigned)(pi | pl); }

int main(void)
{
    unsigned long u;
    long s;
    CHECK((((unsigned)(int)sc) | mask) == 0x7FFFFFFFUL);
    CHECK((((unsigned)i) | 0x10000000UL) == 0x1000FFFEUL);
    CHECK(((unsigned)i & 0xFFFFFFFFUL) == 0xFFFEUL && (unsigned)i + 2UL == 0x10000UL);
    CHECK(((unsigned char)sc ^ 0L) == 218L && ((unsigned char)sc | 0x100L) == 0x1DAL);
    u = (unsigned)(int)sc;
    CHECK(u == 65498UL);
    s = (unsigned)sc + 0L;
    CHECK(s == 65498L);
    CHECK((long)(int)(unsigned char)sc == 218L && (long)(signed char)(unsigned)i == -2L);

    CHECK((unsigned long)(unsigned)c == 0xFFD7UL);
    CHECK((unsigned long)(unsigned char)(-ul) == 0xFDUL);
    CHECK((unsigned long)(signed char)(~(j >> 4)) == 0xFFFFFFFCUL);
    u = 1;
    u += (unsigned long)(unsigned char)(-ul);
    CHECK(u == 0xFEUL);
    take((unsigned long)(signed char)(~(j >> 4)));
    CHECK(got == 0xFFFFFFFCUL);
    take((unsigned)(j & l));
    CHECK(got == 0x4030UL);
    take2(1, (unsigned)(j & l));
    CHECK(got2 == 0x4030UL);
    take2((unsigned)(j & l), (unsigned)(j | l));
    CHECK(got == 0x4030UL && got2 == 0xF678UL);
    CHECK(pushed(j, l) == 0x4030UL && returned(j, l) == 0xF678UL);
    CHECK((unsigned)(j ^ l) + 0UL == 0xB648UL && (long)(int)(j + l) == 0x36A8L);
    return report("widened_conversions");
}
