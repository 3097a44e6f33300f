/* exit from a nested call ends the run with its status */
/* status: 42 */
#include <stdio.h>
#include <stdlib.h>

static void leave(int n)
{
    if (n > 0) leave(n - 1);
    printf("leaving %d\n", n);
    exit(42);
}

int main(void)
{
    leave(3);
    return 0;
}
