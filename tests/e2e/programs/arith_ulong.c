/* unsigned long operators */
#include "check.h"

/* Operands come back through a call, so the tests apply the operators to variables as well as
   literals. */
unsigned long vu(unsigned long v) { return v; }

int main(void)
{
    unsigned long a = vu(4000000000UL), b = vu(65537UL);

    CHECK(a + b == 4000065537UL);
    CHECK(b - a == 295032833UL);
    /* 12000000000 exceeds 32 bits, so it wraps modulo 2^32: 12000000000 - 2 * 4294967296 =
       3410065408. */
    CHECK(a * 3UL == 3410065408UL);
    CHECK(a / b == 61034UL && a % b == 14742UL);
    CHECK(a >> 31 == 1UL && a >> 1 == 2000000000UL);
    CHECK(b << 15 == 2147516416UL);
    CHECK(a > b && (long)a < 0L);
    CHECK(vu(0xffffffffUL) + 1UL == 0UL);
    CHECK(vu(0xffffffffUL) / 0xffffUL == 65537UL);
    CHECK(vu(0x80000000UL) % 3UL == 2UL);
    CHECK((a & 0xffffUL) == 10240UL && (a ^ b) == 3999934465UL);
    return report("arith_ulong");
}
