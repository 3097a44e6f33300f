/* targets: 3 */
/* Postfix steps of an object reached through a far pointer that is itself
   read through a far pointer: the inner pointer arrives in X:D with its page
   byte in D, and D is wanted for the old value while X keeps the place for
   the store. Chars, ints and longs, stepped up and down, their old values
   compared, added and thrown away. */
#include "check.h"

static signed char c = -3;
static int i = 5;
static long l = 70000L;
static unsigned char uc = 255;

static signed char @far *pc = &c;
static int @far *pi = &i;
static long @far *pl = &l;
static unsigned char @far *puc = &uc;

static signed char @far * @far *ppc = &pc;
static int @far * @far *ppi = &pi;
static long @far * @far *ppl = &pl;
static unsigned char @far * @far *ppuc = &puc;

static int at_least(int x) { return (**ppi)-- >= x; }
static long long_sum(long x) { return (**ppl)++ + x; }

int main(void)
{
    int n = 2;
    CHECK(at_least(5) == 1 && i == 4);
    CHECK(at_least(5) == 0 && i == 3);
    CHECK((**ppc)++ == -3 && c == -2);
    CHECK(n + (**ppc)-- == 0 && c == -3);
    CHECK(long_sum(1) == 70001L && l == 70001L);
    CHECK((**ppl)-- == 70001L && l == 70000L);
    CHECK((**ppuc)++ == 255 && uc == 0);
    (**ppi)++;
    (**ppl)--;
    CHECK(i == 4 && l == 69999L);
    return report("far_pointer_chain_steps");
}
