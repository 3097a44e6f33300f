/* a compound assignment to a field that is known to store a constant
   (f %= 1, f -= f, f ^= f, f /= f, f %= f) has a value of the field's
   width, used under a cast too */
#include "check.h"

struct fields { unsigned char c : 3; unsigned b : 5; unsigned w : 12; unsigned long l : 20; } f, *p = &f;
volatile int one = 1;

static void fill(void) { f.c = 5; f.b = 17; f.w = 1000; f.l = 77777UL; }

int main(void)
{
    unsigned long r;
    fill();
    CHECK((unsigned)(f.c %= 1) == 0 && f.c == 0 && f.b == 17);
    fill();
    CHECK((int)(f.b %= 1) == 0 && f.b == 0 && f.c == 5 && f.w == 1000);
    fill();
    r = (unsigned char)(p->c -= p->c);
    CHECK(r == 0 && f.c == 0 && f.b == 17);
    fill();
    r = (unsigned)(p->b ^= p->b);
    CHECK(r == 0 && f.b == 0 && f.c == 5);
    fill();
    r = (unsigned)(f.c /= f.c);
    CHECK(r == 1 && f.c == 1);
    fill();
    r = (unsigned)(f.b %= f.b) + (unsigned)(f.w %= 1) + (unsigned long)(f.l %= 1);
    CHECK(r == 0 && f.b == 0 && f.w == 0 && f.l == 0 && f.c == 5);
    fill();
    CHECK((unsigned)(f.c %= one) == 0 && f.c == 0);
    return report("field_constant_rewrites");
}
