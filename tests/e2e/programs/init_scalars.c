/* static initialisers of scalars: constants, constant expressions, negative values, zero and uninitialised (bss) objects */
#include "check.h"

/* Gives static scalars their starting values and has main compare them before anything writes to
   them. Objects without an initialiser must read as zero, at file scope and inside the function. */
char c = 'A';
signed char sc = -5;
unsigned char uc = 250;
int i = -1234;
unsigned u = 0xbeef;
long l = -123456789L;
unsigned long ul = 0xcafef00dUL;
float f = 2.5f;
double d = -1e10;
/* Integer division makes 100 / 7 equal 14, so the value is 35 - 14 = 21. */
int expr = (3 + 4) * 5 - 100 / 7;
long lexpr = 1000L * 1000L + (1L << 20);
int zero_init;
long zero_long;
static int stat = 7;
static char stat_zero;
const int ci = 99;
/* GREEN follows RED and is 4. */
enum { RED = 3, GREEN, BLUE = 10 } colour = GREEN;

int main(void)
{
    static int local_static = 123;
    static long local_zero;
    CHECK(c == 'A' && sc == -5 && uc == 250);
    CHECK(i == -1234 && u == 0xbeef);
    CHECK(l == -123456789L && ul == 0xcafef00dUL);
    CHECK(f == 2.5f && d == -1e10);
    CHECK(expr == 21 && lexpr == 2048576L);
    CHECK(zero_init == 0 && zero_long == 0L && stat_zero == 0);
    CHECK(stat == 7 && ci == 99 && colour == 4);
    CHECK(local_static == 123 && local_zero == 0L);
    return report("init_scalars");
}
