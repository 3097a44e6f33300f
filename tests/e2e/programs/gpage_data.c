/* @gpage objects reached with global addressing: scalars, arrays and structures */
/* targets: 3 */
#include "check.h"

@gpage int gi = 1234;
@gpage long gl;
@gpage char gtext[6] = "glob";
@gpage struct { int a; long b; } gs = {3, 70000L};
struct duo { int a; long b; };
@gpage struct duo gd[2] = {{5, 6L}, {7, 8L}};

static struct duo made(int a)
{
    struct duo d;
    d.a = a;
    d.b = -1L;
    return d;
}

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
    {
        /* a global structure chosen by a conditional is copied from global memory */
        volatile int one = 1;
        struct duo d = one ? gd[1] : made(9);
        struct duo e = one ? made(9) : gd[0];
        CHECK(d.a == 7 && d.b == 8L && e.a == 9 && e.b == -1L);
    }
    return report("gpage_data");
}
