/* the C library headers: every macro of limits.h, float.h and stdint.h against what the compiled code computes, the types of stddef.h and stdint.h, stdarg.h with arguments of each promoted type, iso646.h, and NULL from stdio.h, string.h and stdlib.h */
#include <stdio.h>
#include <string.h>
#include <stdlib.h>
#include <stddef.h>
#include <stdarg.h>
#include <limits.h>
#include <float.h>
#include <iso646.h>
#include <stdint.h>
#include "check.h"

/* Run-time values the compiler cannot fold. */
volatile int zero = 0, one = 1, minus_one = -1;

union fbits { float f; unsigned long u; };
union dbits { double d; unsigned long w[2]; };

/* Reads the stored pattern through the union, so limits are compared bit for bit and not by a
   float comparison, which could hide a rounding. */
static unsigned long float_bits(float f)
{
    union fbits b;
    b.f = f;
    return b.u;
}

/* Expects the most significant word first in memory: w[0] holds the sign, the 11 exponent bits and
   the top 20 mantissa bits, w[1] the low 32 bits. */
static int double_bits(double d, unsigned long high, unsigned long low)
{
    union dbits b;
    b.d = d;
    return b.w[0] == high && b.w[1] == low;
}

static void check_limits(void)
{
    volatile signed char sc = SCHAR_MAX;
    volatile char c = CHAR_MAX;
    volatile unsigned char uc = UCHAR_MAX;
    volatile short s = SHRT_MAX;
    volatile unsigned short us = USHRT_MAX;
    volatile int i = INT_MAX;
    volatile unsigned u = UINT_MAX;
    volatile long l = LONG_MAX;
    volatile unsigned long ul = ULONG_MAX;
    int bits = 0;
    unsigned char m;
    /* Converting -1 sets every bit of m, so the shifts needed to empty it count the bits of a
       char. */
    for (m = (unsigned char)minus_one; m; m >>= 1) ++bits;
    CHECK(bits == CHAR_BIT && MB_LEN_MAX == 1);
    /* The sum is made in int, giving 128 here and 256 for uc; storing it back cuts it to 8 bits,
       hence -128 and 0. */
    sc = sc + one;
    uc = uc + one;
    CHECK(sc == SCHAR_MIN && SCHAR_MIN == -128 && uc == 0);
    CHECK((unsigned char)minus_one == UCHAR_MAX && (char)(c + one) == CHAR_MIN);
    /* Written to hold whether plain char is signed or not: the span is 255 either way. */
    CHECK(((char)minus_one < 0) == (CHAR_MIN < 0) && CHAR_MAX - CHAR_MIN == UCHAR_MAX);
    /* The last test has no cast: with a 16-bit int an unsigned short promotes to unsigned, so
       65535 + 1 is already 0. */
    CHECK((short)(s + one) == SHRT_MIN && (unsigned short)(us + one) == 0 && us + one == 0);
    CHECK(i + one == INT_MIN && INT_MIN == -INT_MAX - 1 && (unsigned)INT_MIN == 0x8000);
    CHECK(u + one == 0 && (unsigned)minus_one == UINT_MAX);
    CHECK(l + one == LONG_MIN && ul + one == 0 && (unsigned long)(long)minus_one == ULONG_MAX);
    CHECK(sizeof(INT_MAX) == sizeof(int) && sizeof(INT_MIN) == sizeof(int) && sizeof(UINT_MAX) == sizeof(unsigned));
    CHECK(sizeof(USHRT_MAX) == sizeof(unsigned) && sizeof(LONG_MIN) == sizeof(long) && sizeof(ULONG_MAX) == sizeof(long));
    /* Adding 1 gives 0 only if each macro has an unsigned type of the right width, so this tests
       the types of the constants as well as their values. */
    CHECK(UINT_MAX + 1 == 0 && ULONG_MAX + 1 == 0 && USHRT_MAX + 1 == 0);
}

