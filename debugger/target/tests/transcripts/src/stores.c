/* Data first in its segment, at 0x1000, 0x2000 or 0x3800: the instructions
 * that store it end with the low byte of its address, 0x00, as the
 * program's own end (bgnd) is that byte. A C function that the run-time
 * library calls back (printf's putchar), and one it never reaches. */
#include <stdio.h>

/* The compiler lays the data out from the last declared on. */
int sent;
unsigned char flag;
int count;

int putchar(int c)
{
    sent = sent + 1;
    return c;
}

void tally(int n)
{
    int i;
    for (i = 0; i < n; i++)
        count = count + i;
}

int quiet(int n)
{
    return n + 1;
}

int main(void)
{
    tally(3);
    flag = 1;
    printf("%d", count);
    count = quiet(count);
    return count + flag + sent;
}
