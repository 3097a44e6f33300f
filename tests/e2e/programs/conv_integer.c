/* conversions between char, int and long, signed and unsigned */
#include "check.h"

/* Values pass through identity functions into objects of other widths and signedness, and each
   result is checked at once. Narrowing keeps the low bits; widening follows the signedness of the
   source type, not of the target. Several lines reuse the value stored just before them, so their
   order matters. */
int vi(int v) { return v; }
long vl(long v) { return v; }

int main(void)
{
    signed char c;
    unsigned char uc;
    int i;
    unsigned u;
    long l;
    unsigned long ul;

    c = vi(-2);           CHECK(c == -2);
    i = c;                CHECK(i == -2);
    u = c;                CHECK(u == 65534u);
    l = c;                CHECK(l == -2L);
    /* The source is signed, so -2 is sign-extended first and becomes 4294967296 - 2. */
    ul = c;               CHECK(ul == 4294967294UL);
    uc = vi(-2);          CHECK(uc == 254);
    i = uc;               CHECK(i == 254);
    l = uc;               CHECK(l == 254L);
    i = vi(-300);         l = i;  CHECK(l == -300L);
    /* The stop in unsigned makes the difference: 65536 - 300 = 65236, and widening that to long
       adds no sign. */
    u = vi(-300);         l = u;  CHECK(l == 65236L);
    ul = u;               CHECK(ul == 65236UL);
    l = vl(0x12345678L);  i = l;  CHECK(i == 0x5678);
    u = l;                CHECK(u == 0x5678u);
    c = l;                CHECK(c == 0x78);
    /* -70000 is 0xFFFEEE90; its low word 0xEE90 reads as -4464, and the next line keeps the low
       byte 0x90. */
    l = vl(-70000L);      i = l;  CHECK(i == -4464);
    uc = l;               CHECK(uc == 0x90);
    c = vi(200);          CHECK(c == -56);
    i = (unsigned char)vi(-1) + 1;  CHECK(i == 256);
    i = (signed char)vi(0x1ff);     CHECK(i == -1);
    l = (unsigned)vi(-1);           CHECK(l == 65535L);
    l = (int)vl(65535L);            CHECK(l == -1L);
    CHECK((long)vi(-1) * 2L == -2L);
    CHECK((unsigned long)vi(-1) == 4294967295UL);
    /* Relational operators bind tighter than ==, so this tests (vi(-1) < 1u) == 0. */
    CHECK(vi(-1) < 1u == 0);        /* -1 becomes 65535u */
    CHECK(vl(-1L) < 1u);            /* 1u fits in long */
    CHECK(vi(-1) < 1L);
    return report("conv_integer");
}
