/* results of every type returned from functions and used directly in expressions */
#include "check.h"

/* Small functions return fixed values of different types, and main uses the results directly in
   expressions where a wrong width or sign would show. */
static char rc(void) { return -7; }
static unsigned char ruc(void) { return 250; }
static int ri(void) { return -30000; }
static unsigned ru(void) { return 60000u; }
static long rl(void) { return -2000000000L; }
static unsigned long rul(void) { return 4000000000UL; }
static double rd(void) { return 0.75; }
/* Static storage keeps v alive after the return, so the pointer stays valid. */
static int *rp(void) { static int v = 9; return &v; }
static void rv(int *p) { *p = 1; return; }

int main(void)
{
    int x = 0;
    CHECK(rc() + 7 == 0 && ruc() + 6 == 256);
    /* -30000 - 2768 lands exactly on the lowest 16-bit int. */
    CHECK(ri() - 2768 == -32768 && ru() / 2 == 30000u);
    CHECK(rl() / 1000L == -2000000L && rul() % 7UL == 3UL);
    CHECK(rd() * 4 == 3.0);
    CHECK(*rp() == 9);
    rv(&x);
    CHECK(x == 1);
    return report("return_values");
}
