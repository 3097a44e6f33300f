/* the value of an assignment or a step under a cast that narrows it or
   changes its signedness: the object keeps its value, the expression goes
   on with the cast one */
#include "check.h"

int i;
long l;
unsigned u;
volatile int v = 0x2FF;
volatile unsigned char uc;
unsigned char uc2;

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
    uc = 250;
    CHECK(((signed char)(uc--)) >> 11 == -1 && uc == 249);
    uc2 = 250;
    CHECK(!(((signed char)(uc2++)) >> 11) == 0 && (signed char)(uc2 = 200) < 0 && (long)(signed char)(uc2 += 1) == -55L);
    return report("narrowed_assignments");
}
