/* targets: 3 */
/* a vector table in the constant section "vectors" lands on the HCS12X's vector addresses (0xff10 up): swi and sys enter their @interrupt functions */
#include "check.h"

static volatile int swis, syss;

@interrupt void on_swi(void) { ++swis; }
@interrupt void on_sys(void) { syss += 10; }
@interrupt void unused(void) { }

#define UNUSED8 unused, unused, unused, unused, unused, unused, unused, unused

/* the table runs from 0xff10 (spurious interrupt) to 0xfffd; 0xfffe is the start-up's reset vector */
#pragma section const {vectors}
void (* const vector_table[])(void) = {
    unused, on_sys, unused, unused, unused, unused, unused, unused,     /* 0xff10: sys 0xff12 */
    UNUSED8, UNUSED8, UNUSED8, UNUSED8, UNUSED8, UNUSED8,             /* 0xff20 - 0xff7f */
    UNUSED8, UNUSED8, UNUSED8, UNUSED8, UNUSED8, UNUSED8, UNUSED8,     /* 0xff80 - 0xffef */
    unused, unused, unused, on_swi, unused, unused, unused             /* 0xfff0: swi 0xfff6 */
};
#pragma section const {}

static int raise_swi(int v)
{
    _asm("swi\n");
    return v + 1;
}

static int raise_sys(int v)
{
    _asm("dc.b $18,$a7\n"); /* sys */
    return v * 2;
}

int main(void)
{
    int i, r = 0;
    CHECK(sizeof vector_table == 0xee);
    CHECK((unsigned)vector_table == 0xff10u);
    CHECK(*(void (* const *)(void))0xff12 == on_sys);
    CHECK(*(void (* const *)(void))0xfff6 == on_swi);
    for (i = 0; i < 3; ++i)
        r += raise_swi(i) + raise_sys(i);
    CHECK(swis == 3 && syss == 30);
    CHECK(r == 6 + 6);
    return report("interrupt_vectors_x");
}
