/* a long copied from memory to memory, one side indexed at run time */
#include "check.h"

long A[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0x12345678L};
long B[4];
long *p = &A[4];
unsigned g = 15;
int i = 2;

static long *advance(long *q, int k) { return q + k; }

int main(void)
{
    *advance(p, 3) = A[g & 15];
    CHECK(A[7] == 0x12345678L);
    B[i] = A[g];
    CHECK(B[2] == 0x12345678L && B[1] == 0 && B[3] == 0);
    A[i] = *advance(p, 3);
    CHECK(A[2] == 0x12345678L && A[3] == 3);
    return report("long_copy_indexed");
}
