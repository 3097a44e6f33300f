/* Platform header of the random-program differential test: what a program
   of the csmith generator expects of its platform, for a target whose int
   is 16 bits and whose long is 32 (this kit's, and the AVR reference's).

   - the exact-width integer types up to 32 bits;
   - the arithmetic wrappers the generator puts around every operator that
     could overflow, divide by zero or shift too far: each gives a defined
     result for every input with 16-bit int, and the same on every
     compiler (on overflow it returns its left operand);
   - the checksum: a CRC-32 over the four bytes of each value, low byte
     first, printed once by platform_main_end as "checksum = XXXXXXXX".

   Output goes through printf; a platform that needs set-up for it names
   functions of its own as DT_PLATFORM_BEGIN and DT_PLATFORM_END (the AVR
   reference does). The reference and the host compiler (which only checks
   the program) take the types of their own <stdint.h>.

   A program may define DT_ONLY_USED and then DT_USE_<wrapper name> for
   each wrapper it calls, so that the others are not compiled (the code
   space of the simulated chip is small); without DT_ONLY_USED every
   wrapper is there. */
#ifndef DT_CSMITH_H
#define DT_CSMITH_H

#include <stdio.h>

#if defined(__GNUC__)
/* The reference compiler, or the host compiler that checks the program. */
#include <inttypes.h>
#include <stdint.h>
#define DT_X32 "%" PRIX32
#else
typedef signed char int8_t;
typedef unsigned char uint8_t;
typedef int int16_t;
typedef unsigned int uint16_t;
typedef long int32_t;
typedef unsigned long uint32_t;

#define INT8_MIN (-127 - 1)
#define INT8_MAX 127
#define UINT8_MAX 255
#define INT16_MIN (-32767 - 1)
#define INT16_MAX 32767
#define UINT16_MAX 65535U
#define INT32_MIN (-2147483647L - 1)
#define INT32_MAX 2147483647L
#define UINT32_MAX 4294967295UL
#define DT_X32 "%lX"
#endif

/* ---- arithmetic wrappers ------------------------------------------------
   DT_<op>_S define the signed ones of a type, DT_<op>_U the unsigned ones
   (W the type they compute in). The shifts take an int (_s) or an unsigned
   (_u) count. Unsigned 8-bit operands are widened to unsigned int first:
   promoted to a 16-bit int, 255 * 255 would overflow. */

#define DT_NEG_S(t, MIN) \
    static t safe_unary_minus_func_##t##_s(t a) { return a == MIN ? a : (t)-a; }
#define DT_ADD_S(t, MIN, MAX) \
    static t safe_add_func_##t##_s_s(t a, t b) \
    { return (b > 0 && a > MAX - b) || (b < 0 && a < MIN - b) ? a : (t)(a + b); }
#define DT_SUB_S(t, MIN, MAX) \
    static t safe_sub_func_##t##_s_s(t a, t b) \
    { return (b < 0 && a > MAX + b) || (b > 0 && a < MIN + b) ? a : (t)(a - b); }
#define DT_MUL_S(t, MIN, MAX) \
    static t safe_mul_func_##t##_s_s(t a, t b) \
    { \
        if (a > 0 && (b > 0 ? a > MAX / b : b < MIN / a)) return a; \
        if (a < 0 && (b > 0 ? a < MIN / b : b < 0 && a < MAX / b)) return a; \
        return (t)(a * b); \
    }
#define DT_DIV_S(t, MIN) \
    static t safe_div_func_##t##_s_s(t a, t b) { return b == 0 || (a == MIN && b == -1) ? a : (t)(a / b); }
#define DT_MOD_S(t, MIN) \
    static t safe_mod_func_##t##_s_s(t a, t b) { return b == 0 || (a == MIN && b == -1) ? a : (t)(a % b); }
#define DT_LSH_S(t, MAX, BITS) \
    static t safe_lshift_func_##t##_s_s(t a, int b) \
    { return a < 0 || b < 0 || b >= BITS || a > (MAX >> b) ? a : (t)(a << b); }
#define DT_LSH_SU(t, MAX, BITS) \
    static t safe_lshift_func_##t##_s_u(t a, unsigned int b) \
    { return a < 0 || b >= BITS || a > (MAX >> b) ? a : (t)(a << b); }
#define DT_RSH_S(t, BITS) \
    static t safe_rshift_func_##t##_s_s(t a, int b) { return a < 0 || b < 0 || b >= BITS ? a : (t)(a >> b); }
#define DT_RSH_SU(t, BITS) \
    static t safe_rshift_func_##t##_s_u(t a, unsigned int b) { return a < 0 || b >= BITS ? a : (t)(a >> b); }

