/* a long compared with a constant that the compare steps by one (x > -1 as
   x >= 0) while a compare nested in its operand (an argument of a call)
   has its own: the constant is put back whole for a second try */
#include "check.h"

static int neg(int x) { return -x; }
static unsigned char mul(unsigned char a, unsigned char b) { return a * b; }

long zero = 0, *p = &zero;
volatile int z = 0;
int *none = 0;
signed char r;
unsigned char three = 3;

int main(void)
{
    int x = mul(three, r = ((neg(((none == 0) < *p) && z) ^ *p) > -1)) != 0;
    CHECK(r == 1 && x == 1);
    x = mul(three, r = ((neg(z || ((none == 0) > *p)) + *p) <= 5)) != 0;
    CHECK(r == 1 && x == 1);
    return report("stepped_compares");
}
