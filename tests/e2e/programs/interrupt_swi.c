/* an @interrupt function entered by swi keeps the registers of the interrupted code and returns with rti */
#include "check.h"

static volatile int hits;
static volatile long total;

@interrupt void on_swi(void)
{
    ++hits;
    total += 1000L * hits;
}

/* the swi vector (0xfff6) in the link files' vector table at 0xff80 */
#asm
vectors: section .data
	ds.b	$76
	dc.w	_on_swi
#endasm

static int add_after_swi(int a, int b)
{
    int c = a * 3;
    _asm("swi\n");
    return c + b;
}

int main(void)
{
    int i, r = 0;
    for (i = 0; i < 4; ++i)
        r += add_after_swi(i, 1);
    CHECK(hits == 4);
    CHECK(total == 10000L);
    CHECK(r == 22);
    return report("interrupt_swi");
}
