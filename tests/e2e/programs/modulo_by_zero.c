/* long remainder by zero ends the run with status 136 */
/* status: 136 */
#include <stdio.h>

unsigned long vl(unsigned long v) { return v; }

int main(void)
{
    unsigned long a = vl(7UL), b = vl(0UL);
    a %= b;
    printf("%lu\n", a);
    return 0;
}
