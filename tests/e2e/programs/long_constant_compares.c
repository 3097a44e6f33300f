/* char and int operands compared with constants that are long because an
   int does not hold them (32768, 40000, 70000) or written long */
#include "check.h"

unsigned j;
int i;
unsigned char uc;
signed char sc;

int main(void)
{
    long n = 0;
    for (j = 0; j < 32768; j++) n++;
    CHECK(n == 32768L);
    n = 0;
    for (j = 0; j < 40000u; j++) n++;
    CHECK(n == 40000L);

    j = 50000u;
    CHECK(j > 32768 && j < 65535 && j != 65536 && !(j >= 70000) && j > -1L && j >= 50000L);
    j = 5;
    CHECK(j < 32768 && !(j > 32768) && j != 32768 && j <= 40000 && j > -1L);
    i = -3;
    CHECK(i < 32768 && i > -32769 && i != 65533 && i < 5L && i >= -3L && !(i < -40000L));
    CHECK(i > 5UL && !(i < 5UL));    /* i becomes unsigned long */
    uc = 200;
    sc = -100;
    CHECK(uc > 100L && uc < 256L && uc != 456L && sc < -99L && sc > -129L && sc != 156L);
    CHECK((j < 32768) + (i < 32768) + (uc < 32768) == 3);
    return report("long_constant_compares");
}
