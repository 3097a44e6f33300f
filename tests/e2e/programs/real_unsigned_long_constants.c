/* an unsigned long constant from 0xffff8000 up met by a real in a compare
   or beside it in a conditional is converted by its value (it was
   converted as the int its low word makes: 4294967294UL as -2.0) */
#include "check.h"

volatile float f = 15.5f;
volatile double d = 15.5;
volatile int yes = 1;

int main(void)
{
    float x;
    double y;
    CHECK(f <= 4294967294UL && d < 0xffffffffUL && f < 0xffff8000UL);
    CHECK(!(f > 0xffffff7fUL) && d != 0xffffffffUL && f < (unsigned long)-1);
    CHECK(4294967294UL > f && (unsigned long)-3 >= d && 0xfffffff0UL != f);
    CHECK(!(f >= 0xffffffffUL) && !(d == 0xffff8000UL));
    x = yes ? 4294967294UL : f;
    CHECK(x == 4294967296.0f);
    y = yes ? 0xffffff00UL : d;
    CHECK(y == 4294967040.0);
    y = !yes ? d : 0xffffffffUL;
    CHECK(y == 4294967295.0);
    /* values a narrower type holds still compare as they are */
    CHECK(f > -2L && f < 65535UL && d > 15UL && f < 16L && f > (unsigned char)15);
    return report("real_unsigned_long_constants");
}
