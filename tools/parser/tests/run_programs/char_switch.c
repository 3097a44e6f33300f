/* A char switched on against a case outside its range: the case can never
   match, and a value equal to the case's low byte must not take it. */
#include "../../../../tests/e2e/programs/check.h"

int x = 44;

int pick(char c)
{
    switch (c) {
    case 300: return 1;
    case 1: return 2;
    case 2: return 3;
    }
    return 4;
}

int pick_unsigned(unsigned char c)
{
    switch (c) {
    case -1: return 1;
    case 1: return 2;
    case 2: return 3;
    }
    return 4;
}

int main(void)
{
    CHECK(pick(x) == 4);
    CHECK(pick(1) == 2);
    CHECK(pick(2) == 3);
    CHECK(pick_unsigned(255) == 4);
    CHECK(pick_unsigned(2) == 3);
    return report("char_switch");
}
