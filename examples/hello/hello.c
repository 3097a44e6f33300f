/* The kit's example program: compiled by vtm12, linked by vbind with the
   run-time library and run on the simulated HCS12 by vsim. It prints a
   greeting, the first primes and a few powers of two, and ends with
   status 0. */
#include <stdio.h>

static int is_prime(int n)
{
    int d;
    if (n < 2)
        return 0;
    for (d = 2; d * d <= n; ++d)
        if (n % d == 0)
            return 0;
    return 1;
}

int main(void)
{
    int n, count = 0;
    long power = 1;

    printf("Hello from the simulated HCS12!\n");
    printf("primes:");
    for (n = 2; count < 10; ++n)
        if (is_prime(n)) {
            printf(" %d", n);
            ++count;
        }
    printf("\n");
    for (n = 0; n <= 30; n += 10, power <<= 10)
        printf("2^%-2d = %ld\n", n, power);
    return 0;
}
