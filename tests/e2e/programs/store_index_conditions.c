/* a store whose place is indexed by a comparison, && or || in a statement
   whose value is not used: the index is the condition's 0 or 1, not its
   right operand */
#include "check.h"

int z = 0, a = 1, b = 2;
short A[4] = {10, 20, 30, 40};
struct T { int x, y; } S[2];
long L[3];

int main(void)
{
    A[z == 0] = 5;
    CHECK(A[0] == 10 && A[1] == 5);
    A[a && b] += 2;
    CHECK(A[1] == 7 && A[2] == 30);
    A[z < a] -= 2;
    CHECK(A[1] == 5);
    A[z || b] = 8;
    CHECK(A[1] == 8 && A[2] == 30);
    S[z == 0].y = 9;
    CHECK(S[1].y == 9 && S[0].y == 0);
    L[a != b]++;
    L[(a > b) + 2] = 3;
    CHECK(L[1] == 1 && L[2] == 3 && L[0] == 0);
    return report("store_index_conditions");
}
