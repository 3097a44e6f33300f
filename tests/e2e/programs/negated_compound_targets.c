/* x *= -1 and x /= -1 make x = -x: the target is evaluated once (its steps
   and calls happen once), and a bit-field reached through a member keeps its
   own byte (the next element of the array is not touched) */
#include "check.h"

struct S { unsigned short lead : 5; unsigned char m; unsigned short b : 7; };
struct L { unsigned char m; unsigned long f : 12; unsigned long g : 20; };
struct C { unsigned char m; unsigned char c : 6; };

struct S s[3];
struct L l[2];
struct C c[2];
int a[4] = { 1, 2, 3, 4 };
long la[3] = { 100000L, -7L, 9L };
volatile int v = 21;
int i, calls;

static int next(void) { ++calls; return 1; }

int main(void)
{
    int *p = a;

    s[1].b = 2; s[2].lead = 31; s[2].m = 0x5A;
    s[1].b *= -1;
    CHECK(s[1].b == 126);
    CHECK(s[2].lead == 31 && s[2].m == 0x5A);
    s[1].b *= 0xFFFFFFFFul;
    CHECK(s[1].b == 2 && s[2].lead == 31);
    i = 0;
    s[i++ + 1].b *= -1;
    CHECK(i == 1 && s[1].b == 126 && s[2].lead == 31);

    l[0].f = 5; l[0].g = 0xFFFFF; l[1].m = 0x33;
    l[0].f *= -1;
    CHECK(l[0].f == 4091 && l[0].g == 0xFFFFF && l[1].m == 0x33);
    c[0].c = 9; c[1].m = 0x44;
    c[0].c *= -1;
    CHECK(c[0].c == 55 && c[1].m == 0x44);

    i = 0;
    a[i++] *= -1;
    CHECK(i == 1 && a[0] == -1 && a[1] == 2);
    a[next()] /= -1;
    CHECK(calls == 1 && a[1] == -2 && a[2] == 3);
    *p++ *= -1;
    CHECK(p == a + 1 && a[0] == 1);
    i = 1;
    la[i++] *= -1L;
    CHECK(i == 2 && la[1] == 7 && la[2] == 9 && la[0] == 100000L);
    v *= -1;
    CHECK(v == -21);
    return report("negated_compound_targets");
}
