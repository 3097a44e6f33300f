/* an element address kept on the stack across a library call, stored
   through and then read back as the assignment's value */
#include "check.h"

unsigned a[3], k = 1;
unsigned char bytes[3];
long g = 0x12345678L, r, l = 5;
int s[2];

int main(void)
{
    r = (g |= 1) & -(a[k] = (l < 7));
    CHECK(r == 0x5679L && a[1] == 1 && g == 0x12345679L);
    r = g & (bytes[k] = (l > 2) + 0x80);
    CHECK(r == 1L && bytes[1] == 0x81);
    r = -(long)(s[k] = -(l != 5) - 3) | g;
    CHECK(s[1] == -3 && r == (3L | 0x12345679L));
    return report("pushed_address");
}
