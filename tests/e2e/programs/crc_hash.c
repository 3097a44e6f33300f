/* bitwise CRC-16 and CRC-32 and a string hash in unsigned arithmetic */
#include "check.h"

/* Three string checksums are compared with fixed results. Both CRCs fold each character into the
   low byte and shift right eight times, applying the polynomial when a 1 bit drops out. The
   unsigned char casts keep characters above 127 from being sign-extended into the higher bits. */
static unsigned crc16(const char *s)
{
    unsigned crc = 0xffff;
    int b;
    while (*s) {
        crc ^= (unsigned char)*s++;
        for (b = 0; b < 8; ++b)
            crc = (crc & 1) ? (crc >> 1) ^ 0xa001 : crc >> 1;
    }
    return crc;
}

static unsigned long crc32(const char *s)
{
    unsigned long crc = 0xffffffffUL;
    int b;
    while (*s) {
        crc ^= (unsigned char)*s++;
        for (b = 0; b < 8; ++b)
            crc = (crc & 1) ? (crc >> 1) ^ 0xedb88320UL : crc >> 1;
    }
    /* The final complement turns the untouched start value of an empty string into 0; crc16 has no
       such step and returns 0xffff. */
    return ~crc;
}

static unsigned long djb2(const char *s)
{
    unsigned long h = 5381;
    while (*s) h = h * 33 + (unsigned char)*s++;
    /* The product wraps modulo 2 to the 32nd, which the expected value for "hello" relies on. */
    return h;
}

int main(void)
{
    CHECK(crc16("123456789") == 0x4b37);
    CHECK(crc32("123456789") == 0xcbf43926UL);
    CHECK(djb2("hello") == 261238937UL);
    CHECK(crc32("") == 0UL && crc16("") == 0xffff);
    return report("crc_hash");
}
