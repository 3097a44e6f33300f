/* abort ends the run with status 134 */
/* status: 134 */
#include <stdio.h>
#include <stdlib.h>

int main(void)
{
    puts("before abort");
    abort();
    puts("after abort");
    return 0;
}
