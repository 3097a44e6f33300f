/* gcd, lcm, primes by trial division, integer square root, powers modulo */
#include "check.h"

/* Small integer algorithms, each a loop on unsigned or long values, are checked against known
   results; lcm builds on gcd and the others stand alone. */
static unsigned gcd(unsigned a, unsigned b) { while (b) { unsigned t = a % b; a = b; b = t; } return a; }
/* Dividing first keeps the intermediate small: 4000 / 2000 * 6000 = 12000. Both arguments must fit
   unsigned, since gcd receives them cast. */
static unsigned long lcm(unsigned long a, unsigned long b) { return a / gcd((unsigned)a, (unsigned)b) * b; }
static int is_prime(long n)
{
    long d;
    if (n < 2) return 0;
    for (d = 2; d * d <= n; ++d)
        if (n % d == 0) return 0;
    return 1;
}
static unsigned isqrt(unsigned long n)
{
    /* Halves n rounding up without forming n + 1, which would wrap for 4294967295. For 0 the loop
       is skipped, so nothing divides by zero. */
    unsigned long x = n, y = x / 2 + (x & 1);
    while (y < x) { x = y; y = (x + n / x) / 2; }
    return (unsigned)x;
}
static unsigned powmod(unsigned b, unsigned e, unsigned m)
{
    unsigned long r = 1, x = b % m;
    while (e) {
        /* Both factors are already reduced below m, so the product fits unsigned long. */
        if (e & 1) r = r * x % m;
        x = x * x % m;
        e >>= 1;
    }
    return (unsigned)r;
}

int main(void)
{
    int count = 0;
    long n;
    CHECK(gcd(1071, 462) == 21 && gcd(65535u, 255) == 255);
    CHECK(lcm(4000UL, 6000UL) == 12000UL);
    for (n = 1; n < 200; ++n) count += is_prime(n);
    CHECK(count == 46);
    CHECK(is_prime(65537L) && !is_prime(65535L) && is_prime(100003L));
    CHECK(isqrt(1000000UL) == 1000 && isqrt(4294967295UL) == 65535u && isqrt(99UL) == 9);
    CHECK(powmod(2, 10, 1000) == 24 && powmod(3, 200, 50000u) == 44001u);
    return report("number_theory");
}
