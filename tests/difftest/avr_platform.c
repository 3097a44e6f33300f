/* Start-up of the reference builds (avr-gcc, run in simavr): printf writes
   to USART0, whose bytes simavr shows line by line; at the end the CPU
   sleeps with interrupts off, which ends simavr's run. */
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
#include <stdio.h>

static int uart_put(char c, FILE *stream)
{
    (void)stream;
    while (!(UCSR0A & (1 << UDRE0)))
        ;
    UDR0 = c;
    return 0;
}

static FILE uart_out = FDEV_SETUP_STREAM(uart_put, NULL, _FDEV_SETUP_WRITE);

void dt_avr_begin(void)
{
    UCSR0B = 1 << TXEN0;
    stdout = &uart_out;
}

void dt_avr_end(void)
{
    cli();
    sleep_enable();
    sleep_cpu();
}
