/* a ring buffer with unsigned char indexes that wrap */
#include "check.h"

/* A 256-byte queue whose unsigned char indexes wrap from 255 to 0 by themselves, so put and get
   need no bounds test. */
static unsigned char buf[256];
static unsigned char head, tail;

static void put(unsigned char v) { buf[head++] = v; }
static unsigned char get(void) { return buf[tail++]; }
/* The cast takes the difference modulo 256: 14 - 250 = -236 gives 20. */
static unsigned char count(void) { return (unsigned char)(head - tail); }

int main(void)
{
    int i, sum = 0;
    head = tail = 250;
    for (i = 0; i < 20; ++i) put((unsigned char)(i * 3));
    CHECK(count() == 20 && head == 14);
    for (i = 0; i < 15; ++i) sum += get();
    CHECK(sum == 315 && count() == 5 && tail == 9);
    CHECK(get() == 45);
    return report("ring_buffer");
}
