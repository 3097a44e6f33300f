/* results returned through memory (doubles, structures) stored straight
   into @eeprom objects: the callee writes a temporary, programmed into the
   EEPROM afterwards */
#include "check.h"

struct P { int x, y, z; };
@eeprom double e_d[2];
@eeprom struct P e_p[2];

static double half(int n) { return n / 2.0; }
static struct P make(int a) { struct P p; p.x = a; p.y = a + 1; p.z = a + 2; return p; }

int main(void)
{
    int i = 1;
    @eeprom double *pd = &e_d[0];
    @eeprom struct P *pp = &e_p[0];
    *pd = half(10);
    CHECK(e_d[0] == 5.0);
    *pp = make(3);
    CHECK(e_p[0].x == 3 && e_p[0].z == 5);
    e_d[i] = half(12);
    CHECK(e_d[1] == 6.0);
    e_p[i] = make(4);
    CHECK(e_p[1].x == 4 && e_p[1].z == 6);
    return report("eeprom_results");
}
