/* targets: 3 */
/* an array member of a far global (@far @gpage) structure, not at its
   start, indexed twice at run time: read and written at the member */
#include "check.h"

struct S { char c[3]; long m[2][2]; };
struct D { char c; double m[2][2]; };
@far @gpage struct S s = { "ab", { { 1L, 2L }, { 3L, 4L } } };
@far @gpage struct D d = { 1, { { 1.5, 2.5 }, { 3.5, 4.5 } } };

int main(void)
{
    volatile int i = 1, j = 0;

    CHECK(s.m[i][j] == 3L && s.m[j][i] == 2L);
    CHECK(d.m[i][j] == 3.5 && d.m[i][i] == 4.5);
    s.m[i][j] = 30L;
    CHECK(s.m[1][0] == 30L && s.m[0][1] == 2L && s.c[2] == 0);
    d.m[j][i] = -1.0;
    CHECK(d.m[0][1] == -1.0 && d.c == 1);
    return report("global_member_two_indexes");
}
