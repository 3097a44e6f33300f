/* comparisons made in C's common type: signed operands against unsigned ones,
   16-bit operands against long constants, folded and computed at run time */
#include "check.h"

int vi(int v) { return v; }
unsigned vu(unsigned v) { return v; }
long vl(long v) { return v; }
unsigned long vul(unsigned long v) { return v; }
signed char vc(signed char v) { return v; }

int main(void)
{
    unsigned j, count = 0;
    unsigned l = 0xD355;
    int g = -6882;
    int i, n = 0;

    /* an unsigned counter against 32768 (a long constant) */
    for (j = 0; j < 32768; j++) count++;
    CHECK(count == 32768u);
    CHECK(vu(100) < 32768 && !(vu(40000) < 32768) && vu(40000) > 32767L);

    /* known values: g converts to 58654 */
    CHECK(l <= g);
    CHECK(!(l > g) && l != g);

    /* constants of mixed signedness */
    CHECK((-1 < 1u) == 0);
    CHECK(-1L < 1u);                /* long holds every unsigned int */
    CHECK((-1L < 1UL) == 0);
    CHECK(0xFFFFu == -1);
    CHECK((65535u > -1) == 0);

    /* outcomes from the operand's range, decided in the common type */
    CHECK(vu(5) <= -1 && vu(5) < -1 && !(vu(5) > -1));
    CHECK(vul(100) < -1 && vul(100) != -1);
    CHECK(!(vi(-1) < 40000u) && vi(5) < 40000u);
    CHECK(!(vl(-1) < 0x80000000UL));

    /* narrow signed operands against unsigned constants */
    CHECK(!(vc(-1) < 100u) && vc(5) < 100u);
    CHECK(!(vc(-1) < 100UL) && vc(5) < 100UL);
    CHECK(!(vi(-30000) < 40000UL) && vi(30000) < 40000UL);
    CHECK(!(vi(-1) < 100UL) && vi(99) < 100UL);

    /* a conditional of unsigned constants against a negative one */
    CHECK((vi(1) ? 65535u : 0u) == -1);
    CHECK((vi(0) ? 65535u : 0u) != -1);

    /* a loop whose first test compares an int with an unsigned limit */
    for (i = 5; i < 40000u; i = i < 20000 ? i * 2 : -1) n++;
    CHECK(n == 13);
    return report("compare_conversions");
}
