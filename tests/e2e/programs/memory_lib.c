/* memcpy, memmove (both overlaps), memset, memcmp, abs, labs, atoi */
#include "check.h"
#include <string.h>
#include <stdlib.h>

/* Runs each routine on small buffers, where later checks build on the bytes earlier ones left in a
   and b. */
int main(void)
{
    char a[16] = "0123456789";
    char b[16];
    long l[3] = {1L, 2L, 3L}, m[3];

    /* 11 bytes take in the terminating null that strcmp needs. */
    CHECK(memcpy(b, a, 11) == b && strcmp(b, "0123456789") == 0);
    /* The destination overlaps the source from above, so a plain ascending copy would reread bytes
       already overwritten. */
    memmove(a + 2, a, 5);
    CHECK(memcmp(a, "0101234789", 10) == 0);
    memmove(b, b + 3, 5);
    CHECK(memcmp(b, "3456756789", 10) == 0);
    memset(b, 0, 4);
    CHECK(b[0] == 0 && b[3] == 0 && b[4] == '7');
    /* Bytes compare as unsigned char, so 0xff ranks above 0x01. */
    CHECK(memcmp("abc", "abd", 3) < 0 && memcmp("abc", "abd", 2) == 0 && memcmp("\xff", "\x01", 1) > 0);
    memcpy(m, l, sizeof l);
    CHECK(m[2] == 3L && m[0] == 1L);
    CHECK(abs(-5) == 5 && abs(7) == 7 && labs(-100000L) == 100000L);
    CHECK(atoi("123") == 123 && atoi("-42") == -42 && atoi("  17x") == 17 && atoi("0") == 0);
    return report("memory_lib");
}
