/* an integer or a float made a double and cast or returned as an integer
   (the double was asked for in D and no code was found: PANIC! VOID) */
#include "check.h"

/* Sends integers and floats through double and back, by explicit casts in main and by helpers
   whose return type does the final conversion. The conversion back drops the fraction toward zero,
   so each value must fit the target type once truncated. */
int i = -12345;
unsigned u = 54321u;
long l = -1234567L;
unsigned long ul = 4000000000UL;
signed char sc = -100;
unsigned char uc = 200;
float f = -100.75f;
float fu = 250.5f;

/* The double is narrowed by the return; main passes 100, as a negative value would not fit
   unsigned char. */
static unsigned char to_uchar(signed char p) { return (double)p; }
static short to_short(signed char p) { return (double)p; }
static int to_int(long p) { return (double)p; }
static int same(int p) { return (int)(double)p; }
static long to_long(unsigned p) { return (double)p; }
static int float_to_int(float p) { return (int)(double)p; }
static signed char float_to_schar(float p) { return (double)p; }

int main(void)
{
    int r;
    CHECK(to_uchar(100) == 100 && to_short(-100) == -100 && to_int(30000L) == 30000);
    CHECK(same(-32768) == -32768 && same(32767) == 32767 && to_long(65535u) == 65535L);
    CHECK((int)(double)i == -12345 && (unsigned)(double)u == 54321u && (long)(double)l == -1234567L);
    CHECK((unsigned long)(double)ul == 4000000000UL && (int)(double)sc == -100 && (int)(double)uc == 200);
    CHECK((signed char)(double)sc == -100 && (unsigned char)(double)uc == 200 && (short)(double)i == -12345);
    r = (unsigned char)(double)uc;
    CHECK(r == 200);
    r = (int)(double)i + 1;
    CHECK(r == -12344);
    /* -12345 + 0.5 is -12344.5, which truncates to -12344; rounding down would give -12345. */
    CHECK((long)(double)i == -12345L && (unsigned long)(double)u == 54321UL && (int)((double)i + 0.5) == -12344);
    CHECK((int)(double)f == -100 && (signed char)(double)f == -100 && (char)(double)f == -100);
    CHECK((unsigned char)(double)fu == 250 && (unsigned)(double)fu == 250u && (long)(double)f == -100L);
    /* 32767.5f and -128.9f lie just outside the target ranges, yet truncate to the limits 32767
       and -128. */
    CHECK(float_to_int(-32768.0f) == -32768 && float_to_int(32767.5f) == 32767 && float_to_schar(-128.9f) == -128);
    return report("integer_double_round_trips");
}
