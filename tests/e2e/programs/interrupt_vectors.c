/* targets: 2 */
/* a vector table in the constant section "vectors" lands on the chip's vector addresses: swi and an illegal opcode (trap) enter their @interrupt functions */
#include "check.h"

static volatile int swis, traps;

@interrupt void on_swi(void) { ++swis; }
@interrupt void on_trap(void) { traps += 10; }
@interrupt void unused(void) { }

/* the HCS12 table runs from 0xff80 to 0xfffd; 0xfffe is the start-up's reset vector */
#pragma section const {vectors}
void (* const vector_table[])(void) = {
    unused, unused, unused, unused, unused, unused, unused, unused,     /* 0xff80 */
    unused, unused, unused, unused, unused, unused, unused, unused,     /* 0xff90 */
    unused, unused, unused, unused, unused, unused, unused, unused,     /* 0xffa0 */
    unused, unused, unused, unused, unused, unused, unused, unused,     /* 0xffb0 */
    unused, unused, unused, unused, unused, unused, unused, unused,     /* 0xffc0 */
    unused, unused, unused, unused, unused, unused, unused, unused,     /* 0xffd0 */
    unused, unused, unused, unused, unused, unused, unused, unused,     /* 0xffe0 */
    unused, unused, unused, on_swi, on_trap, unused, unused             /* 0xfff0: swi 0xfff6, trap 0xfff8 */
};
#pragma section const {}

/* an ordinary constant after the section pragma goes back to the default section */
const int after_table = 1234;

static int raise_swi(int v)
{
    _asm("swi\n");
    return v + 1;
}

static int raise_trap(int v)
{
    _asm("dc.b $18,$30\n"); /* a page-2 opcode without an instruction */
    return v * 2;
}

int main(void)
{
    int i, r = 0;
    CHECK(sizeof vector_table == 0x7e);
    CHECK((unsigned)vector_table == 0xff80u);
    CHECK(*(void (* const *)(void))0xfff6 == on_swi);
    CHECK(*(void (* const *)(void))0xfff8 == on_trap);
    CHECK((unsigned)&after_table < 0xff80u && after_table == 1234);
    for (i = 0; i < 3; ++i)
        r += raise_swi(i);
    r += raise_trap(5);
    CHECK(swis == 3 && traps == 10);
    CHECK(r == 6 + 10);
    return report("interrupt_vectors");
}
