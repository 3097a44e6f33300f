/* a division whose value is unused is still made: its divisor keeps its
   value when it is a test (a && b written only for its effects is not 1) */
#include "check.h"

volatile int one = 1, two = 2;
volatile long big = 1859236352L;
int flag, calls;

int counted(int v) { ++calls; return v; }

int main(void)
{
    unsigned char small = (unsigned char)counted(2);

    if ((216UL == big / (small <= 31 && one)) < 0) flag = 1; else flag = 0;
    CHECK(flag == 0);
    (void)(big / (one && two));
    (void)(two % (one < two));
    big / (one || counted(0));
    two / (small > 1);
    CHECK(calls == 1);
    flag = ((long)two / (one == 1), 5);
    CHECK(flag == 5);
    return report("unused_divisions");
}