#define DT_NEG_U(t, W) static t safe_unary_minus_func_##t##_u(t a) { return (t)-(W)a; }
#define DT_ADD_U(t, W) static t safe_add_func_##t##_u_u(t a, t b) { return (t)((W)a + b); }
#define DT_SUB_U(t, W) static t safe_sub_func_##t##_u_u(t a, t b) { return (t)((W)a - b); }
#define DT_MUL_U(t, W) static t safe_mul_func_##t##_u_u(t a, t b) { return (t)((W)a * b); }
#define DT_DIV_U(t, W) static t safe_div_func_##t##_u_u(t a, t b) { return b == 0 ? a : (t)(a / b); }
#define DT_MOD_U(t, W) static t safe_mod_func_##t##_u_u(t a, t b) { return b == 0 ? a : (t)(a % b); }
#define DT_LSH_US(t, W, BITS) \
    static t safe_lshift_func_##t##_u_s(t a, int b) { return b < 0 || b >= BITS ? a : (t)((W)a << b); }
#define DT_LSH_UU(t, W, BITS) \
    static t safe_lshift_func_##t##_u_u(t a, unsigned int b) { return b >= BITS ? a : (t)((W)a << b); }
#define DT_RSH_US(t, W, BITS) \
    static t safe_rshift_func_##t##_u_s(t a, int b) { return b < 0 || b >= BITS ? a : (t)((W)a >> b); }
#define DT_RSH_UU(t, W, BITS) \
    static t safe_rshift_func_##t##_u_u(t a, unsigned int b) { return b >= BITS ? a : (t)((W)a >> b); }

/* One block per wrapper, so that DT_ONLY_USED can leave each out. */
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_unary_minus_func_int8_t_s)
DT_NEG_S(int8_t, INT8_MIN)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_add_func_int8_t_s_s)
DT_ADD_S(int8_t, INT8_MIN, INT8_MAX)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_sub_func_int8_t_s_s)
DT_SUB_S(int8_t, INT8_MIN, INT8_MAX)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_mul_func_int8_t_s_s)
DT_MUL_S(int8_t, INT8_MIN, INT8_MAX)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_div_func_int8_t_s_s)
DT_DIV_S(int8_t, INT8_MIN)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_mod_func_int8_t_s_s)
DT_MOD_S(int8_t, INT8_MIN)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_lshift_func_int8_t_s_s)
DT_LSH_S(int8_t, INT8_MAX, 8)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_rshift_func_int8_t_s_s)
DT_RSH_S(int8_t, 8)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_lshift_func_int8_t_s_u)
DT_LSH_SU(int8_t, INT8_MAX, 8)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_rshift_func_int8_t_s_u)
DT_RSH_SU(int8_t, 8)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_unary_minus_func_int16_t_s)
DT_NEG_S(int16_t, INT16_MIN)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_add_func_int16_t_s_s)
DT_ADD_S(int16_t, INT16_MIN, INT16_MAX)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_sub_func_int16_t_s_s)
DT_SUB_S(int16_t, INT16_MIN, INT16_MAX)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_mul_func_int16_t_s_s)
DT_MUL_S(int16_t, INT16_MIN, INT16_MAX)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_div_func_int16_t_s_s)
DT_DIV_S(int16_t, INT16_MIN)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_mod_func_int16_t_s_s)
DT_MOD_S(int16_t, INT16_MIN)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_lshift_func_int16_t_s_s)
DT_LSH_S(int16_t, INT16_MAX, 16)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_rshift_func_int16_t_s_s)
DT_RSH_S(int16_t, 16)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_lshift_func_int16_t_s_u)
DT_LSH_SU(int16_t, INT16_MAX, 16)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_rshift_func_int16_t_s_u)
DT_RSH_SU(int16_t, 16)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_unary_minus_func_int32_t_s)
DT_NEG_S(int32_t, INT32_MIN)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_add_func_int32_t_s_s)
DT_ADD_S(int32_t, INT32_MIN, INT32_MAX)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_sub_func_int32_t_s_s)
DT_SUB_S(int32_t, INT32_MIN, INT32_MAX)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_mul_func_int32_t_s_s)
DT_MUL_S(int32_t, INT32_MIN, INT32_MAX)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_div_func_int32_t_s_s)
DT_DIV_S(int32_t, INT32_MIN)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_mod_func_int32_t_s_s)
DT_MOD_S(int32_t, INT32_MIN)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_lshift_func_int32_t_s_s)
DT_LSH_S(int32_t, INT32_MAX, 32)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_rshift_func_int32_t_s_s)
DT_RSH_S(int32_t, 32)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_lshift_func_int32_t_s_u)
DT_LSH_SU(int32_t, INT32_MAX, 32)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_rshift_func_int32_t_s_u)
DT_RSH_SU(int32_t, 32)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_unary_minus_func_uint8_t_u)
DT_NEG_U(uint8_t, unsigned int)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_add_func_uint8_t_u_u)
DT_ADD_U(uint8_t, unsigned int)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_sub_func_uint8_t_u_u)
DT_SUB_U(uint8_t, unsigned int)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_mul_func_uint8_t_u_u)
DT_MUL_U(uint8_t, unsigned int)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_div_func_uint8_t_u_u)
DT_DIV_U(uint8_t, unsigned int)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_mod_func_uint8_t_u_u)
DT_MOD_U(uint8_t, unsigned int)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_lshift_func_uint8_t_u_s)
DT_LSH_US(uint8_t, unsigned int, 8)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_rshift_func_uint8_t_u_s)
DT_RSH_US(uint8_t, unsigned int, 8)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_lshift_func_uint8_t_u_u)
DT_LSH_UU(uint8_t, unsigned int, 8)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_rshift_func_uint8_t_u_u)
DT_RSH_UU(uint8_t, unsigned int, 8)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_unary_minus_func_uint16_t_u)
DT_NEG_U(uint16_t, unsigned int)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_add_func_uint16_t_u_u)
DT_ADD_U(uint16_t, unsigned int)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_sub_func_uint16_t_u_u)
DT_SUB_U(uint16_t, unsigned int)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_mul_func_uint16_t_u_u)
DT_MUL_U(uint16_t, unsigned int)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_div_func_uint16_t_u_u)
DT_DIV_U(uint16_t, unsigned int)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_mod_func_uint16_t_u_u)
DT_MOD_U(uint16_t, unsigned int)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_lshift_func_uint16_t_u_s)
DT_LSH_US(uint16_t, unsigned int, 16)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_rshift_func_uint16_t_u_s)
DT_RSH_US(uint16_t, unsigned int, 16)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_lshift_func_uint16_t_u_u)
DT_LSH_UU(uint16_t, unsigned int, 16)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_rshift_func_uint16_t_u_u)
DT_RSH_UU(uint16_t, unsigned int, 16)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_unary_minus_func_uint32_t_u)
DT_NEG_U(uint32_t, unsigned long)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_add_func_uint32_t_u_u)
DT_ADD_U(uint32_t, unsigned long)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_sub_func_uint32_t_u_u)
DT_SUB_U(uint32_t, unsigned long)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_mul_func_uint32_t_u_u)
DT_MUL_U(uint32_t, unsigned long)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_div_func_uint32_t_u_u)
DT_DIV_U(uint32_t, unsigned long)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_mod_func_uint32_t_u_u)
DT_MOD_U(uint32_t, unsigned long)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_lshift_func_uint32_t_u_s)
DT_LSH_US(uint32_t, unsigned long, 32)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_rshift_func_uint32_t_u_s)
DT_RSH_US(uint32_t, unsigned long, 32)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_lshift_func_uint32_t_u_u)
DT_LSH_UU(uint32_t, unsigned long, 32)
#endif
#if !defined(DT_ONLY_USED) || defined(DT_USE_safe_rshift_func_uint32_t_u_u)
DT_RSH_UU(uint32_t, unsigned long, 32)
#endif

