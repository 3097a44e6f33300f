/* &&, || and ! with short-circuit evaluation, the conditional operator and the comma operator */
#include "check.h"

/* Checks which operands are evaluated by counting calls to t, so main zeroes the counter before
   each counted expression. */
static int calls;
static int t(int v) { ++calls; return v; }

int main(void)
{
    int a = 0, b = 5;
    long l = 0L;
    float f = 0.0f;

    calls = 0;
    CHECK(!(t(0) && t(1)) && calls == 1);
    calls = 0;
    CHECK((t(1) || t(0)) && calls == 1);
    calls = 0;
    CHECK((t(0) || t(0) || t(7)) && calls == 3);
    CHECK((a || b) == 1 && (a && b) == 0 && (!a) == 1 && !!b == 1);
    CHECK(!l && !f && !(l || f));
    /* 65536 has a zero low word, so the truth test must also see the high word. */
    l = 65536L;
    CHECK(l && (l || a));
    CHECK((b > 3 ? 10 : 20) == 10 && (a ? 1L : 2L) == 2L);
    CHECK((a ? 1.5 : 2.5) == 2.5);
    /* Each comma completes its increment first: b goes 5, 6, 7. */
    a = (b++, b++, b);
    CHECK(a == 7 && b == 7);
    a = b > 5 ? b < 10 ? 1 : 2 : 3;
    CHECK(a == 1);
    {
        int x = 3, *p = x > 2 ? &b : &a;
        *p = 99;
        CHECK(b == 99 && a == 1);
    }
    return report("logical_ops");
}
