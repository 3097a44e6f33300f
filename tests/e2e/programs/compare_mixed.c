/* comparisons at every width, signed and unsigned, against constants and variables */
#include "check.h"

/* The two identity functions hand their argument back through a call, and main compares the
   results with locals of several widths. Each CHECK joins its comparisons with &&, so one false
   part fails that line. */
int vi(int v) { return v; }
long vl(long v) { return v; }

int main(void)
{
    signed char sc = -1;
    unsigned char uc = 255;
    int i = vi(-1);
    unsigned u = 65535u;
    long l = vl(-1L);
    unsigned long ul = 0xffffffffUL;

    CHECK(sc < 0 && uc > 0 && sc != uc);
    CHECK(i < 0 && u > 0);
    CHECK(i == u);                  /* -1 converted to 65535u */
    CHECK(l < 0 && ul > 0 && l == ul);
    CHECK(sc == i && (int)uc == 255);
    /* The cast turns -32768 into 32768, which reverses the signed order against 32767. */
    CHECK(vi(32767) > vi(-32768) && (unsigned)vi(32767) < (unsigned)vi(-32768));
    CHECK(vl(2147483647L) > vl(-2147483647L - 1) && (unsigned long)vl(0x7fffffffL) < 0x80000000UL);
    CHECK(vl(65536L) > vl(65535L) && vl(-65536L) < vl(-65535L));
    /* Here 0x10000 differs from 0 in its high word alone, and 0x1233ffff has the larger low word
       yet is the smaller value. */
    CHECK(vl(0x10000L) != vl(0x0L) && vl(0x12340000L) > vl(0x1233ffffL));
    CHECK(vi(5) >= 5 && vi(5) <= 5 && !(vi(5) > 5) && !(vi(5) < 5));
    CHECK(uc > 254 && uc >= 255 && !(uc > 255));
    CHECK(vl(-1L) < vl(0L) && vl(0L) > vl(-1L) && vl(-100000L) < vl(-99999L));
    return report("compare_mixed");
}
