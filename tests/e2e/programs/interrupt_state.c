/* an @interrupt function with locals that calls other functions keeps the interrupted code's registers and locals */
#include "check.h"

static volatile long ticks;
static volatile int last;

static int weight(int v) { return v * 2 + 1; }

@interrupt void on_swi(void)
{
    int local[3];
    local[0] = weight(3);
    local[1] = local[0] * 2;
    local[2] = local[1] - local[0];
    last = local[2];
    ticks += local[1];
}

#asm
vectors: section .data
	ds.b	$76
	dc.w	_on_swi
#endasm

static long busy(long a, long b)
{
    long t = a * b;
    _asm("swi\n");
    return t + a - b;
}

int main(void)
{
    long r = busy(1000L, 300L);
    CHECK(r == 300700L);
    CHECK(ticks == 14L && last == 7);
    r = busy(-2L, 3L) + busy(70000L, 1L);
    CHECK(r == -11L + 139999L && ticks == 42L);
    return report("interrupt_state");
}
