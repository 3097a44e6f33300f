/* targets: 3 */
/* far objects changed by a compound assignment whose right side stores
   into far data after a call: the left operand's address and page are
   pushed before the call, the right side's after it, and the left one is
   read from under them */
#include "check.h"

struct S { char pad; int v; long l; };
@far struct S fs;
@far int fv;
@far int fa[3];
@far long fl[3];
int i1 = 1;

static int five(void) { return 5; }
static long big(void) { return 70000L; }

int main(void)
{
    fv = -16;
    fv -= (fa[i1] = five());
    CHECK(fv == -21 && fa[1] == 5);
    fs.v = -16;
    fs.v -= (fa[i1] = five());
    CHECK(fs.v == -21);
    fs.v = 100;
    fs.v -= (fa[i1 + 1] = five()) * 2;
    CHECK(fs.v == 90 && fa[2] == 5);
    fs.l = 1L;
    fs.l -= (fl[i1] = big());
    CHECK(fs.l == -69999L && fl[1] == 70000L);
    return report("far_spilled_operands");
}