static void check_floats(void)
{
    volatile float f1 = 1.0f, feps = FLT_EPSILON, fbig = FLT_MAX, fsmall = FLT_MIN;
    volatile double d1 = 1.0, deps = DBL_EPSILON, dbig = DBL_MAX;
    volatile float fx = 1.0f;
    volatile double dx = 1.0;
    int n;
    /* FLT_EPSILON is 2^-23: its exponent field is 127 - 23 = 104, and 104 << 23 is 0x34000000. */
    CHECK(float_bits(FLT_EPSILON) == 0x34000000UL && float_bits(FLT_MAX) == 0x7f7fffffUL && float_bits(FLT_MIN) == 0x00800000UL);
    CHECK(double_bits(DBL_EPSILON, 0x3cb00000UL, 0) && double_bits(DBL_MAX, 0x7fefffffUL, 0xffffffffUL));
    CHECK(double_bits(DBL_MIN, 0x00100000UL, 0) && double_bits(LDBL_MAX, 0x7fefffffUL, 0xffffffffUL));
    /* Epsilon and rounding to nearest even (FLT_ROUNDS 1) at run time. */
    CHECK(f1 + feps != f1 && f1 + feps / 2 == f1 && f1 + feps * 1.5f == f1 + 2 * feps);
    /* Both halves are ties. 1 + deps / 2 goes down to 1, and 1 + deps * 1.5 goes up to 1 + 2 *
       deps, because those neighbours have an even mantissa. */
    CHECK(d1 + deps != d1 && d1 + deps / 2 == d1 && d1 + deps * 1.5 == d1 + 2 * deps);
    /* Doubling overflows to infinity. The second addend is FLT_MAX / 2^25, just under half the
       last place of FLT_MAX, so that sum must round back to FLT_MAX. */
    CHECK(float_bits(fbig * 2) == 0x7f800000UL && float_bits(fbig + fbig / 16777216 / 2) == 0x7f7fffffUL);
    /* Half the smallest normal must survive as a denormal and not be flushed to zero. */
    CHECK(fsmall / 2 != 0 && fsmall / 2 < FLT_MIN && dbig * 2 > dbig);
    /* The digits of the mantissa, counted. */
    for (n = 0; (fx + 1) - fx == 1; ++n) fx *= 2;
    CHECK(n == FLT_MANT_DIG && FLT_RADIX == 2);
    /* Doubles dx until adding 1 is lost. At 2^53 the sum is a tie that rounds back to dx, so the
       loop ends with n = 53. */
    for (n = 0; (dx + 1) - dx == 1; ++n) dx *= 2;
    CHECK(n == DBL_MANT_DIG && LDBL_MANT_DIG == DBL_MANT_DIG);
    /* The exponents: the largest power of two is 2^(MAX_EXP-1), the smallest normal 2^(MIN_EXP-1). */
    for (fx = 1, n = 0; fx * 2 <= FLT_MAX; ++n) fx *= 2;
    /* The loop stops at 2^127, where the next doubling is infinity and fails the test, so n is
       127. */
    CHECK(n == FLT_MAX_EXP - 1);
    /* FLT_MIN is 2^-126, reached exactly after 126 halvings, which matches 1 - (-125). */
    for (fx = 1, n = 0; fx > FLT_MIN; ++n) fx /= 2;
    CHECK(n == 1 - FLT_MIN_EXP);
    /* Halving lowers the exponent field by one and leaves the mantissa all ones: 1024 - 2 + 1023 =
       2045, shifted above the 20 mantissa bits of the high word. */
    CHECK(double_bits(DBL_MAX / 2, (unsigned long)(DBL_MAX_EXP - 2 + 1023) << 20 | 0xfffffUL, 0xffffffffUL));
    CHECK(double_bits(DBL_MIN, (unsigned long)(DBL_MIN_EXP - 1 + 1023) << 20, 0));
    /* The decimal digits and exponents follow from the binary ones. */
    CHECK(FLT_DIG == (FLT_MANT_DIG - 1) * 30103L / 100000 && DBL_DIG == (DBL_MANT_DIG - 1) * 30103L / 100000);
    /* 30103 / 100000 stands for log10(2): 53 * 30103 / 100000 is 15, plus 2 gives 17. The L is
       needed because the product does not fit a 16-bit int. */
    CHECK(DECIMAL_DIG == 2 + DBL_MANT_DIG * 30103L / 100000 && LDBL_DIG == DBL_DIG);
    CHECK(1e38f <= FLT_MAX && 1e39 > FLT_MAX && FLT_MAX_10_EXP == 38 && FLT_MIN_10_EXP == -37);
    CHECK(1e-37f >= FLT_MIN && 1e-38 < FLT_MIN && 1e-307 >= DBL_MIN && 1e-308 < DBL_MIN);
    CHECK(DBL_MAX_10_EXP == 308 && DBL_MIN_10_EXP == -307 && LDBL_MAX_10_EXP == 308 && LDBL_MIN_EXP == DBL_MIN_EXP);
    CHECK(FLT_ROUNDS == 1 && FLT_EVAL_METHOD == 0);
}

