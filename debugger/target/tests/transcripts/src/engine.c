/* An engine controller for the HCS12X: sensors in paged RAM reached
 * through far pointers, a table of far function pointers, samples in
 * global RAM summed through a global pointer, calibration in paged EEPROM,
 * a long sum built word by word, a recursion through the long multiply,
 * words of near data cleared and counted by the CPU12X's own
 * instructions, SWI and SYS handlers. */
struct sensor {
    int id;
    int raw;
    int scaled;
    char mark;
};

typedef @far int (*TASK)(int);

@far struct sensor sensors[4] = {{1, 100, 0, 0}, {2, 200, 0, 0}, {3, 300, 0, 0}, {4, 400, 0, 0}};
@far int fcount;
@gpage int g_samples[8] = {10, 20, 30, 40, 50, 60, 70, 80};
@gpage long g_total;
@far @eeprom int cal[2] = {3, 5};
int g_v;
volatile int swi_hits, sys_hits;
long product;
int near_values[4] = {1, 2, 3, 4};

@far int task_a(int x) { return x + 1; }
@far int task_b(int x) { return x * 2; }
TASK tasks[2] = {task_a, task_b};

@far int scale_sensor(@far struct sensor *s, int gain)
{
    s->scaled = s->raw * gain;
    s->mark = 1;
    return s->scaled;
}

@far int sum_global(@far @gpage int *p, int n)
{
    int s = 0;
    int i;
    for (i = 0; i < n; ++i)
        s += p[i];
    return s;
}

long sum_long(int *p, int n)
{
    long s = 0;
    while (n-- > 0)
        s += *p++;
    return s;
}

@far long fact(int n)
{
    if (n <= 1)
        return 1;
    return n * fact(n - 1);
}

@interrupt void on_swi(void) { ++swi_hits; }
@interrupt void on_sys(void) { sys_hits += 2; }
@interrupt void unused(void) { }

#define UNUSED8 unused, unused, unused, unused, unused, unused, unused, unused
/* From 0xff10 (the spurious interrupt; sys at 0xff12) to 0xfffd (swi at 0xfff6). */
#pragma section const {vectors}
void (* const vector_table[])(void) = {
    unused, on_sys, unused, unused, unused, unused, unused, unused,
    UNUSED8, UNUSED8, UNUSED8, UNUSED8, UNUSED8, UNUSED8,
    UNUSED8, UNUSED8, UNUSED8, UNUSED8, UNUSED8, UNUSED8, UNUSED8,
    unused, unused, unused, on_swi, unused, unused, unused
};
#pragma section const {}

int raise_swi(int v)
{
    _asm("swi\n");
    return v + 1;
}

int raise_sys(int v)
{
    _asm("dc.b $18,$a7\n"); /* sys */
    return v * 2;
}

int main(void)
{
    int i, total = 0;
    for (i = 0; i < 4; ++i)
        total += scale_sensor(&sensors[i], cal[0]);
    ++fcount;
    fcount = total;
    g_total = sum_global(g_samples, 8);
    product = fact(7);
    total += tasks[0](1) + tasks[1](2);
    g_v++;
    g_v = 0;
    cal[1] = 7;
    total += raise_swi(1) + raise_sys(2);
    product += sum_long(near_values, 4);
    return total + (int)(g_total + product) + cal[1] + swi_hits + sys_hits;
}
