/* an operand met with itself through a cast: only a cast that keeps every
   value lets x - x, x ^ x and x / x fold */
#include "check.h"

unsigned char c = 200;
unsigned char *p = &c;
unsigned u = 40000u;
int i = -5;

int main(void)
{
    CHECK((((signed char)*p) ^ *p) == -256);
    CHECK(((((signed char)*p) ^ *p) >= (unsigned char)0) == 0);
    CHECK((signed char)c - c == -256);
    CHECK((int)u - u == 0u);
    CHECK((long)u - u == 0L);
    CHECK((long)i - i == 0L);
    CHECK((unsigned long)i - i == 0UL);
    CHECK((unsigned)i / i == 1u);         /* 65531 / 65531 */
    CHECK((long)u / u == 1L);
    CHECK(((unsigned char)i | i) == -5);
    return report("cast_self_operands");
}
