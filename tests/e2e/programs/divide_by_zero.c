/* long division by zero ends the run with status 136 */
/* status: 136 */
#include <stdio.h>

long vl(long v) { return v; }

int main(void)
{
    long a = vl(100000L), b = vl(0L);
    puts("dividing");
    printf("%ld\n", a / b);
    return 0;
}
