/* @eeprom objects are programmed through the EEPROM's command sequence */
#include "check.h"

/* EEPROM objects of several sizes are written from constants, a loop and a RAM structure, then
   read back. */
@eeprom char ec;
@eeprom int ei;
@eeprom long el;
@eeprom int earr[4];
@eeprom struct rec { int id; char name[5]; } er;

int main(void)
{
    struct rec r = {42, "abcd"};
    int i;

    ec = 'q';
    ei = 0x1234;
    el = -5000000L;
    for (i = 0; i < 4; ++i)
        earr[i] = i * 111;
    /* The whole structure is copied from RAM, including the terminating zero in name[4]. */
    er = r;
    CHECK(ec == 'q');
    CHECK(ei == 0x1234);
    CHECK(el == -5000000L);
    CHECK(earr[0] == 0 && earr[3] == 333);
    CHECK(er.id == 42 && er.name[3] == 'd' && er.name[4] == 0);
    /* The old value is read from EEPROM, and the result is programmed back into the same object. */
    ei = ei + 1;
    el = el * 2;
    CHECK(ei == 0x1235 && el == -10000000L);
    return report("eeprom_store");
}
