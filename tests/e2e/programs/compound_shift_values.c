/* a long element of a local array shifted in place by a library routine,
   the shifted value used at once by another compound assignment whose own
   operand takes the register the element was reached through */
#include "check.h"

short totals[4];
long big_totals[2];
signed char counts[4] = {1, 2, 3, 0};

static long shift_left(int k, int j)
{
    long v[4];
    v[0] = 0L; v[1] = 5L; v[2] = -10L; v[3] = 15L;
    totals[k] += (v[k] <<= (counts[j] & 7));
    return v[k];
}

static long shift_right(int k, int j)
{
    long v[4];
    v[0] = 0L; v[1] = -640L; v[2] = 10L; v[3] = 15L;
    totals[k] -= (v[k] >>= (counts[j] & 7));
    return v[k];
}

static unsigned long shift_unsigned(int k, int j)
{
    unsigned long v[3];
    v[0] = 0x80000000UL; v[1] = 3UL; v[2] = 7UL;
    big_totals[k] += (v[k] >>= (counts[j] & 7));
    return v[k];
}

int main(void)
{
    totals[1] = 1;
    CHECK(shift_left(1, 1) == 20L && totals[1] == 21 && totals[0] == 0);
    CHECK(shift_left(2, 2) == -80L && totals[2] == -80);
    CHECK(shift_left(3, 3) == 15L && totals[3] == 15);
    CHECK(shift_right(1, 2) == -80L && totals[1] == 101);
    CHECK(shift_unsigned(0, 0) == 0x40000000UL && big_totals[0] == 0x40000000L && big_totals[1] == 0L);
    return report("compound_shift_values");
}
