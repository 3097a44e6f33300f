/* targets: 3 */
/* doubles copied into far array elements at an index known at run time:
   the copy routine reads through the RPAGE window, so the page loaded for
   it stays when the next store loads the page again */
#include "check.h"

@far double fa[3];
@far double fb[3];
double nx = 2.5;
int i1 = 1;

int main(void)
{
    fa[i1] = nx;
    fb[i1] = nx;
    CHECK(fa[1] == 2.5 && fb[1] == 2.5);
    fa[i1 + 1] = fb[i1];
    fb[i1 - 1] = nx;
    CHECK(fa[2] == 2.5 && fb[0] == 2.5);
    return report("far_double_element_stores");
}
