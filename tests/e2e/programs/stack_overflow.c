/* unbounded recursion with stack checks ends the run with status 139 */
/* status: 139 */
/* options: -gck */
#include <stdio.h>

static int deep(int n)
{
    char frame[64];
    frame[0] = (char)n;
    frame[63] = (char)n;
    return deep(n + 1) + frame[0] + frame[63];
}

int main(void)
{
    puts("recursing");
    return deep(0);
}
