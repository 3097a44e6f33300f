/* recursion: factorial, Fibonacci, Ackermann, mutual recursion, Hanoi */
#include "check.h"

/* Recursive functions, among them a pair that call each other, run to small known results; fact
   multiplies in long, as 12! is far beyond a 16-bit int. */
static long fact(int n) { return n <= 1 ? 1L : n * fact(n - 1); }
static int fib(int n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }
static int ack(int m, int n)
{
    if (m == 0) return n + 1;
    if (n == 0) return ack(m - 1, 1);
    return ack(m - 1, ack(m, n - 1));
}
static int is_odd(unsigned n);
static int is_even(unsigned n) { return n == 0 ? 1 : is_odd(n - 1); }
static int is_odd(unsigned n) { return n == 0 ? 0 : is_even(n - 1); }
static long moves;
static void hanoi(int n, int from, int to, int via)
{
    if (n == 0) return;
    /* The n - 1 smaller discs wait on via while the largest moves, so a call adds 2^n - 1 to
       moves: 1023 for n = 10. */
    hanoi(n - 1, from, via, to);
    ++moves;
    hanoi(n - 1, via, to, from);
}
static double power(double x, int n) { return n == 0 ? 1.0 : x * power(x, n - 1); }

int main(void)
{
    CHECK(fact(12) == 479001600L);
    CHECK(fact(1) == 1L);
    CHECK(fib(20) == 6765);
    CHECK(ack(2, 3) == 9);
    CHECK(is_even(100) && is_odd(37) && !is_odd(64));
    hanoi(10, 1, 3, 2);
    CHECK(moves == 1023L);
    CHECK(power(2.0, 10) == 1024.0);
    return report("recursion");
}
