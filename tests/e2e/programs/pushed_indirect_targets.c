/* an int reached through two pointers whose address is pushed while a
   library routine takes Y (an int |= a long on the HCS12): the address taken
   back from the stack still points at the pointer to the int */
#include "check.h"

int v = 0x1200, *pv = &v, **ppv = &pv, ***g = &ppv;
int w, *pw = &w;
unsigned long u;

static int f(int x) { return x; }

int main(void)
{
    long l = 0x34;
    int r = (f(1), *pw = (***g |= l));
    CHECK(v == 0x1234 && w == 0x1234 && r == 0x1234);
    CHECK(pv == &v && ppv == &pv);
    u = (f(2), *pw = (***g |= l + 0x40000L)) > 0x1233;
    CHECK(u == 1 && v == 0x1234);
    return report("pushed_indirect_targets");
}
