/* a field of a char or short unit, or of an int unit kept in a byte, is
   promoted to int: beside a signed int, short or char it compares signed; a
   field of a wider int unit is an unsigned int and compares unsigned, a
   long field an unsigned long, also one read in its byte */
#include "check.h"

struct fields {
    unsigned char c : 3;
    unsigned short h : 5;
    unsigned b : 4;
} f = { 3, 17, 9 };

struct wide {
    unsigned u : 3;
    unsigned w : 10;
} w = { 3, 700 };

volatile int minus = -52, plus = 40;
volatile short sminus = -2;
volatile char cminus = -1;
struct longs { unsigned long small : 2; unsigned long big : 20; } l = { 3, 5 };
volatile long lminus = -5;

static int below(int i, unsigned char c) { return i < f.c && c; }

int main(void)
{
    int i = minus, j = plus;
    short s = sminus;
    CHECK(!(i > f.c) && i < f.c && f.c > i && f.c >= i && !(f.c <= i));
    CHECK(!(i > f.h) && i < f.h && f.h > i && !(f.h < i));
    CHECK(!(i > f.b) && i <= f.b && f.b > i && f.b != i);
    CHECK(!(s >= f.c) && s < f.h && f.b > s);
    CHECK(cminus < f.h && !(f.h <= cminus) && cminus < f.c && f.b > cminus);
    CHECK(j > f.c && j > f.h && j > f.b && !(j < f.b));
    CHECK(f.c - 5 < 0 && (f.c < i) == (f.c - 55 < i));
    CHECK(below(i, 1) && below(minus + 0, 2));
    if (i > f.h)
        CHECK(0);
    /* unsigned: the int is taken as a large unsigned value */
    CHECK(i > w.u && i > w.w && !(w.u > i) && (unsigned)i > w.w);
    CHECK(l.small < lminus && lminus > l.small && l.big < lminus && !(l.small >= lminus));
    return report("field_signed_compares");
}