/* ---- checksum ----------------------------------------------------------- */

static uint32_t crc32_context = 0xFFFFFFFFUL;

/* CRC-32 (reflected, polynomial 0xEDB88320) four bits at a time. */
static const uint32_t dt_crc_half[16] = {
    0x00000000UL, 0x1DB71064UL, 0x3B6E20C8UL, 0x26D930ACUL, 0x76DC4190UL, 0x6B6B51F4UL,
    0x4DB26158UL, 0x5005713CUL, 0xEDB88320UL, 0xF00F9344UL, 0xD6D6A3E8UL, 0xCB61B38CUL,
    0x9B64C2B0UL, 0x86D3D2D4UL, 0xA00AE278UL, 0xBDBDF21CUL};

static void crc32_gentab(void) {}

static void dt_crc_byte(uint8_t b)
{
    uint32_t c = crc32_context;
    c = (c >> 4) ^ dt_crc_half[(uint8_t)(c ^ b) & 15];
    c = (c >> 4) ^ dt_crc_half[(uint8_t)(c ^ (b >> 4)) & 15];
    crc32_context = c;
}

static void transparent_crc(uint32_t val, char *vname, int flag)
{
    dt_crc_byte((uint8_t)val);
    dt_crc_byte((uint8_t)(val >> 8));
    dt_crc_byte((uint8_t)(val >> 16));
    dt_crc_byte((uint8_t)(val >> 24));
    if (flag) printf("...checksum after hashing %s : " DT_X32 "\n", vname, (uint32_t)(crc32_context ^ 0xFFFFFFFFUL));
}

static void transparent_crc_bytes(char *ptr, int nbytes, char *vname, int flag)
{
    int i;
    for (i = 0; i < nbytes; i++) dt_crc_byte((uint8_t)ptr[i]);
    if (flag) printf("...checksum after hashing %s : " DT_X32 "\n", vname, (uint32_t)(crc32_context ^ 0xFFFFFFFFUL));
}

#ifdef DT_PLATFORM_BEGIN
void DT_PLATFORM_BEGIN(void);
void DT_PLATFORM_END(void);
#endif

static void platform_main_begin(void)
{
#ifdef DT_PLATFORM_BEGIN
    DT_PLATFORM_BEGIN();
#endif
}

static void platform_main_end(uint32_t crc, int flag)
{
    (void)flag;
    printf("checksum = " DT_X32 "\n", crc);
#ifdef DT_PLATFORM_END
    DT_PLATFORM_END();
#endif
}

#endif
