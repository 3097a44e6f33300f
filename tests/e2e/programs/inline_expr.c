/* options: -p-c99 */
/* Calls of inline functions inside expressions: tests of if, while, for, do
   and switch, arguments of other calls, the right side of && and ||, the
   branches of ?:, several calls in one statement and calls in returns. Each
   call runs exactly when C evaluates it, and each argument once. */
#include "check.h"

int calls, v, last;
int table[3] = {4, 9, 16};

inline int sq(int a) { return a * a; }
inline int add(int a, int b) { return a + b; }
inline int bump(int by) { calls += by; return calls; }
inline int pick(int p)
{
    if (p) {
        v = 1;
        return 10;
    }
    v = 2;
    return 20;
}
inline int find(const int *t, int n, int want)
{
    int i;
    for (i = 0; i < n; i++)
        if (t[i] == want) goto found;
    return -1;
found:
    return i;
}
inline long widen(int a) { return (long)a * 1000; }
inline char low(int a) { return a; }
inline void note(int a) { last = a; }
inline int times_v(int k) { return v * k; }
inline int first(int a, int b) { return a; }
inline int next_call(void) { return add(calls, 1); }
struct pair { int a; long b; };
inline struct pair make_pair(int a, long b)
{
    struct pair p;
    p.a = a;
    p.b = b;
    return p;
}

static int twice(int a) { return 2 * a; }

static int sum_to(int n)
{
    int i, s = 0;
    for (i = 0; i < sq(n); i++) s += i;
    return s;
}

static int in_return(int a) { return add(sq(a), 1) + sq(2); }

int main(void)
{
    int i, x, y, n;
    long l;

    /* Conditions. */
    x = 0;
    if (sq(3) == 9) x = 1;
    CHECK(x == 1);
    if (add(2, -2)) x = 2; else x = 3;
    CHECK(x == 3);
    n = 0;
    while (sq(n) < 50) n++;
    CHECK(n == 8);
    CHECK(sum_to(3) == 36);
    n = 0;
    do n++; while (add(n, n) < 10);
    CHECK(n == 5);
    switch (sq(n)) {
    case 25: x = 25; break;
    default: x = -1;
    }
    CHECK(x == 25);

    /* Arguments of other calls, and of inline calls. */
    CHECK(twice(sq(4)) == 32);
    CHECK(add(sq(2), sq(3)) == 13);
    CHECK(add(add(1, 2), add(3, 4)) == 10);

    /* && and || run their right side only when C says so. */
    calls = 0;
    x = 0;
    y = x && bump(1);
    CHECK(y == 0); CHECK(calls == 0);
    y = x || bump(1);
    CHECK(y == 1); CHECK(calls == 1);
    x = 1;
    y = x || bump(1);
    CHECK(y == 1); CHECK(calls == 1);
    y = x && bump(256);
    CHECK(y == 1); CHECK(calls == 257);
    if (x == 0 && bump(1)) x = 5;
    CHECK(x == 1); CHECK(calls == 257);
    calls = 0;
    if (bump(1) && bump(1) && bump(1)) x = 7;
    CHECK(x == 7); CHECK(calls == 3);

    /* Calls nested under several of these operators. */
    calls = 0;
    x = 1;
    y = x && (x > 5 ? bump(100) : bump(1));
    CHECK(y == 1); CHECK(calls == 1);
    y = (x || bump(100)) && bump(2);
    CHECK(y == 1); CHECK(calls == 3);
    x = 0;
    y = x ? bump(100) : x || bump(4) > 6;
    CHECK(y == 1); CHECK(calls == 7);
    y = !x || bump(100);
    CHECK(y == 1); CHECK(calls == 7);

    /* ?: runs one branch. */
    calls = 0;
    x = 1;
    y = x ? bump(1) : bump(100);
    CHECK(y == 1); CHECK(calls == 1);
    x = 0;
    y = x ? bump(1) : bump(100);
    CHECK(y == 101); CHECK(calls == 101);
    y = (x ? sq(3) : 2) + 1;
    CHECK(y == 3);

    /* Two calls in one statement, and again in the next. */
    x = sq(3) + sq(4);
    CHECK(x == 25);
    y = sq(x) - add(x, 1);
    CHECK(y == 599);

    /* A comma runs its left side first. */
    x = 1;
    y = (x = 6, sq(x));
    CHECK(y == 36);

    /* Arguments are evaluated once. */
    i = 0;
    y = sq(table[i++]);
    CHECK(y == 16); CHECK(i == 1);
    calls = 0;
    y = add(bump(1), bump(1));
    CHECK(y == 3); CHECK(calls == 2);
    i = 5;
    y = sq(i++);
    CHECK(y == 25); CHECK(i == 6);

    /* Results of several types. */
    l = widen(40) + 1;
    CHECK(l == 40001L);
    x = low(0x1234) + 1;
    CHECK(x == 0x35);

    /* Every path of a body: the value stored on one is not taken for the other. */
    y = pick(x == 0) + 1;
    CHECK(y == 21); CHECK(v == 2);
    CHECK(v + 1 == 3);
    y = pick(1);
    CHECK(v == 1); CHECK(y == 10);

    /* A body with a label, expanded twice in one statement. */
    x = find(table, 3, 9) * 10 + find(table, 3, 5);
    CHECK(x == 9);

    /* Returns and for loops. */
    CHECK(in_return(3) == 14);
    x = 0;
    for (i = sq(2); i < add(5, 1); i++) x++;
    CHECK(x == 2);

    /* An initialiser's call runs before the later initialisers' stores. */
    v = 1;
    {
        int r = times_v(2), s = (v = 5);
        CHECK(r == 2); CHECK(s == 5);
    }

    /* An argument the body never reads is still evaluated. */
    i = 6;
    y = first(1, i++);
    CHECK(y == 1); CHECK(i == 7);

    /* An inline function without parameters whose body calls another. */
    calls = 4;
    CHECK(next_call() + next_call() == 10);

    /* A structure result. */
    {
        struct pair q;
        q = make_pair(3, 70000L);
        CHECK(q.a == 3); CHECK(q.b == 70000L);
        CHECK(make_pair(5, 6).a + 1 == 6);
    }

    /* A call without value in a comma. */
    last = 0;
    x = (note(4), last + 1);
    CHECK(x == 5);

    return report("inline_expr");
}