static void check_stdint(void)
{
    volatile int8_t i8 = INT8_MAX;
    volatile uint8_t u8 = UINT8_MAX;
    volatile int16_t i16 = INT16_MAX;
    volatile uint16_t u16 = UINT16_MAX;
    volatile int32_t i32 = INT32_MAX;
    volatile uint32_t u32 = UINT32_MAX;
    int x = 5;
    int *p = &x;
    CHECK(sizeof(int8_t) == 1 && sizeof(uint8_t) == 1 && sizeof(int16_t) == 2 && sizeof(uint16_t) == 2);
    CHECK(sizeof(int32_t) == 4 && sizeof(uint32_t) == 4 && sizeof(intmax_t) == 4 && sizeof(uintmax_t) == 4);
    CHECK(sizeof(int_least8_t) == 1 && sizeof(uint_least16_t) == 2 && sizeof(int_least32_t) == 4);
    CHECK(sizeof(int_fast8_t) >= 1 && sizeof(uint_fast16_t) >= 2 && sizeof(int_fast32_t) >= 4);
    CHECK(sizeof(intptr_t) == sizeof(void *) && sizeof(uintptr_t) == sizeof(void *));
    CHECK((int8_t)minus_one < 0 && (uint8_t)minus_one > 0 && (int16_t)minus_one < 0 && (uint16_t)minus_one > 0);
    CHECK((int32_t)minus_one < 0 && (uint32_t)minus_one > 0 && (intmax_t)minus_one < 0 && (uintmax_t)minus_one > 0);
    i8 = i8 + one;
    u8 = u8 + one;
    CHECK(i8 == INT8_MIN && u8 == 0 && i16 + one == INT16_MIN && u16 + one == 0);
    CHECK(i32 + one == INT32_MIN && u32 + one == 0 && UINT32_MAX == ULONG_MAX && INT32_MIN == LONG_MIN);
    CHECK(INT_LEAST8_MIN == INT8_MIN && UINT_FAST16_MAX == UINT16_MAX && INT_FAST32_MAX == INT32_MAX);
    CHECK(INTMAX_MIN == INT32_MIN && UINTMAX_MAX == UINT32_MAX && SIZE_MAX == (size_t)minus_one);
    CHECK(PTRDIFF_MAX == INT_MAX && sizeof(ptrdiff_t) == sizeof(p - p) && (int *)(uintptr_t)p == p);
    CHECK(UINTPTR_MAX == (uintptr_t)minus_one && INTPTR_MIN == INT_MIN && *(int *)(intptr_t)p == 5);
    CHECK(WCHAR_MAX == CHAR_MAX && WCHAR_MIN == CHAR_MIN && SIG_ATOMIC_MAX == INT_MAX);
    /* Subtracting 1 from a zero reaches the maximum only if the macro gives an unsigned constant
       of that width. */
    CHECK(sizeof(INT32_C(1)) == 4 && sizeof(UINT16_C(1)) == 2 && UINT16_C(0) - 1 == UINT16_MAX);
    CHECK(UINT32_C(0) - 1 == UINT32_MAX && INTMAX_C(70000) == 70000L && INT8_C(-3) == -3);
}

