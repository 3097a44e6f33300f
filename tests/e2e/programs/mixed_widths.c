/* operations that mix widths and signedness: int by unsigned products widened to long,
   unsigned long by unsigned int products, unsigned int to double, unsigned long to float,
   compound or and shift of longs reached through pointers, a word times a long
   constant that fits 16 bits only with its sign (or not at all), a signed word
   read through a pointer with an index in D and widened for a long's compound
   assignment */
#include "check.h"

static long smul_u(int a, unsigned b) { return (long)a * b; }
static long umul_s(unsigned a, int b) { return (long)a * b; }
static unsigned long ul_mul_u(unsigned long a, unsigned b) { return a * b; }
static double u_to_d(unsigned u) { return u; }
static float ul_to_f(unsigned long u) { return u; }
static long or_into(long *p, long v) { return *p |= v; }
static void shift_into(unsigned long *p, int n) { *p >>= n; }
static long by_minus_37232(short a) { return a * -37232L; }
static long by_minus_65536(int a) { return a * -65536L; }
static long by_40000(short a) { return a * 40000L; }
static long by_minus_65535(unsigned a) { return a * -65535L; }
static long totals[3];
static long xor_word(int j, unsigned char u, short *p) { totals[j] = 100; return totals[j] ^= p[u & 3]; }
static long add_word(int j, unsigned char u, short *p) { totals[j] = 100; return totals[j] += p[u & 3]; }
static long mul_word(int j, unsigned char u, short *p) { totals[j] = 100; return totals[j] *= p[u & 3]; }
static short words[4] = {1, -2, 3, -4};

int main(void)
{
    long l = 0x12340000L;
    unsigned long ul = 0xF0000001UL;
    CHECK(smul_u(-3, 40000u) == -120000L && smul_u(32767, 65535u) == 2147385345L);
    CHECK(smul_u(-1, 1u) == -1L && smul_u(0, 65535u) == 0L);
    CHECK(umul_s(40000u, -3) == -120000L && umul_s(65535u, 2) == 131070L);
    CHECK(ul_mul_u(0x10001UL, 0xFFFFu) == 0xFFFFFFFFUL && ul_mul_u(0xFFFFFFFFUL, 2u) == 0xFFFFFFFEUL);
    CHECK(u_to_d(65535u) == 65535.0 && u_to_d(32768u) == 32768.0 && u_to_d(0u) == 0.0);
    CHECK(ul_to_f(0xFFFFFFFFUL) == 4294967296.0f && ul_to_f(0x80000001UL) == 2147483648.0f);
    CHECK(ul_to_f(16777217UL) == 16777216.0f && ul_to_f(16777219UL) == 16777220.0f);
    CHECK(or_into(&l, 0x00005678L) == 0x12345678L && l == 0x12345678L);
    CHECK(or_into(&l, -0x10000000L) == (long)0xF2345678UL);
    shift_into(&ul, 4);
    CHECK(ul == 0x0F000000UL);
    shift_into(&ul, 27);
    CHECK(ul == 1UL);
    CHECK(by_minus_37232(128) == -4765696L && by_minus_37232(-2) == 74464L);
    CHECK(by_minus_65536(15) == -983040L && by_minus_65536(-1) == 65536L);
    CHECK(by_40000(128) == 5120000L && by_40000(-3) == -120000L);
    CHECK(by_minus_65535(2u) == -131070L && by_minus_65535(30000u) == -1966050000L);
    CHECK(xor_word(2, 5, words) == -102L && xor_word(1, 3, words) == -104L);
    CHECK(add_word(2, 5, words) == 98L && add_word(0, 2, words) == 103L);
    CHECK(mul_word(1, 7, words) == -400L && mul_word(2, 4, words) == 100L);
    return report("mixed_widths");
}
