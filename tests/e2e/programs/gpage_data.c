/* @gpage objects reached with global addressing: scalars, arrays and structures */
/* targets: 3 */
#include "check.h"

@gpage int gi = 1234;
@gpage long gl;
@gpage char gtext[6] = "glob";
@gpage struct { int a; long b; } gs = {3, 70000L};

int main(void)
{
    int i, s = 0;
    gl = 100000L;
    gl += gi;
    CHECK(gl == 101234L);
    for (i = 0; gtext[i]; ++i) s += gtext[i];
    CHECK(s == 'g' + 'l' + 'o' + 'b' && i == 4);
    gtext[0] = 'G';
    CHECK(gtext[0] == 'G');
    gs.b -= gs.a;
    CHECK(gs.b == 69997L);
    return report("gpage_data");
}
