/* a string of eight characters and a double constant of the same bytes in
   one unit: each keeps its own literal (the string took the real's label,
   which was never defined, or the real took labels of others) */
#include <string.h>
#include "check.h"

double d;
float f;
volatile int zero = 0;

int main(void)
{
    static const char one[] = "?\360\0\0\0\0\0\0";
    d = zero ? 0.5 : 0.0;
    CHECK(memcmp(&d, "\0\0\0\0\0\0\0\0", 8) == 0);
    d = zero ? 0.0 : 1.0;
    CHECK(memcmp(&d, one, 8) == 0 && memcmp("?\360\0\0\0\0\0\0", &d, 8) == 0);
    CHECK(sizeof one == 9 && one[1] == (char)0xF0 && d == 1.0);
    f = (float)(zero + 0.0);
    CHECK(memcmp(&f, "\0\0\0\0\0\0\0\0", 4) == 0 && f == 0.0f);
    CHECK(strlen("@\0\0\0\0\0\0\0") == 1 && d + 1.0 == 2.0);
    {
        /* the bytes of 1.0 in the other order */
        const char *p = "\0\0\0\0\0\0\360?";
        CHECK(p[6] == (char)0xF0 && p[7] == '?' && d * 1.0 == 1.0);
    }
    return report("literal_bytes_shared");
}
