/* The arithmetic wrappers and the checksum of the differential test's
   platform header give the values C gives with the operands' own types, and
   the left operand where C has no value (overflow, division by zero, a shift
   too far): the same on the kit, the reference and the host. */
#include "csmith.h"
#include "check.h"

int main(void)
{
    platform_main_begin();
    /* Signed: the result when it fits, the left operand when not. */
    CHECK(safe_add_func_int8_t_s_s(100, 27) == 127);
    CHECK(safe_add_func_int8_t_s_s(100, 28) == 100);
    CHECK(safe_add_func_int8_t_s_s(-100, -29) == -100);
    CHECK(safe_add_func_int16_t_s_s(32767, 1) == 32767);
    CHECK(safe_add_func_int16_t_s_s(-32768, -1) == -32768);
    CHECK(safe_add_func_int16_t_s_s(-32768, 32767) == -1);
    CHECK(safe_add_func_int32_t_s_s(INT32_MAX, 1) == INT32_MAX);
    CHECK(safe_add_func_int32_t_s_s(INT32_MIN, INT32_MAX) == -1);
    CHECK(safe_sub_func_int8_t_s_s(-100, 28) == -128);
    CHECK(safe_sub_func_int8_t_s_s(-100, 29) == -100);
    CHECK(safe_sub_func_int16_t_s_s(0, -32768) == 0);
    CHECK(safe_sub_func_int16_t_s_s(-1, -32768) == 32767);
    CHECK(safe_sub_func_int32_t_s_s(INT32_MIN, 1) == INT32_MIN);
    CHECK(safe_mul_func_int8_t_s_s(-64, 2) == -128);
    CHECK(safe_mul_func_int8_t_s_s(-64, -2) == -64);
    CHECK(safe_mul_func_int8_t_s_s(-128, -1) == -128);
    CHECK(safe_mul_func_int16_t_s_s(181, 181) == 32761);
    CHECK(safe_mul_func_int16_t_s_s(182, 181) == 182);
    CHECK(safe_mul_func_int16_t_s_s(-182, 181) == -182);
    CHECK(safe_mul_func_int16_t_s_s(256, -128) == -32768);
    CHECK(safe_mul_func_int16_t_s_s(-32768, 0) == 0);
    CHECK(safe_mul_func_int32_t_s_s(65536, 32767) == 2147418112L);
    CHECK(safe_mul_func_int32_t_s_s(65536, 32768) == 65536);
    CHECK(safe_mul_func_int32_t_s_s(INT32_MIN, -1) == INT32_MIN);
    CHECK(safe_div_func_int16_t_s_s(-32768, -1) == -32768);
    CHECK(safe_div_func_int16_t_s_s(-7, 2) == -3);
    CHECK(safe_div_func_int8_t_s_s(5, 0) == 5);
    CHECK(safe_mod_func_int16_t_s_s(-7, 2) == -1);
    CHECK(safe_mod_func_int32_t_s_s(INT32_MIN, -1) == INT32_MIN);
    CHECK(safe_mod_func_int32_t_s_s(7, 0) == 7);
    CHECK(safe_unary_minus_func_int8_t_s(-128) == -128);
    CHECK(safe_unary_minus_func_int16_t_s(-32767) == 32767);
    CHECK(safe_unary_minus_func_int32_t_s(INT32_MIN) == INT32_MIN);
    CHECK(safe_lshift_func_int8_t_s_s(63, 1) == 126);
    CHECK(safe_lshift_func_int8_t_s_s(64, 1) == 64);
    CHECK(safe_lshift_func_int16_t_s_s(1, 14) == 16384);
    CHECK(safe_lshift_func_int16_t_s_s(2, 14) == 2);
    CHECK(safe_lshift_func_int16_t_s_s(1, 16) == 1);
    CHECK(safe_lshift_func_int16_t_s_s(-1, 1) == -1);
    CHECK(safe_lshift_func_int16_t_s_s(1, -1) == 1);
    CHECK(safe_lshift_func_int16_t_s_u(3, 13) == 24576);
    CHECK(safe_lshift_func_int32_t_s_u(1, 30) == 0x40000000L);
    CHECK(safe_lshift_func_int32_t_s_u(1, 31) == 1);
    CHECK(safe_rshift_func_int16_t_s_s(-16, 2) == -16);
    CHECK(safe_rshift_func_int16_t_s_s(16, 2) == 4);
    CHECK(safe_rshift_func_int32_t_s_u(0x40000000L, 30) == 1);
    CHECK(safe_rshift_func_int8_t_s_u(64, 8) == 64);

    /* Unsigned: modulo 2^bits of the type; 8-bit products do not overflow int. */
    CHECK(safe_mul_func_uint8_t_u_u(255, 255) == 1);
    CHECK(safe_mul_func_uint16_t_u_u(65535U, 65535U) == 1);
    CHECK(safe_mul_func_uint32_t_u_u(0x10001UL, 0x10001UL) == 0x20001UL);
    CHECK(safe_add_func_uint8_t_u_u(200, 100) == 44);
    CHECK(safe_add_func_uint16_t_u_u(65535U, 2) == 1);
    CHECK(safe_sub_func_uint8_t_u_u(1, 2) == 255);
    CHECK(safe_sub_func_uint32_t_u_u(0, 1) == 0xFFFFFFFFUL);
    CHECK(safe_unary_minus_func_uint8_t_u(1) == 255);
    CHECK(safe_unary_minus_func_uint16_t_u(1) == 65535U);
    CHECK(safe_div_func_uint16_t_u_u(65535U, 0) == 65535U);
    CHECK(safe_div_func_uint32_t_u_u(0xFFFFFFFFUL, 16) == 0x0FFFFFFFUL);
    CHECK(safe_mod_func_uint8_t_u_u(200, 7) == 4);
    CHECK(safe_mod_func_uint16_t_u_u(9, 0) == 9);
    CHECK(safe_lshift_func_uint8_t_u_s(255, 7) == 128);
    CHECK(safe_lshift_func_uint8_t_u_s(255, 8) == 255);
    CHECK(safe_lshift_func_uint8_t_u_s(3, -1) == 3);
    CHECK(safe_lshift_func_uint16_t_u_u(0xFFFFU, 15) == 0x8000U);
    CHECK(safe_lshift_func_uint16_t_u_u(5, 16) == 5);
    CHECK(safe_lshift_func_uint32_t_u_u(0xFFFFFFFFUL, 31) == 0x80000000UL);
    CHECK(safe_rshift_func_uint8_t_u_u(128, 7) == 1);
    CHECK(safe_rshift_func_uint16_t_u_s(0x8000U, 15) == 1);
    CHECK(safe_rshift_func_uint16_t_u_s(0x8000U, 16) == 0x8000U);
    CHECK(safe_rshift_func_uint32_t_u_s(0x80000000UL, 31) == 1);

    /* The checksum is CRC-32: "123456789" gives CBF43926 (the context holds
       its complement until platform_main_end). */
    {
        const char *text = "123456789";
        for (; *text; ++text) dt_crc_byte((uint8_t)*text);
        CHECK(crc32_context == 0x340BC6D9UL);
        crc32_context = 0xFFFFFFFFUL;
        transparent_crc(0x34333231UL, "v", 0);  /* the bytes "1234", low first */
        CHECK(crc32_context == 0x641C1F5CUL); /* 9BE3E0A3 */
    }
    return report("wrappers");
}
