/* bit manipulation: population count, bit reversal, masks, rotations */
#include "check.h"

/* v & (v - 1) clears the lowest set bit, so the loop runs once per set bit and zero returns 0 at
   once. */
static int popcount(unsigned long v) { int n = 0; while (v) { v &= v - 1; ++n; } return n; }
/* Each round shifts the lowest bit of b into the bottom of r, so the first bit taken ends up at
   the top: 0xa0 becomes 0x05. */
static unsigned char reverse8(unsigned char b)
{
    unsigned char r = 0;
    int i;
    for (i = 0; i < 8; ++i) { r = (r << 1) | (b & 1); b >>= 1; }
    return r;
}
/* Relies on a 16-bit unsigned and n from 1 to 15; n = 0 would shift right by the full width, which
   C leaves undefined. */
static unsigned rotl(unsigned v, int n) { return (v << n) | (v >> (16 - n)); }
static unsigned long rotr32(unsigned long v, int n) { return (v >> n) | (v << (32 - n)); }

int main(void)
{
    unsigned flags = 0;
    CHECK(popcount(0xffffffffUL) == 32 && popcount(0x80000001UL) == 2 && popcount(0UL) == 0);
    CHECK(reverse8(0x01) == 0x80 && reverse8(0xa0) == 0x05);
    CHECK(rotl(0x8001u, 1) == 0x0003u && rotl(0x1234u, 4) == 0x2341u);
    CHECK(rotr32(0x12345678UL, 8) == 0x78123456UL);
    flags |= 1 << 3;
    /* The u matters: 1 << 15 does not fit a signed 16-bit int. */
    flags |= 1u << 15;
    CHECK(flags == 0x8008u);
    flags &= ~(1u << 3);
    CHECK(flags == 0x8000u && (flags & 0x8000u) != 0);
    flags ^= 0xffffu;
    CHECK(flags == 0x7fffu);
    CHECK(((0x12345678UL >> 12) & 0xffUL) == 0x45UL);
    CHECK((-8 & 7) == 0 && (-1 ^ 0x00ff) == (int)0xff00u);
    return report("bit_tricks");
}
