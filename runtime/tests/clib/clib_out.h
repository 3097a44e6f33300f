/* Output of the library test programs. Each program is compiled twice: by
   the kit for the simulated chips, where clib_out writes a byte to SCI0,
   and by the host's compiler into the test, where clib_out collects the
   bytes the host's C library gives; the two texts must be the same. So
   the programs use no type wider than the kit's: int and unsigned hold 16
   bits, long 32 (a value is cut to that width before it is printed). */
#ifndef CLIB_OUT_H
#define CLIB_OUT_H

void clib_out(int c);

#if defined(__GNUC__)
#define CLIB_HELPER static __attribute__((unused))
#else
#define CLIB_HELPER static
#endif

/* A decimal number and a blank. */
CLIB_HELPER void out_num(long v)
{
    char digits[12];
    int n = 0;
    unsigned long u = v < 0 ? 0UL - (unsigned long)v : (unsigned long)v;
    if (v < 0)
        clib_out('-');
    for (; u > 0xFFFFUL; u /= 10)
        digits[n++] = (char)('0' + u % 10);
    do {
        unsigned w = (unsigned)u;
        digits[n++] = (char)('0' + w % 10);
        u = w / 10;
    } while (u != 0);
    while (n > 0)
        clib_out(digits[--n]);
    clib_out(' ');
}

CLIB_HELPER void out_text(const char *s)
{
    while (*s)
        clib_out(*s++);
}

/* The sign of a comparison's result. */
CLIB_HELPER int sign(int v) { return v < 0 ? -1 : v > 0; }

/* A 16-bit hash of n bytes. */
CLIB_HELPER unsigned hash(const void *p, unsigned n)
{
    const unsigned char *b = (const unsigned char *)p;
    unsigned h = 7;
    while (n-- > 0)
        h = (h * 31 + *b++) & 0xFFFFU;
    return h;
}

/* The pseudo-random numbers of the programs' data: 15 bits each. */
static unsigned long clib_seed = 1;
CLIB_HELPER unsigned rnd(void)
{
    clib_seed = (clib_seed * 1103515245UL + 12345UL) & 0xFFFFFFFFUL;
    return (unsigned)(clib_seed >> 16) & 0x7FFF;
}

#ifdef __VRNL__
/* On the simulated chip: the byte goes out through SCI0. */
void clib_out(int c) { *(volatile unsigned char *)0xCF = (unsigned char)c; }
#endif

#endif
