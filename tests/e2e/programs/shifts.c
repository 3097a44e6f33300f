/* shifts by constant and variable counts at every width */
#include "check.h"

/* Values of several widths are shifted by counts passed through n and by literal ones, then
   compared with exact results; right shifts of negative values must keep the sign. */
int n(int v) { return v; }

int main(void)
{
    unsigned char uc = 0x96;
    signed char sc = -106;
    int i = -20000;
    unsigned u = 0xa5a5u;
    long l = -123456789L;
    unsigned long ul = 0xdeadbeefUL;

    CHECK((uc >> n(3)) == 0x12 && (uc << n(3)) == 0x4b0);
    /* The shift rounds down: -106 / 4 = -26.5 becomes -27. */
    CHECK((sc >> n(2)) == -27);
    /* -40000 does not fit in 16 bits and wraps to 25536. */
    CHECK((i >> n(5)) == -625 && (i << n(1)) == 25536);
    CHECK((u >> n(12)) == 0xa && (u << n(4)) == 0x5a50u);
    CHECK((u >> n(0)) == u && (i << n(0)) == i);
    CHECK((l >> n(7)) == -964507L && (l << n(9)) == 1214633472L);
    CHECK((ul >> n(20)) == 0xdeaUL && (ul << n(12)) == 0xdbeef000UL);
    CHECK((ul >> n(16)) == 0xdeadUL && (ul << n(16)) == 0xbeef0000UL);
    CHECK((ul >> n(31)) == 1UL && (l >> n(31)) == -1L);
    CHECK((ul >> 8) == 0xdeadbeUL && (l >> 24) == -8L);
    CHECK((u >> 8) == 0xa5u && (u << 8) == 0xa500u && (i >> 15) == -1);
    CHECK((1L << n(30)) == 1073741824L);
    return report("shifts");
}
