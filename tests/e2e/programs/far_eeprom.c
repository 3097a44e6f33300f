/* targets: 3 */
/* @far @eeprom objects behind the EPAGE window: stored, read back and copied as structures; far pointers into EEPROM, paged RAM and near memory turned into global pointers */
#include "check.h"

@far @eeprom int fe[4];
@far @eeprom struct rec { int id; char tag[3]; long v; } er1, er2;
@far int fr[3] = {11, 22, 33};
static int near_value = 77;

static long read_global(@far @gpage int *g) { return *g; }

int main(void)
{
    struct rec r = {5, "ab", -70000L};
    @far @eeprom int *pe = &fe[2];
    @far int *pr = &fr[1];
    fe[1] = 0x1234;
    fe[2] = fe[1] + 1;
    CHECK(fe[1] == 0x1234 && fe[2] == 0x1235);
    er1 = r;
    er2 = er1;
    CHECK(er2.id == 5 && er2.tag[1] == 'b' && er2.v == -70000L);
    er1.v = 1L;
    CHECK(er2.v == -70000L && er1.v == 1L && er1.id == 5);
    CHECK(read_global(pe) == 0x1235L && read_global(pr) == 22L && read_global(&near_value) == 77L);
    return report("far_eeprom");
}
