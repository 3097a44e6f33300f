/* a long &= through a pointer whose value is then compared after an operand
   that needs Y of its own (a long tested by a library routine): the result
   is read where it was stored, through the address still held for it */
#include "check.h"

long target = 0x1234, *pointer = &target;
int slots[6], spare;
long wide = 0xCF54C3C6L;
unsigned long limit = 0x1BCF2EC2UL;

static int shifted(int a, unsigned b) { return a << (b & 3); }

static int compare_after(long *other, unsigned count)
{
    long mask = 0xA4E19C9FL;
    int *into = &slots[4];
    *into = ((mask && (&mask == other)) > ((*pointer) &= ((shifted(spare = (int)wide, count) <= limit), 0x738A40F9L))) & mask;
    return *into;
}

int main(void)
{
    CHECK(compare_after(&target, 3) == 0);
    CHECK(slots[4] == 0 && target == 0x30);
    target = -1;
    CHECK(compare_after(&target, 1) == 0 && target == 0x738A40F9L);
    return report("indirect_result_kept");
}
