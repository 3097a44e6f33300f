/* chained assignments between long, unsigned long and float elements of one
   array whose indices are computed from the same structure member: the
   elements share their address base, one copy of which ends in another
   index register */
#include "check.h"

/* Each small function performs one chained or compound assignment on elements picked by s.f2, and
   some also store the result in a global. main sets s.f2, calls one, then checks the result and
   elements around it. fill() resets h, uh and fh, but not g, and later steps build on what earlier
   ones left. */
struct pick { unsigned long f1; short f2; } s;
long g[2][3];
long h[4];
unsigned long uh[4];
float fh[4];
long l;
unsigned long ul;
float fl;

void chain_copy(void) { l = g[s.f2][s.f2] = g[s.f2][s.f2 + 1]; }
/* Assigns right to left, from h[s.f2 + 2]; s.f2 may be at most 1, since h has four elements. */
void chain_three(void) { l = h[s.f2] = h[s.f2 + 1] = h[s.f2 + 2]; }
void add_into(void) { l = h[s.f2] += h[s.f2 + 1]; }
void sub_unsigned(void) { ul = uh[s.f2] -= uh[s.f2 + 1]; }
void and_unsigned(void) { ul = uh[s.f2 + 1] &= uh[s.f2]; }
void add_alone(void) { h[s.f2] += h[s.f2 + 1]; }
void float_chain(void) { fl = fh[s.f2] = fh[s.f2 + 1]; }
void float_add(void) { fl = fh[s.f2] += fh[s.f2 + 1]; }

static void fill(void)
{
    int i;
    for (i = 0; i < 4; ++i) {
        h[i] = 100000L * (i + 1) + i;
        /* Gives 0xF0F0F0F0, 0x78787878, 0x3C3C3C3C and 0x1E1E1E1E. */
        uh[i] = 0xF0F0F0F0UL >> i;
        fh[i] = 1.5f * (i + 1);
    }
}

int main(void)
{
    g[1][1] = 5L; g[1][2] = 70000L; g[0][0] = -3L; g[0][1] = -80000L;
    s.f2 = 1;
    chain_copy();
    CHECK(l == 70000L && g[1][1] == 70000L && g[1][2] == 70000L);
    s.f2 = 0;
    chain_copy();
    CHECK(l == -80000L && g[0][0] == -80000L && g[0][1] == -80000L && g[1][1] == 70000L);

    fill();
    s.f2 = 1;
    chain_three();
    CHECK(l == 400003L && h[1] == 400003L && h[2] == 400003L && h[3] == 400003L && h[0] == 100000L);
    fill();
    s.f2 = 2;
    add_into();
    /* 300002 + 400003 = 700005; h[0] and h[1] stay as filled for add_alone. */
    CHECK(l == 700005L && h[2] == 700005L && h[3] == 400003L);
    s.f2 = 0;
    add_alone();
    CHECK(h[0] == 300001L && h[1] == 200001L);

    s.f2 = 1;
    sub_unsigned();
    CHECK(ul == 0x78787878UL - 0x3C3C3C3CUL && uh[1] == ul && uh[2] == 0x3C3C3C3CUL);
    s.f2 = 2;
    and_unsigned();
    CHECK(ul == (0x1E1E1E1EUL & 0x3C3C3C3CUL) && uh[3] == ul);

    s.f2 = 1;
    float_chain();
    CHECK(fl == 4.5f && fh[1] == 4.5f && fh[2] == 4.5f);
    s.f2 = 2;
    float_add();
    /* float_chain left fh[2] at 4.5, so adding 6.0 gives 10.5. */
    CHECK(fl == 10.5f && fh[2] == 10.5f && fh[3] == 6.0f);
    return report("long_element_chains");
}
