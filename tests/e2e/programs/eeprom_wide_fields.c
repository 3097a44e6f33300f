/* char and long bit-fields in EEPROM, and EEPROM structures copied into EEPROM: each store keeps the bits around it */
#include "check.h"

@eeprom struct fields { unsigned char c : 3; unsigned char d : 5; char tag; long big : 20; long rest : 12; } ee;
@eeprom struct block { int a[5]; } eb1, eb2;

static void set_c(unsigned char v) { ee.c = v; }
static void set_big(long v) { ee.big = v; }

int main(void)
{
    int i;
    struct block local;
    ee.tag = 'T';
    ee.d = 21;
    set_c(6);
    CHECK(ee.c == 6 && ee.d == 21 && ee.tag == 'T');
    set_c(9);                  /* keeps the low 3 bits */
    CHECK(ee.c == 1 && ee.d == 21);
    ee.rest = 0xabc;
    set_big(0x54321L);
    CHECK(ee.big == 0x54321L && ee.rest == 0xabcL && ee.tag == 'T');
    set_big(-2L);
    CHECK(ee.big == 0xffffeL && ee.rest == 0xabcL);
    ee.rest = 0;
    CHECK(ee.big == 0xffffeL && ee.rest == 0 && ee.c == 1);
    for (i = 0; i < 5; ++i) local.a[i] = i * 1000 - 1;
    eb1 = local;
    eb2 = eb1;
    CHECK(eb2.a[0] == -1 && eb2.a[4] == 3999 && eb1.a[2] == 1999);
    eb1.a[2] = 7;
    CHECK(eb2.a[2] == 1999 && eb1.a[2] == 7);
    return report("eeprom_wide_fields");
}
