/* Frames and pointers on the HCS12: a far function the kit places in the
 * fixed flash (it switches the window), far function pointers to it and
 * to a paged one, a recursion through the long multiply, an SWI handler. */
@far const int weights[4] = {3, 5, 7, 11};
volatile int swi_hits;
int same, other;

@far int weight(int i) { return weights[i]; }
@far int twice(int i) { return i + i; }

@far int (*fp)(int) = weight;
@far int (*gp)(int) = twice;

long fact(int n)
{
    if (n <= 1)
        return 1;
    return n * fact(n - 1);
}

@interrupt void on_swi(void) { ++swi_hits; }

int raise_swi(int v)
{
    _asm("swi\n");
    return v + 1;
}

#asm
vectors: section .data
	ds.b	$76
	dc.w	_on_swi
#endasm

int main(void)
{
    long f;
    same = fp == weight;
    other = gp == twice;
    f = fact(7);
    return (int)(f / 1000) + raise_swi(same + other) + fp(1) + gp(2);
}
