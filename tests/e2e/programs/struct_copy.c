/* structure assignment, structures passed and returned by value */
#include "check.h"

/* Passes structures of several sizes by value, as arguments, results and assignments, and checks
   that each copy stands on its own. make builds the large one from a number, and main changes one
   copy to see that the other stays as it was. */
struct big { char name[9]; int n; long v; };
struct small { char c; };
struct pair { int a, b; };

static struct big make(int n)
{
    struct big b;
    int i;
    /* With n = 1 the letters run from 'b' to 'i'; the ninth byte is kept for the terminator. */
    for (i = 0; i < 8; ++i)
        b.name[i] = 'a' + i + n;
    b.name[8] = 0;
    b.n = n;
    b.v = 100000L * n;
    return b;
}

static long sum(struct big b)
{
    b.v += 1;                     /* changes the copy only */
    return b.v + b.n + b.name[0];
}

static struct pair swap(struct pair p)
{
    struct pair q;
    q.a = p.b;
    q.b = p.a;
    return q;
}

static struct small next(struct small s) { s.c++; return s; }

int main(void)
{
    struct big x, y;
    struct pair p = {3, 4}, q;
    struct small s = {'x'};

    x = make(1);
    CHECK(x.n == 1 && x.v == 100000L && x.name[0] == 'b' && x.name[7] == 'i' && x.name[8] == 0);
    y = x;
    x.n = 99;
    CHECK(y.n == 1 && y.name[3] == 'e');
    CHECK(sum(y) == 100000L + 1 + 1 + 'b');
    CHECK(y.v == 100000L);
    q = swap(p);
    CHECK(q.a == 4 && q.b == 3);
    /* The inner result is passed straight on as an argument, and two swaps restore the order. */
    p = swap(swap(p));
    CHECK(p.a == 3 && p.b == 4);
    s = next(next(s));
    CHECK(s.c == 'z');
    {
        struct big arr[2];
        arr[1] = make(2);
        arr[0] = arr[1];
        CHECK(arr[0].v == 200000L && arr[0].name[0] == 'c');
    }
    return report("struct_copy");
}