struct mixed { char c; int i; long l; char tail[3]; };
/* An array bound at file scope must be an integer constant expression, so this compiles only if
   offsetof yields one; check_stddef() then reads the offset back as sizeof offsets. */
static char offsets[offsetof(struct mixed, tail)];
static size_t long_offset = offsetof(struct mixed, l);

static void check_stddef(void)
{
    struct mixed m;
    wchar_t w[] = L"ab";
    CHECK(offsetof(struct mixed, c) == 0 && (size_t)((char *)&m.i - (char *)&m) == offsetof(struct mixed, i));
    CHECK((char *)&m.tail[0] - (char *)&m == sizeof offsets && long_offset == (size_t)((char *)&m.l - (char *)&m));
    /* The size 3 means wchar_t is one byte here: two letters and the terminator. */
    CHECK(sizeof(size_t) == sizeof(sizeof(int)) && (size_t)minus_one > 0 && sizeof w == 3);
    CHECK(NULL == (void *)0 && (char *)NULL + 0 == 0);
    /* A structure at a fixed address (free RAM on both chips), reached as
       offsetof reaches its members. */
    ((struct mixed *)0x3000)->l = 70000L;
    ((struct mixed *)0x3000)->tail[1] = 'q';
    /* The members lie without padding: c at 0, i at 1, l at 3 and tail at 7, so tail[1] is at
       0x3008. */
    CHECK(*(long *)(0x3000 + offsetof(struct mixed, l)) == 70000L && *(char *)0x3008 == 'q');
}

/* Walks the arguments twice, so the result is double their sum: 1, -2, 3 give 4. The copy must be
   taken before the first va_arg, or the second walk would start too late. */
static long sum_ints(int count, ...)
{
    va_list ap, again;
    long s = 0;
    int k;
    va_start(ap, count);
    va_copy(again, ap);
    for (k = 0; k < count; ++k) s += va_arg(ap, int);
    for (k = 0; k < count; ++k) s += va_arg(again, int);
    va_end(again);
    va_end(ap);
    return s;
}

/* The va_arg types must follow the order and promoted types of the call in check_stdarg(); a char
   is read as int. A wrong type would misplace each later argument too. */
static double mixed_args(const char *tag, long first, ...)
{
    va_list ap;
    double d;
    long l;
    const char *text;
    unsigned u;
    int c;
    va_start(ap, first);
    d = va_arg(ap, double);
    l = va_arg(ap, long);
    text = va_arg(ap, const char *);
    u = va_arg(ap, unsigned);
    c = va_arg(ap, int);
    va_end(ap);
    return first + d + l + (text[1] - 'a') + u + c + (tag[0] == 'm');
}

static void check_stdarg(void)
{
    char letter = 'z';
    /* The sum is kept in a long because the doubled total, 60244, does not fit a 16-bit int. */
    CHECK(sum_ints(0) == 0 && sum_ints(3, 1, -2, 3) == 4 && sum_ints(2, letter, 30000) == 2 * ('z' + 30000L));
    /* The 2 is 'c' - 'a' from the text argument, and the final 1 comes from the tag starting with
       'm'. */
    CHECK(mixed_args("m", 100000L, 0.25, -5L, "xc", 40000u, letter) == 100000L + 0.25 - 5 + 2 + 40000u + 'z' + 1);
}

static void check_iso646(void)
{
    int a = 12, b = 10;
    CHECK((one and zero) == 0 && (one or zero) == 1 && (not zero) == 1 && (one not_eq zero));
    CHECK((a bitand b) == 8 && (a bitor b) == 14 && (a xor b) == 6 && (compl a) == -13);
    a and_eq 6;
    b or_eq 5;
    /* 12 & 6 is 4 and 10 | 5 is 15; the next step then gives 4 ^ 15 = 11. */
    CHECK(a == 4 && b == 15);
    a xor_eq b;
    CHECK(a == 11);
}

int main(void)
{
    char *from_string = NULL;
    CHECK(from_string == 0 && strlen("abc") == 3 && abs(-4) == 4);
    check_limits();
    check_floats();
    check_stdint();
    check_stddef();
    check_stdarg();
    check_iso646();
    return report("headers");
}
