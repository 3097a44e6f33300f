/* locals that share storage when their lifetimes do not overlap: the code may
   evaluate a call's arguments, or an operator's operands, in any order, so a
   local read for the last time in one operand is still live while another
   operand assigns a local */
#include "check.h"

static unsigned long wide;
static unsigned char byte_a = 0x62, byte_b = 7;
static int seen[2];

static int pair(int a, int b)
{
    seen[0] = a;
    seen[1] = b;
    return a - b;
}

/* The last read of p is in the && of the first argument; q is assigned in
   the second. */
static int store_through(int c, unsigned long *pp, unsigned char *rr)
{
    unsigned char *q;
    unsigned long *p = pp;
    unsigned char *r = rr;
    int v = pair((*p = c) && c, (q = r) == 0);
    return v + *q;
}

/* The same with ints: the conditional reads a for the last time, the comma
   of the other argument assigns k. */
static int comma_argument(int n, int m)
{
    int k;
    int a = n - 2;
    int v = pair(a ? m : 1, (k = n + m, k * 2));
    return v + k;
}

/* The operands of an addition. */
static int sum_operands(int n, int m)
{
    int k;
    int a = n - 2;
    int v = (a || m) + ((k = m - n) == 3);
    return v * 100 + k;
}

int main(void)
{
    CHECK(store_through(-1, &wide, &byte_a) == 1 + 0x62);
    CHECK(wide == (unsigned long)-1 && byte_a == 0x62 && byte_b == 7);
    CHECK(seen[0] == 1 && seen[1] == 0);
    CHECK(comma_argument(2, 5) == 1 - 14 + 7);
    CHECK(seen[0] == 1 && seen[1] == 14);
    CHECK(sum_operands(2, 0) == -2);
    CHECK(sum_operands(2, 5) == 200 + 3);
    return report("shared_locals_operand_order");
}
