/* An interrupt handler and its vector, with a user space modifier. */
volatile unsigned char ticks;

@interrupt void timer_handler(void)
{
    ticks++;
}

@interrupt @nostack void quiet_handler(void)
{
    ticks = 0;
}
