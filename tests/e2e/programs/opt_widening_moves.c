/* sign and zero extensions the optimiser must not take for plain copies */
#include "check.h"

struct S {
    int m_i;
} st = {135};
signed char sc = 32;
signed char *p_sc = &sc;

static int mask_high(void)
{
    return !((2L > (65536UL & st.m_i)) ^ 0);
}

static int shifted(signed char c)
{
    sc = c;
    return ((int)~(-2 + ((*p_sc >> 7) >> 14))) | 0u;
}

int main(void)
{
    CHECK(mask_high() == 0);
    st.m_i = -135;
    CHECK(mask_high() == 1);
    st.m_i = 0;
    CHECK(mask_high() == 0);
    CHECK(shifted(32) == 1);
    CHECK(shifted(-32) == 2);
    CHECK(shifted(127) == 1);
    return report("opt_widening_moves");
}
