/* Recursion and mutual recursion with prototypes. */
static int odd(unsigned n);
/* Each function calls the other with n - 1, so the prototype of odd must come first; even(3) ends
   in odd(0). */
static int even(unsigned n) { return n == 0 ? 1 : odd(n - 1); }
static int odd(unsigned n) { return n == 0 ? 0 : even(n - 1); }

unsigned long factorial(unsigned n)
{
    if (n < 2) return 1;
    return n * factorial(n - 1);
}

int parity(unsigned n) { return even(n); }
