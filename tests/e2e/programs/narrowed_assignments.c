/* the value of an assignment narrowed by a cast: the object keeps the whole
   value, the expression goes on with the narrowed one */
#include "check.h"

int i;
long l;
unsigned u;
volatile int v = 0x2FF;

int main(void)
{
    long r;
    r = (unsigned char)(i = 16127) ^ (-153L);
    CHECK(r == -104L && i == 16127);
    r = 65535u - ((unsigned char)(i = v) ^ (-153L));
    CHECK(r == 65639L && i == 0x2FF);
    r = (unsigned char)(i = v) + 1L;
    CHECK(r == 256L);
    CHECK(((signed char)(-77) & (signed char)(l = 256L)) == 0 && l == 256L);
    r = (signed char)(l = 0x1234FF80L);
    CHECK(r == -128L && l == 0x1234FF80L);
    r = (int)(l = 0x12348000L);
    CHECK(r == -32768L);
    r = (unsigned char)(u += 0x101u);
    CHECK(r == 1L && u == 0x101u);
    r = (signed char)(i -= 0x180) * 2L;
    CHECK(r == 254L && i == 0x17F);
    return report("narrowed_assignments");
}
