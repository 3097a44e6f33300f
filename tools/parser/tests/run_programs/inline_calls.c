/* Calls of inline functions that make up whole statements are expanded in
   place; every other call stays a call of the function. */
#include "../../../../tests/e2e/programs/check.h"

int x, y, hits;
int data[4] = {5, 6, 7, 8};

inline int add(int a, int b) { return a + b; }
inline void bump(int n) { if (n > 3) return; x += n; }
inline int twice(int v) { int t = v * 2; return add(t, 0); }
inline char low(int v) { return v; }
inline int sum(const int *p, int n)
{
    int s = 0;
    while (n-- > 0) s += *p++;
    return s;
}
inline int first_over(const int *p, int n, int limit)
{
    int i;
    for (i = 0; i < n; i++)
        if (p[i] > limit) goto found;
    return -1;
found:
    return i;
}
inline int count(void) { return ++hits; }

/* A local of the caller named like a global the body uses. */
static int shadow(void)
{
    int x = 100;
    bump(2);
    return x;
}

int main(void)
{
    char c;
    int i;
    y = 40;
    x = add(y, 2);          CHECK(x == 42);
    bump(5);                CHECK(x == 42);
    bump(3);                CHECK(x == 45);
    y = twice(x);           CHECK(y == 90);
    c = low(0x1234);        CHECK(c == 0x34);
    x = sum(data, 4);       CHECK(x == 26);
    x = first_over(data, 4, 6); CHECK(x == 2);
    x = first_over(data, 4, 9); CHECK(x == -1);
    add(x++, 1);            CHECK(x == 0);
    count(); count();       CHECK(hits == 2);
    x = 0;
    for (i = 0; i < 3; i++) bump(i);
    CHECK(x == 3);
    i = 7;
    i = add(i, i);          CHECK(i == 14);
    {
        int r = add(i, 1), q = add(r, r);
        CHECK(r == 15); CHECK(q == 30);
    }
    x = 0;
    i = shadow();           CHECK(i == 100); CHECK(x == 2);
    return report("inline_calls");
}
