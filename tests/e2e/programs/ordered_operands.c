/* the right operand of a comma, of && and || and an arm of ?: are evaluated
   after what comes before them, and only when it asks for them, however
   much work they take (a heavy operand is not computed ahead of the whole
   statement) */
#include "check.h"

struct S { long a; short b[8]; } sa[4];
unsigned g = 3, u = 0;
signed char s = -8, t = 100;
int calls, z;
long r;

int f(void) { calls++; return 1; }

int main(void)
{
    r = (t = s, (int)((unsigned)t + (unsigned)((u & 8) < &sa[g & 3] - &sa[3])));
    CHECK(r == -8);
    r = z ? (int)((unsigned)t + (unsigned)((u & 8) < &sa[g & 3] - &sa[f() & 3])) : 7;
    CHECK(r == 7 && calls == 0);
    r = z && (int)((unsigned)t + (unsigned)((u & 8) < &sa[g & 3] - &sa[f() & 3]));
    CHECK(r == 0 && calls == 0);
    r = !z || (int)((unsigned)t + (unsigned)((u & 8) < &sa[g & 3] - &sa[f() & 3]));
    CHECK(r == 1 && calls == 0);
    r = !z ? (int)((unsigned)t + (unsigned)((u & 8) < &sa[g & 3] - &sa[f() & 3])) : 7;
    CHECK(r == -7 && calls == 1);
    return report("ordered_operands");
}
