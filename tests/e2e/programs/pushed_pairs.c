/* a long product of a library call's result (in X:D) and an int that the
   S12X computes into X: one of them is pushed and pulled where the other
   is not */
#include "check.h"

struct S { signed char sc; unsigned char uc; } st = { 52, 219 };
long value = 1000;
long *p = &value;
volatile int flag;
volatile long r;

int main(void)
{
    r = (86 % *p) * (st.sc & st.uc);
    CHECK(r == 1376L);
    if (80UL - (14614305UL - ((unsigned char)86 % *p) * (st.sc & st.uc)) < 4280354447UL)
        flag = 1;
    else
        flag = 0;
    CHECK(flag == 0);
    CHECK((*p % 300) * (st.uc & 0x7F) + (*p / 3) * (st.sc | 1) == 26749L);
    return report("pushed_pairs");
}
